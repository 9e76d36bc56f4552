/*
 * Owns the window's shell state and the program's options, and ties them to the settings file.
 * connect only fetches Settings from the links, so it succeeds on the first pass. declareSettings
 * registers the instance option with its loader and saver and keeps some keys as read. The save
 * command and the autosave tick both call into Settings. startUp hides the loading panel and
 * restarts the autosave count; stop switches the autosave timer off.
 */
#include "app/shellmodule.h"

#include "app/settings.h"

namespace ondrix {

ShellModule::ShellModule(ModuleContext& context) : context_(context) {
    context.own(shell_);
    context.own(options_);
}

bool ShellModule::connect(Links& links) {
    settings_ = &links.get<Settings>();
    return true;
}

void ShellModule::declareSettings(SettingsRegistry& registry) {
    Params& params = context_.params;
    registry.owner(QStringLiteral("options"))
        .param(Params::kInstance)
        .apply(LoadStep::Style, Params::kInstance,
               [this](const SettingsApplying& a) {
                   // Only the exact text "1" allows several copies; "0", an empty value or
                   // anything else refuses them.
                   options_.allowSeveralCopies = a.param(Params::kInstance) == QLatin1String("1");
               })
        .saver([this, &params] {
            params.set(Params::kInstance,
                       options_.allowSeveralCopies ? QStringLiteral("1") : QStringLiteral("0"));
        });
    // Keys whose features are not built yet, or that nothing uses: written
    // back as read, so a file the Windows version wrote loses nothing. A
    // feature declaring one of them later takes it over.
    registry.owner(QStringLiteral("reserved")).keptAsRead(19, 4).keptAsRead(32);
    registry.owner(QStringLiteral("weather")).keptAsRead(29).keptAsRead(31);
    registry.owner(QStringLiteral("shortcuts")).keptAsRead(43);
}

std::vector<DrivenTimer> ShellModule::timers() {
    // One timer: the driver gets the autosave timer's state and a tick that routes back through
    // tick(Autosave).
    return {{&options_.autosaveTimer, [this] { tick(Tick::Autosave); }, {}}};
}

void ShellModule::startUp() {
    shell_.loadingVisible = false;
    // After a restart, ticks 1 to 600 only count and the 601st writes the file.
    settings_->restartAutosave();
}

void ShellModule::stop() {
    options_.autosaveTimer.enabled = false;
}

// Shell and options are compared separately, so a change in one redraws only its own feature.
void ShellModule::changes(bool all, Features& out) {
    drawnShell_.check(shell_, all, out);
    drawnOptions_.check(options_, all, out);
}

void ShellModule::execute(const Command& command) {
    std::visit(
        Overloaded{
            [&](const cmd::ShowPage& c) { showPage(shell_, c.page); },
            [&](const cmd::AllowSeveralCopies& c) { options_.allowSeveralCopies = c.checked; },
            [&](const cmd::SaveSettings&) {
                settings_->EcrireINI();
                // Counted from this save, so the next autosave comes a whole count of ticks later.
                settings_->restartAutosave();
            },
        },
        command);
}

void ShellModule::tick(Tick timer) {
    switch (timer) {
    case Tick::Autosave:
        settings_->autosaveTick();
        break;
    }
}

} // namespace ondrix
