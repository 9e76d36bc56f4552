/*
 * Builds the station and drives it. The constructor hands the given devices to the shared links,
 * putting a built-in do-nothing device wherever a pointer is null. It then connects the feature
 * modules to each other and lets each one declare its settings. Every later entry point runs its
 * work through act or update. Both then call each module's afterStep and emit at most one changed
 * signal: act reports every feature, update only the ones whose state moved. setAppDir must come
 * before start, and Form_Unload does its work once.
 */
#include "app/mainpresenter.h"

#include <cstdio>
#include <cstdlib>

namespace ondrix {

// Members are built in declaration order, so settings_ comes after modules_ and takes ShellState
// from links_ once every module exists. The lambda in context_ lets a module run its own work
// through update, so that work reports its changes like a tick.
MainPresenter::MainPresenter(Services services, QObject* parent)
    : QObject(parent), dialogs_(services.dialogs, events_),
      tonesOnAir_(services.tones ? *services.tones : noTones_),
      context_{params_,
               events_,
               dialogs_,
               services.clock ? *services.clock : systemClock_,
               services.sleeper ? *services.sleeper : noWait_,
               streams_,
               links_,
               [this](const std::function<void()>& f) { update(f); }},
      modules_(context_), settings_(links_.get<ShellState>(), params_, context_.sleeper) {
    // The devices the station was given, for the modules to take.
    links_.provide<FilePlayer>(services.player);
    links_.provide<SpeechEngine>(services.speaker);
    links_.provide<ProcessPriority>(services.priority);
    links_.provide<SerialLink>(services.serial ? *services.serial : noSerial_);
    links_.provide<ProgramControl>(services.program ? *services.program : noRestart_);
    links_.provide<AudioInput>(services.input ? *services.input : noInput_);
    links_.provide<SoundDevices>(services.devices ? *services.devices : noDevices_);
    links_.provide<Launcher>(services.launcher ? *services.launcher : noLauncher_);
    // Unlike the other ports, free space gets no default here; it is in the links only when a
    // reader was given.
    if (services.freeSpace)
        links_.provide<const audio::FreeSpace>(*services.freeSpace);
    // tonesOnAir_ watches this same tone output, so the on-air board reports the station on the
    // air while it plays.
    links_.provide<ToneOutput>(services.tones ? *services.tones : noTones_);
    onAir_.add(tonesOnAir_);
    links_.provide<OnAirBoard>(onAir_);
    links_.provide<Settings>(settings_);
    links_.provide<SettingsWriter>(settings_);

    // Each module takes what it needs of the others; one that needs a port
    // another provides while connecting is asked again after it.
    std::vector<FeatureModule*> waiting;
    // Connection is repeated until none is waiting. With A, B, C where B needs a port C provides
    // while connecting: pass 1 connects A and C and keeps B, and pass 2 connects B. A pass that
    // connects none cannot be followed by one that does, so the program aborts.
    modules_.each([&waiting](FeatureModule& m) { waiting.push_back(&m); });
    while (!waiting.empty()) {
        std::vector<FeatureModule*> still;
        for (FeatureModule* m : waiting)
            if (!m->connect(links_))
                still.push_back(m);
        if (still.size() == waiting.size()) {
            std::fprintf(stderr, "Ondrix: modules waiting for each other\n");
            std::abort();
        }
        waiting = std::move(still);
    }
    // linked runs only after every module has connected, so each port is in place by then.
    modules_.each([this](FeatureModule& m) { m.linked(links_); });
    // The order of the features here is the order their savers run in and
    // their [Station] keys are written in; the order of applying is the
    // loading steps' own.
    modules_.each([this](FeatureModule& m) { m.declareSettings(settings_.registry()); });
}

// The event is published before the dialog opens, so the log has the text even while the dialog
// waits. With title "X" and text "T" the event reads "Message « X » : T".
MsgAnswer AnnouncedDialogs::message(const QString& text, MsgButtons buttons, const QString& title) {
    events_.publish(EventKind::Message, title.isEmpty() ? QStringLiteral("Message : ") + text
                                                        : QStringLiteral("Message « ") + title +
                                                              QStringLiteral(" » : ") + text);
    return inner_.message(text, buttons, title);
}

void AnnouncedDialogs::notify(const QString& text) {
    events_.publish(EventKind::Message, QStringLiteral("Message : ") + text);
    inner_.notify(text);
}

void MainPresenter::afterStep() {
    modules_.each([](FeatureModule& m) { m.afterStep(); });
}

void MainPresenter::notifyChanges(bool all) {
    // Compared feature by feature: a tick that moves the clock label redraws
    // the time-window panel alone.
    Features changes;
    // With all set each module reports every feature it owns, which is how act redraws every
    // panel.
    modules_.each([all, &changes](FeatureModule& m) { m.changes(all, changes); });
    if (changes.any())
        emit changed(changes);
}

MainPresenter::~MainPresenter() = default;

QString MainPresenter::caption() {
    // With major 1 and minor 2 this gives "Ondrix v1.2".
    return QStringLiteral("Ondrix v") + QString::number(ONDRIX_VERSION_MAJOR) +
           QStringLiteral(".") + QString::number(ONDRIX_VERSION_MINOR);
}

QString MainPresenter::versionText() {
    return QStringLiteral("Décembre 2026 - version ") + QString::number(ONDRIX_VERSION_MAJOR) +
           QStringLiteral(".") + QString::number(ONDRIX_VERSION_MINOR) + QStringLiteral(".") +
           QString::number(ONDRIX_VERSION_PATCH);
}

// Each act ends with a changed signal, so the loading panel shows one caption per step. Devices
// are opened in every module before any module starts up.
void MainPresenter::start() {
    // Each step is shown as it comes: the window redraws the loading panel
    // between the pauses.
    ShellState& shell = links_.get<ShellState>();
    act([&shell] {
        shell.loadingVisible = true;
        shell.loadingProgress.value = 0.0f;
        shell.loadingCaption = QStringLiteral("Chargement des paramètres...");
        shell.caption = caption();
        shell.versionLabel = versionText();
    });
    act([this] { settings_.LireINI(); });
    // The load status is known only once LireINI has run.
    reportUnreadableSettings();
    act([this, &shell] {
        shell.loadingCaption = QStringLiteral("Application des raccourcis...");
        modules_.each([](FeatureModule& m) { m.openDevices(); });
        modules_.each([](FeatureModule& m) { m.startUp(); });
    });
}

// Only a corrupt or an unreadable file is reported; any other status says nothing. The message
// goes through dialogs_, so it is also published as an event.
void MainPresenter::reportUnreadableSettings() {
    const QString path = settings_.file().path();
    switch (settings_.loadStatus()) {
    case IniFile::LoadStatus::Corrupt:
        dialogs_.message(
            QStringLiteral("Le fichier de paramètres \"") + path +
            QStringLiteral("\" est illisible : le logiciel démarre avec les réglages par "
                           "défaut.\nL'ancien fichier est conservé sous le nom \"") +
            settings_.keptAside() + QStringLiteral("\"."));
        break;
    case IniFile::LoadStatus::Unreadable:
        dialogs_.message(
            QStringLiteral("Le fichier de paramètres \"") + path +
            QStringLiteral("\" ne peut pas être lu : le logiciel démarre avec les réglages "
                           "par défaut et ne l'enregistrera pas, pour ne pas l'écraser."));
        break;
    default:
        break;
    }
}

void MainPresenter::Form_Unload() {
    // unloaded_ is set before the work, so a call made during shut-down returns at once.
    if (unloaded_)
        return;
    unloaded_ = true;
    ShellState& shell = links_.get<ShellState>();
    act([this, &shell] {
        if (beforeUnload)
            beforeUnload();
        // Modules stop before the write, which turns off the autosave timer so no autosave runs
        // during shut-down. Devices close only after the file is written.
        modules_.each([](FeatureModule& m) { m.stop(); });
        shell.loadingProgress.value = 0.1f;
        shell.loadingVisible = true;
        shell.loadingCaption = QStringLiteral("Enregistrement des paramètres...");
        shell.loadingProgress.value = 30.0f;
        savedAtUnload_ = settings_.EcrireINI();
        shell.loadingCaption = QStringLiteral("Fermeture du port COM...");
        shell.loadingProgress.value = 60.0f;
        modules_.each([](FeatureModule& m) { m.closeDevices(); });
        shell.loadingCaption = QStringLiteral("Fermeture...");
        shell.loadingProgress.value = 100.0f;
    });
}

// update rather than act, and the settings are never written here. Every module stops before any
// device closes.
void MainPresenter::releaseAll() {
    update([this] {
        modules_.each([](FeatureModule& m) { m.stop(); });
        modules_.each([](FeatureModule& m) { m.closeDevices(); });
    });
}

void MainPresenter::setAppDir(const QString& dir) {
    act([&] {
        // The settings file moves to the new directory before the modules learn of it.
        settings_.setAppDir(dir);
        modules_.each([&dir](FeatureModule& m) { m.setAppDir(dir); });
    });
}

void MainPresenter::execute(const Command& command) {
    // An operator's action: every panel is drawn again afterwards (see act).
    act([&] { modules_.execute(command); });
}

void MainPresenter::tick(const Tick& timer) {
    // Only the features the tick changed are said.
    update([&] { modules_.tick(timer); });
}

std::vector<DrivenTimer> MainPresenter::timers() {
    std::vector<DrivenTimer> all;
    modules_.each([this, &all](FeatureModule& m) {
        for (DrivenTimer t : m.timers()) {
            // The driver's tick is wrapped in update, so a timer firing reports its changes
            // exactly as tick() does.
            t.tick = [this, tick = std::move(t.tick)] { update(tick); };
            all.push_back(std::move(t));
        }
    });
    return all;
}

} // namespace ondrix
