// The serial port the operator chose, taken up again at start-up. Port
// numbers follow the devices present, so the device behind the port chosen is
// remembered too ([Station] PortSerie) and wins over the saved number.

#include "radiolink/radiolink.h"

namespace ondrix {

namespace {

QString absentText(const QString& device) {
    return QStringLiteral("Adaptateur série absent : ") + device +
           QStringLiteral(". L'émetteur ne sera commandé sur aucun autre port : rebranchez "
                          "l'adaptateur ou choisissez un port.");
}

} // namespace

void RadioLink::selectSavedPort() {
    if (radio_.voxKeying())
        return;
    const QString port = params_.get(Params::kPort);
    const QString remembered = params_.station.value(kPortSerieKey);
    if (!remembered.isEmpty()) {
        const int now = s_.serial.portNumberOf(remembered);
        if (now <= 0) {
            // Neither the saved number nor a search: either could key another
            // interface. The choice is kept for when the adapter is back.
            missingDevice_ = remembered;
            radio_.portNotice =
                QStringLiteral("Adaptateur série absent : ") + remembered.section(u'/', -1);
            radio_.portList.toolTip = remembered;
            s_.events.publish(EventKind::Error, absentText(remembered));
            return;
        }
        const QString text = QString::number(now);
        selectShownPort(text);
        if (text != port) {
            s_.events.publish(EventKind::Info,
                              QStringLiteral("Adaptateur série ") + remembered +
                                  QStringLiteral(" : port ") + text +
                                  (port.isEmpty() ? QStringLiteral(".")
                                                  : QStringLiteral(" (port ") + port +
                                                        QStringLiteral(" enregistré).")));
        }
        return;
    }
    if (!port.isEmpty()) {
        // A file from a fresh install holds a port and no keying mode: serial
        // keying is the default and choosing it again wrote nothing.
        selectShownPort(port);
        return;
    }
    // A search probes every port: only when serial keying was chosen in so
    // many words ("VOX OFF" is how older files say it).
    const QString keying = params_.get(Params::kKeying);
    if (keying == QLatin1String("COM") || keying == QLatin1String("VOX OFF")) {
        shell_.loadingCaption = QStringLiteral("Détection des ports COM valide...");
        ChercherPortsCOM();
    }
}

void RadioLink::selectShownPort(const QString& text) {
    PortComList_Change(text);
    auto& list = radio_.portList;
    if (chosenPort_ > 0 && !list.items.contains(text)) {
        list.items << text;
        list.index = static_cast<int>(list.items.indexOf(text));
    }
}

void RadioLink::rememberChosenDevice() {
    // The recovery after a pulled cable takes whatever port its search finds
    // first: a stopgap for this run, not the operator's choice.
    if (recovering_)
        return;
    const QString device = s_.serial.deviceIdentity(chosenPort_);
    if (device.isEmpty())
        return;
    params_.station.insert(kPortSerieKey, device);
    missingDevice_.clear();
    radio_.portNotice.clear();
}

bool RadioLink::takeUpMissingDevice() {
    if (missingDevice_.isEmpty())
        return false;
    const int now = s_.serial.portNumberOf(missingDevice_);
    if (now <= 0)
        return false;
    const QString device = missingDevice_;
    selectShownPort(QString::number(now));
    s_.events.publish(EventKind::Info, QStringLiteral("Adaptateur série retrouvé : ") + device +
                                           QStringLiteral(", port ") + QString::number(now) +
                                           QStringLiteral("."));
    return chosenPort_ > 0;
}

} // namespace ondrix
