#include "radiolink/radiolink.h"

#include "core/vbtext.h"

#include <algorithm>
#include <utility>

namespace ondrix {

const QString RadioLink::kMsgCableDebranche =
    QStringLiteral("Le câble de communication a certainement été débranché.\n"
                   "Merci de vérifier la connection.");

const QString RadioLink::kMsgDureeMax =
    QStringLiteral("Durée maximale d'émission atteinte : émetteur relâché");

RadioLink::RadioLink(State state, Params& params, CycleControl& cycle, Services services)
    : radio_(state.radio), shell_(state.shell), options_(state.options), params_(params),
      cycle_(cycle), s_(services),
      serialKeyer_(services.serial, state.radio, [this] { selectChosenPort(); }) {}

// The one place the keying method picks its keyer.
const Keyer& RadioLink::keyer() const {
    switch (radio_.keying) {
    case KeyingMethod::Vox:
        return voxKeyer_;
    case KeyingMethod::Serial:
        break;
    }
    return serialKeyer_;
}

Keyer& RadioLink::keyer() {
    return const_cast<Keyer&>(std::as_const(*this).keyer());
}

void RadioLink::setKeyed(bool keyed) {
    if (radio_.keyed == keyed)
        return;
    radio_.keyed = keyed;
    radio_.pttTailTimer.enabled = false;
    if (keyed) {
        keyedSinceMs_ = s_.clock.monotonicMs();
        heldPortSaid_ = false;
    }
    radio_.transmitLimitTimer.enabled = keyed && radio_.transmitLimitS > 0;
    s_.events.publish(keyed ? EventKind::Keyed : EventKind::Released,
                      keyed ? QStringLiteral("PTT activé : émetteur en émission")
                            : QStringLiteral("PTT relâché : émetteur en réception"));
}

void RadioLink::showHolders() {
    radio_.pttLocked = holds(Holder::Padlock);
    radio_.testHeld = holds(Holder::Test);
}

void RadioLink::forgetHolders() {
    holders_.clear();
    showHolders();
}

void RadioLink::selectChosenPort() {
    if (chosenPort_ <= 0 && !takeUpMissingDevice())
        return;
    if (s_.serial.isOpen() && s_.serial.portNumber() != chosenPort_)
        s_.serial.close();
    if (!s_.serial.isOpen())
        s_.serial.setPortNumber(chosenPort_);
}

// ---------------------------------------------------------------- keying

KeyResult RadioLink::ActiverPTT() {
    // Keyed again within a sending's tail: the line simply stays up.
    radio_.pttTailTimer.enabled = false;
    const KeyResult r = keyer().key();
    if (r == KeyResult::Ok)
        setKeyed(keyer().keyed());
    return r;
}

KeyResult RadioLink::DesactiverPTT() {
    if (!holders_.empty())
        return KeyResult::Ok; // still needed
    if (const KeyResult r = keyer().release(); r != KeyResult::Ok)
        return r;
    setKeyed(false);
    return KeyResult::Ok;
}

KeyResult RadioLink::hold(Holder holder) {
    const bool first = holders_.empty();
    holders_.insert(holder);
    showHolders();
    // A line already up for another holder stays as it is; one whose keying
    // failed is tried again.
    if (!first && radio_.keyed)
        return KeyResult::Ok;
    return ActiverPTT();
}

KeyResult RadioLink::letGo(Holder holder) {
    if (holders_.erase(holder) == 0)
        return KeyResult::Ok;
    showHolders();
    if (!holders_.empty())
        return KeyResult::Ok;
    // After a sending, the tail keeps the line up past the last sample (a
    // repeater's or a link's hang time).
    if (holder == Holder::Sending && radio_.pttTailMs > 0 && radio_.keyed) {
        radio_.pttTailTimer.interval = radio_.pttTailMs;
        radio_.pttTailTimer.enabled = true;
        return KeyResult::Ok;
    }
    return DesactiverPTT();
}

void RadioLink::PTTLock_Click() {
    // A failure leaves the indicator green: it shows what happened.
    if (!holds(Holder::Padlock))
        static_cast<void>(hold(Holder::Padlock));
    else
        static_cast<void>(letGo(Holder::Padlock));
}

void RadioLink::CMDTest_MouseDown() {
    cycle_.stopFileCycle();
    radio_.testToolTip = QStringLiteral("ON");
    static_cast<void>(hold(Holder::Test));
}

void RadioLink::CMDTest_MouseUp() {
    radio_.testToolTip = QStringLiteral("OFF");
    static_cast<void>(letGo(Holder::Test));
}

KeyResult RadioLink::holdForSending() {
    const KeyResult r = hold(Holder::Sending);
    if (r == KeyResult::Busy) {
        // Held by another program: one more try at opening it.
        if (keyer().open() != KeyResult::Ok)
            heldPortMessage();
    } else if (r == KeyResult::DeviceLost) {
        cableUnplugged();
    }
    return r;
}

bool RadioLink::keyForStart() {
    if (recovering_)
        return true;
    const KeyResult r = holdForSending();
    if (r == KeyResult::Busy) {
        // The speech goes on unkeyed and will not be released: nothing holds.
        holders_.erase(Holder::Sending);
        return false;
    }
    return r != KeyResult::DeviceLost;
}

void RadioLink::releaseAtEnd() {
    releaseAfterSpeech();
}

void RadioLink::heldPortMessage() {
    // Every sending meets it again: said once, and without a modal box whose
    // event loop would let the countdown re-enter and open another.
    if (heldPortSaid_)
        return;
    heldPortSaid_ = true;
    s_.dialogs.notify(QStringLiteral("Le port COM ") + QString::number(chosenPort_) +
                      QStringLiteral(" est utilisé par un autre programme : l'émetteur n'a "
                                     "pas pu être commandé."));
}

void RadioLink::closePort() {
    forgetHolders();
    keyer().close();
    // The port also serves carrier detect, whatever keys the transmitter.
    serialKeyer_.close();
    setKeyed(false);
}

void RadioLink::cableUnplugged() {
    if (recovering_)
        return;
    recovering_ = true;
    // The device is gone, and its lines with it: nothing holds them any more.
    forgetHolders();
    setKeyed(false);
    s_.dialogs.message(kMsgCableDebranche);
    ChercherPortsCOM();
    cycle_.stopCycle();
    recovering_ = false;
}

bool RadioLink::keyForSending() {
    if (recovering_)
        return false;
    // A port that cannot be keyed still lets the file play (the indicator stays
    // green); only a lost adapter stops the cycle.
    return holdForSending() != KeyResult::DeviceLost;
}

void RadioLink::releaseAfterSending() {
    static_cast<void>(releaseSending());
}

bool RadioLink::releaseAfterSpeech() {
    return releaseSending();
}

bool RadioLink::releaseSending() {
    if (recovering_)
        return true;
    if (letGo(Holder::Sending) == KeyResult::DeviceLost) {
        cableUnplugged();
        return false;
    }
    return true;
}

bool RadioLink::releaseNow() {
    radio_.pttTailTimer.enabled = false;
    if (DesactiverPTT() == KeyResult::DeviceLost) {
        cableUnplugged();
        return false;
    }
    return true;
}

int RadioLink::leadMs() const {
    // Silence on a line already held up costs nothing; a clipped callsign
    // does: only the padlock, which keeps it up for good, skips the lead.
    return holds(Holder::Padlock) ? 0 : keyer().leadMs();
}

void RadioLink::pttTailTick() {
    if (!radio_.pttTailTimer.enabled)
        return;
    radio_.pttTailTimer.enabled = false;
    if (!holders_.empty() || recovering_)
        return;
    static_cast<void>(releaseNow());
}

void RadioLink::transmitLimitTick() {
    if (!radio_.keyed || radio_.transmitLimitS <= 0) {
        radio_.transmitLimitTimer.enabled = false;
        return;
    }
    if (s_.clock.monotonicMs() - keyedSinceMs_ < qint64{radio_.transmitLimitS} * 1000)
        return;
    // Whatever holds the transmitter keyed lets go at once: the lock, the
    // test button, a sending (its cycle stopped).
    forgetHolders();
    radio_.testToolTip = QStringLiteral("OFF");
    if (cycle_.cycleRunning())
        cycle_.stopCycle();
    static_cast<void>(releaseNow());
    s_.dialogs.notify(kMsgDureeMax);
}

void RadioLink::DelaiPTT_Change(int ms) {
    radio_.pttLeadMs = std::clamp(ms, 0, RadioLinkState::kMaxLeadMs);
    params_.station.insert(QStringLiteral("DelaiPTT"), QString::number(radio_.pttLeadMs));
}

void RadioLink::MaintienPTT_Change(int ms) {
    radio_.pttTailMs = std::clamp(ms, 0, RadioLinkState::kMaxTailMs);
    params_.station.insert(QStringLiteral("MaintienPTT"), QString::number(radio_.pttTailMs));
}

void RadioLink::DureeMaxEmission_Change(int seconds) {
    // 0 is no limit; below the shortest limit means the shortest.
    radio_.transmitLimitS = seconds <= 0 ? 0
                                         : std::clamp(seconds, RadioLinkState::kMinTransmitLimitS,
                                                      RadioLinkState::kMaxTransmitLimitS);
    params_.station.insert(QStringLiteral("DureeMaxEmission"),
                           QString::number(radio_.transmitLimitS));
    radio_.transmitLimitTimer.enabled = radio_.keyed && radio_.transmitLimitS > 0;
}

// ---------------------------------------------------------------- mode, line, port

void RadioLink::changeKeying(KeyingMethod method) {
    // Nothing held by the old method may stay keyed, not even by the lock,
    // whose button is hidden with the serial panel.
    forgetHolders();
    radio_.pttTailTimer.enabled = false;
    keyer().close();
    radio_.keying = method;
    setKeyed(false);
}

void RadioLink::OptPORTCOM_Click() {
    if (radio_.serialKeying())
        return;
    changeKeying(KeyingMethod::Serial);
    radio_.portPanelVisible = true;
    radio_.voxPanelVisible = false;
    radio_.searchPanelVisible = false;
    params_.set(Params::kKeying, QStringLiteral("COM"));
}

void RadioLink::OptVOX_Click() {
    if (radio_.voxKeying())
        return;
    // The radio keys itself from now on: the port is let go of.
    changeKeying(KeyingMethod::Vox);
    if (s_.serial.isOpen())
        s_.serial.close();
    radio_.voxPanelVisible = true;
    radio_.portPanelVisible = false;
    radio_.searchPanelVisible = false;
    radio_.searchRetryTimer.enabled = false;
    params_.set(Params::kKeying, QStringLiteral("VOX ON"));
}

void RadioLink::ComboModeCOMPTT_Change(int index) {
    auto& combo = radio_.pttLine;
    combo.index = (index >= 0 && index < combo.items.size()) ? index : -1;
    combo.text = combo.items.value(combo.index);
    params_.set(Params::kPTTLine, combo.text);
}

void RadioLink::PortComList_Change(const QString& text) {
    auto& combo = radio_.portList;
    combo.text = text;
    combo.index = static_cast<int>(combo.items.indexOf(text));
    // "COM12" names port 12; the search lists bare numbers.
    const QString digits = text.size() > 3 ? text.mid(3) : text;
    if (const auto v = toNumber(digits)) {
        const long long n = roundEven(*v);
        if (n >= 1 && n <= kMaxPortsSearched) {
            chosenPort_ = static_cast<int>(n);
            if (!s_.serial.isOpen())
                s_.serial.setPortNumber(chosenPort_);
            rememberChosenDevice();
        }
    }
    combo.toolTip =
        !text.isEmpty() && chosenPort_ > 0 ? s_.serial.devicePath(chosenPort_) : QString();
    params_.set(Params::kPort, text);
}

// ---------------------------------------------------------------- port search

void RadioLink::ChercherPortsCOM() {
    auto& list = radio_.portList;
    list.items.clear();
    list.index = -1;
    // The search closes the port, and its lines drop with it: the padlock
    // opens and the transmitter shows released before, not after.
    holders_.erase(Holder::Padlock);
    showHolders();
    radio_.pttTailTimer.enabled = false;
    setKeyed(false);
    if (s_.serial.isOpen())
        s_.serial.close();
    if (params_.get(Params::kPortsToScan).isEmpty())
        params_.set(Params::kPortsToScan, QStringLiteral("32"));
    int last = 0;
    if (const auto v = toNumber(params_.get(Params::kPortsToScan))) {
        last = static_cast<int>(std::clamp<long long>(roundEven(*v), 0, kMaxPortsSearched));
        if (last >= 1)
            radio_.searchProgress.max = static_cast<float>(last);
    }
    for (int p = 1; p <= last; ++p) {
        shell_.loadingCaption = QStringLiteral("Détection des ports COM valide...\n") +
                                QString::number(p) + QStringLiteral("/") + QString::number(last);
        s_.serial.setPortNumber(p);
        radio_.searchLabel = QStringLiteral("Analyse du port COM") + QString::number(p) +
                             QStringLiteral("\nen cours...");
        const SerialResult r = s_.serial.isOpen() ? SerialResult::Ok : s_.serial.open();
        if (r == SerialResult::Ok || r == SerialResult::AlreadyOpen)
            list.items << QString::number(p);
        if (r != SerialResult::AlreadyOpen)
            s_.serial.close();
        radio_.searchProgress.value = static_cast<float>(p);
        // The wait lets a real device settle; a number with no device behind
        // it has nothing to wait for.
        if (!s_.serial.devicePath(p).isEmpty())
            s_.sleeper.sleepMs(kWaitPerPortMs);
    }
    PortComList_Change(list.items.value(0));
    if (list.items.isEmpty()) {
        if (radio_.serialKeying()) {
            radio_.searchRetryTimer.enabled = true;
            radio_.searchPanelVisible = true;
            radio_.portPanelVisible = false;
        }
    } else {
        radio_.searchRetryTimer.enabled = false;
        radio_.searchPanelVisible = false;
        radio_.portPanelVisible = radio_.serialKeying();
    }
}

void RadioLink::ImgChercheCom_Click() {
    radio_.searchRetryTimer.enabled = false;
    radio_.searchPanelVisible = false;
    radio_.portPanelVisible = true;
}

// ---------------------------------------------------------------- carrier detect

void RadioLink::ChkCOR_Click(bool checked) {
    radio_.carrierDetectOn = checked;
    if (checked) {
        params_.set(Params::kCarrierDetect, QStringLiteral("COR ON"));
        radio_.carrierTimer.enabled = true;
        radio_.carrierLine.enabled = true;
    } else {
        params_.set(Params::kCarrierDetect, QStringLiteral("COR OFF"));
        radio_.carrierTimer.enabled = false;
        radio_.carrierPresent = false;
        radio_.carrierLine.enabled = false;
    }
}

void RadioLink::ComboModeCOMCOR_Change(int index) {
    auto& combo = radio_.carrierLine;
    combo.index = (index >= 0 && index < combo.items.size()) ? index : -1;
    combo.text = combo.items.value(combo.index);
    params_.set(Params::kCarrierLine, combo.text);
}

void RadioLink::carrierTick() {
    if (!radio_.carrierDetectOn)
        return;
    // The inputs are only readable on an open port; opening does not key.
    if (!s_.serial.isOpen() && chosenPort_ > 0) {
        selectChosenPort();
        // A port that does not open reads every input as inactive.
        static_cast<void>(s_.serial.open());
    }
    int v = 0;
    switch (radio_.carrierLine.index) {
    case 0:
        v = s_.serial.CTS();
        break;
    case 1:
        v = s_.serial.DSR();
        break;
    case 2:
        v = s_.serial.DCD();
        break;
    case 3:
        v = s_.serial.RI();
        break;
    default:
        break;
    }
    radio_.carrierPresent = v != 0;
    if (options_.recorderOpen)
        s_.recorder.setChkEnr(v != 0);
}

} // namespace ondrix
