#pragma once

#include "app/shellcommands.h"
#include "core/module.h"
#include "state/options.h"
#include "state/shell.h"

namespace ondrix {

class Settings;

// The window's pages and loading panel, the program's own options and the
// settings file's save button and autosave.
class ShellModule : public FeatureModule {
public:
    using Command = ShellCommand;
    using Tick = ShellTick;

    explicit ShellModule(ModuleContext& context);

    bool connect(Links& links) override;
    void declareSettings(SettingsRegistry& registry) override;
    std::vector<DrivenTimer> timers() override;
    void setAppDir(const QString& dir) override { options_.appDirText = dir; }
    void startUp() override;
    void stop() override;
    void changes(bool all, Features& out) override;

    void execute(const Command& command);
    void tick(Tick timer);

private:
    ModuleContext& context_;
    ShellState shell_;
    OptionsState options_;
    Drawn<ShellState> drawnShell_;
    Drawn<OptionsState> drawnOptions_;
    Settings* settings_ = nullptr;
};

} // namespace ondrix
