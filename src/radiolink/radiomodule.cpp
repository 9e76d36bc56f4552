/*
 * Owns the radio link's window state and, once connect finds its links, builds the RadioLink on it
 * and offers it to the rest of the program. The RadioLink then serves settings, start-up and
 * shut-down, drawing, operator commands and timer ticks. declareSettings, openDevices,
 * closeDevices, execute, tick and onAir all dereference link_, and keyingLocked dereferences
 * cycle_, so they rely on connect having returned true first. execute refuses any command that
 * changesKeying flags while a cycle runs.
 */
#include "radiolink/radiomodule.h"

namespace ondrix {

RadioModule::RadioModule(ModuleContext& context) : context_(context) {
    context.own(radio_);
}

bool RadioModule::connect(Links& links) {
    // Without a cycle control and a recorder window the link is not built: false comes back, and
    // link_ stays empty.
    if (!links.has<CycleControl, RecorderWindow>())
        return false;
    cycle_ = &links.get<CycleControl>();
    // Built in place because RadioLink cannot be copied; it keeps references to radio_ and the
    // linked objects, so these must outlive the module.
    link_.emplace(
        RadioLink::State{radio_, links.get<ShellState>(), links.get<const OptionsState>()},
        context_.params, *cycle_,
        RadioLink::Services{links.get<SerialLink>(), context_.dialogs, context_.sleeper,
                            links.get<RecorderWindow>(), context_.events, context_.clock});
    // The one link object is offered twice, as the Transmitter that sendings use and as the
    // RadioLink itself.
    links.provide<Transmitter>(*link_);
    links.provide<RadioLink>(*link_);
    // From here on the board asks onAir, which is true while the line is keyed (a tail included)
    // or anything holds it.
    links.get<OnAirBoard>().add(*this);
    return true;
}

void RadioModule::declareSettings(SettingsRegistry& registry) {
    link_->declareSettings(registry);
}

std::vector<DrivenTimer> RadioModule::timers() {
    // Every timer callback goes through tick, so all four reach link_ by one path.
    return {{&radio_.carrierTimer, [this] { tick(Tick::Carrier); }, {}},
            {&radio_.searchRetryTimer, [this] { tick(Tick::PortSearchRetry); }, {}},
            {&radio_.pttTailTimer, [this] { tick(Tick::PttTail); }, {}},
            {&radio_.transmitLimitTimer, [this] { tick(Tick::TransmitLimit); }, {}}};
}

void RadioModule::openDevices() {
    link_->selectSavedPort();
}

void RadioModule::stop() {
    // Only these two are stopped; a pending PTT tail or transmit limit still fires.
    radio_.carrierTimer.enabled = false;
    radio_.searchRetryTimer.enabled = false;
}

void RadioModule::closeDevices() {
    link_->closePort();
}

void RadioModule::changes(bool all, Features& out) {
    drawn_.check(radio_, all, out);
}

bool RadioModule::keyingLocked() {
    // How the transmitter is keyed cannot change under a running cycle, who-
    // ever asks: a sending keyed on one line would be released on another.
    if (!cycle_->cycleRunning())
        return false;
    context_.events.publish(
        EventKind::Info, QStringLiteral("Changement refusé : arrêtez le cycle avant de changer le "
                                        "mode d'émission ou le port COM."));
    return true;
}

void RadioModule::execute(const Command& command) {
    // The test comes first, so a refused command changes nothing, not even a combo.
    if (changesKeying(command) && keyingLocked())
        return;
    RadioLink& r = *link_;
    std::visit(Overloaded{
                   [&](const cmd::KeyBySerialPort&) { r.OptPORTCOM_Click(); },
                   [&](const cmd::KeyByVox&) { r.OptVOX_Click(); },
                   [&](const cmd::ChoosePttLine& c) { r.ComboModeCOMPTT_Change(c.index); },
                   [&](const cmd::ChoosePort& c) { r.PortComList_Change(c.text); },
                   [&](const cmd::TogglePttLock&) { r.PTTLock_Click(); },
                   [&](const cmd::PressTest&) { r.CMDTest_MouseDown(); },
                   [&](const cmd::ReleaseTest&) { r.CMDTest_MouseUp(); },
                   [&](const cmd::SetPttLead& c) { r.DelaiPTT_Change(c.ms); },
                   [&](const cmd::SetPttTail& c) { r.MaintienPTT_Change(c.ms); },
                   [&](const cmd::SetTransmitLimit& c) { r.DureeMaxEmission_Change(c.seconds); },
                   [&](const cmd::RefreshPorts&) { r.IMGActualiser_Click(); },
                   [&](const cmd::SearchPorts&) { r.ImgChercheCom_Click(); },
                   [&](const cmd::SetCarrierDetect& c) { r.ChkCOR_Click(c.checked); },
                   [&](const cmd::ChooseCarrierLine& c) { r.ComboModeCOMCOR_Change(c.index); },
               },
               command);
}

void RadioModule::tick(Tick timer) {
    switch (timer) {
    case Tick::Carrier:
        link_->carrierTick();
        break;
    case Tick::PortSearchRetry:
        link_->searchRetryTick();
        break;
    case Tick::PttTail:
        link_->pttTailTick();
        break;
    case Tick::TransmitLimit:
        link_->transmitLimitTick();
        break;
    }
}

} // namespace ondrix
