/*
 * Connects the time windows to the beacon. connect builds a TriggerWindows over the window, cycle,
 * shell and radio state, provides it to other modules and makes it the beacon's operator-stop
 * listener. View commands are passed on to its handlers, and the clock timer's tick drives its
 * clockTick. declareSettings, startUp, execute and tick all dereference trigger_, so they rely on
 * connect having returned true.
 */
#include "beacon/timewindowsmodule.h"

namespace ondrix {

TimeWindowsModule::TimeWindowsModule(ModuleContext& context) : context_(context) {
    context.own(windows_);
}

bool TimeWindowsModule::connect(Links& links) {
    // Without a Beacon nothing is built: trigger_ stays empty and the module reports that it could
    // not connect.
    if (!links.has<Beacon>())
        return false;
    Beacon& beacon = links.get<Beacon>();
    trigger_.emplace(TriggerWindows::State{windows_, links.get<CycleState>(),
                                           links.get<ShellState>(),
                                           links.get<const RadioLinkState>()},
                     beacon, context_.clock);
    links.provide<TriggerWindows>(*trigger_);
    // An operator's stop unchecks the windows open at that moment.
    beacon.setOperatorStopListener(&*trigger_);
    return true;
}

void TimeWindowsModule::declareSettings(SettingsRegistry& registry) {
    trigger_->declareSettings(registry, context_.params);
}

std::vector<DrivenTimer> TimeWindowsModule::timers() {
    // The clock timer is the module's only driven timer, and its enabled flag is the one stop()
    // clears.
    return {{&windows_.clockTimer, [this] { tick(Tick::Clock); }, {}}};
}

void TimeWindowsModule::startUp() {
    trigger_->showTime();
}

void TimeWindowsModule::stop() {
    windows_.clockTimer.enabled = false;
}

void TimeWindowsModule::changes(bool all, Features& out) {
    drawn_.check(windows_, all, out);
}

void TimeWindowsModule::execute(const Command& command) {
    TriggerWindows& w = *trigger_;
    std::visit(Overloaded{
                   [&](const cmd::EnableTimeWindow& c) { w.ChkDecl_Click(c.window, c.checked); },
                   [&](const cmd::ShowTimeWindow& c) { w.TabS3_Click(c.window); },
                   [&](const cmd::EditTimeField& c) { w.TimeField_Change(c.field, c.text); },
                   [&](const cmd::TimeFieldFocused& c) { w.TimeField_GotFocus(c.field); },
                   [&](const cmd::TimeFieldUnfocused& c) { w.TimeField_LostFocus(c.field); },
               },
               command);
}

void TimeWindowsModule::tick(Tick timer) {
    switch (timer) {
    case Tick::Clock:
        trigger_->clockTick();
        break;
    }
}

} // namespace ondrix
