// The serial port the operator chose, taken up again at start-up.

#include "radiolink/radiolink.h"

namespace ondrix {

void RadioLink::selectSavedPort() {
    if (radio_.voxKeying())
        return;
    const QString port = params_.get(Params::kPort);
    if (!port.isEmpty()) {
        // A file from a fresh install holds a port and no keying mode: serial
        // keying is the default and choosing it again wrote nothing.
        PortComList_Change(port);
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

} // namespace ondrix
