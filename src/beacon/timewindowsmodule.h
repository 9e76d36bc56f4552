/*
 * Declares the module that owns the time-window state and builds the TriggerWindows over it, then
 * feeds it view commands and clock ticks.
 */
#pragma once

#include "beacon/triggerwindows.h"
#include "beacon/windowscommands.h"
#include "core/module.h"

#include <optional>

namespace ondrix {

// The three daily time windows and the clock label.
class TimeWindowsModule : public FeatureModule {
public:
    using Command = TimeWindowsCommand;
    using Tick = TimeWindowsTick;

    explicit TimeWindowsModule(ModuleContext& context);

    bool connect(Links& links) override;
    void declareSettings(SettingsRegistry& registry) override;
    std::vector<DrivenTimer> timers() override;
    void startUp() override;
    void stop() override;
    void changes(bool all, Features& out) override;

    void execute(const Command& command);
    void tick(Tick timer);

private:
    ModuleContext& context_;
    TimeWindowsState windows_;
    Drawn<TimeWindowsState> drawn_;
    // Empty until connect finds a Beacon, since it needs references only available there.
    std::optional<TriggerWindows> trigger_;
};

} // namespace ondrix
