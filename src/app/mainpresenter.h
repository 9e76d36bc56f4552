#pragma once

#include "app/modules.h"
#include "app/settings.h"
#include "audio/audioinput.h"
#include "audio/freespace.h"
#include "beacon/fileplayer.h"
#include "core/events.h"
#include "core/module.h"
#include "core/params.h"
#include "core/ports.h"
#include "core/stream.h"
#include "core/toneoutput.h"
#include "message/speechengine.h"
#include "radiolink/seriallink.h"

#include <QObject>

namespace ondrix {

// Every message shown to the operator is also an event: the logs keep
// what the station said, whoever was (or was not) there to read it.
class AnnouncedDialogs : public Dialogs {
public:
    AnnouncedDialogs(Dialogs& inner, const EventBus& events) : inner_(inner), events_(events) {}
    MsgAnswer message(const QString& text, MsgButtons buttons = MsgButtons::Ok,
                      const QString& title = QString()) override;
    QString openFile(const QString& title, const QString& filter) override {
        return inner_.openFile(title, filter);
    }
    void notify(const QString& text) override;

private:
    Dialogs& inner_;
    const EventBus& events_;
};

// The station: its feature modules, the settings arrays and file, the
// events and streams. The front ends pass the operator's commands to
// execute() and redraw from the states on changed().
class MainPresenter : public QObject {
    Q_OBJECT
public:
    struct Services {
        FilePlayer& player;
        Dialogs& dialogs;
        SpeechEngine& speaker;
        ProcessPriority& priority;
        // No serial link: every open fails, as with no port at all.
        SerialLink* serial = nullptr;
        // No sleeper: the fixed waits are skipped.
        Sleeper* sleeper = nullptr;
        // No clock: the system's.
        const Clock* clock = nullptr;
        // No program control: a restart does nothing.
        ProgramControl* program = nullptr;
        // No sound input: listening says there is none.
        AudioInput* input = nullptr;
        // No device lists: the system's default devices only.
        SoundDevices* devices = nullptr;
        // No launcher: no mixer, files are not opened.
        Launcher* launcher = nullptr;
        // No free-space reader: the system's figure for the recordings' disk.
        const audio::FreeSpace* freeSpace = nullptr;
        // No tone output: the logic's own samples play nowhere.
        ToneOutput* tones = nullptr;
    };

    explicit MainPresenter(Services services, QObject* parent = nullptr);
    ~MainPresenter() override;

    // A feature's state, read-only: the front ends draw from it.
    template <typename T> const T& state() const { return links_.get<const T>(); }
    StateView states() const { return StateView(links_); }
    // What happened, for the window-less log, the log book and the window.
    EventBus& events() { return events_; }
    // The receive side's high-rate data, straight to the views that draw it.
    AudioStreams& streams() { return streams_; }
    const Params& params() const { return params_; }

    // Start-up, once the window is built: the settings read and applied, the
    // serial port chosen or searched, the voices listed, the tag list filled,
    // behind the loading panel. setAppDir comes first.
    void start();
    // Shut-down: the settings written, the transmitter released, the port
    // closed. Runs once; ending the process is the caller's.
    void Form_Unload();
    bool unloaded() const { return unloaded_; }
    // Whether the shut-down's write of the settings file succeeded.
    bool savedAtUnload() const { return savedAtUnload_; }
    // Asked before the settings are written at shut-down, when the shortcut
    // window is open; none yet.
    std::function<void()> beforeUnload;

    void setAppDir(const QString& dir);
    // The settings file, read-only (its path, what its load found, the keys
    // declared).
    const Settings& settings() const { return settings_; }
    // Called with a control's name each time applying a setting runs that
    // control's reaction, in order.
    void setOnSettingsReaction(std::function<void(const QString&)> f) {
        settings_.onReaction = std::move(f);
    }

    // Window caption, from the program's name and version.
    static QString caption();
    static QString versionText();

    // Every operator action, whoever asks (a control, a shortcut, the
    // window-less front end). The interlocks are here: a command that would
    // change the keying while a cycle runs is refused and said.
    void execute(const Command& command);
    // A timer of the station is due (the timer driver, or a test).
    void tick(const Tick& timer);
    // Every timer of the station, each tick a step of its own, for the
    // driver.
    std::vector<DrivenTimer> timers();
    // A station torn down without its shut-down: every feature stopped and
    // the devices released (the transmitter first), the settings not written.
    void releaseAll();

signals:
    // A step changed these features: their panels redraw, nothing else. Said
    // once per step, not at all when nothing changed.
    void changed(ondrix::Features features);

private:
    // Tests reach behind the commands only through it (tests/support).
    friend struct PresenterProbe;

    // An operator's action: every panel is drawn again afterwards, so a
    // widget the operator typed into shows the corrected value even when the
    // state did not change (a few times a minute at most).
    template <typename F> void act(F&& f) {
        f();
        afterStep();
        notifyChanges(true);
    }
    // A tick or a device's notification: only the features it changed are
    // said, so an idle window redraws the panels whose facts moved.
    template <typename F> void update(F&& f) {
        f();
        afterStep();
        notifyChanges(false);
    }
    void afterStep();
    void notifyChanges(bool all);

    class NoSerial : public SerialLink {
    public:
        bool setPortNumber(int n) override {
            number_ = n;
            return true;
        }
        int portNumber() const override { return number_; }
        QString devicePath(int) const override { return {}; }
        QString deviceIdentity(int) const override { return {}; }
        int portNumberOf(const QString&) const override { return 0; }
        bool isOpen() const override { return false; }
        SerialResult open() override { return SerialResult::CannotOpen; }
        void close() override {}
        SerialResult setDTR(bool) override { return SerialResult::StateCannotBeSet; }
        SerialResult setRTS(bool) override { return SerialResult::StateCannotBeSet; }
        int CTS() override { return 0; }
        int DSR() override { return 0; }
        int DCD() override { return 0; }
        int RI() override { return 0; }

    private:
        int number_ = 0;
    };
    class NoRestart : public ProgramControl {
    public:
        void restart() override {}
    };
    class NoWait : public Sleeper {
    public:
        void sleepMs(int) override {}
    };
    class NoInput : public AudioInput {
    public:
        bool start(const QString&, int, int) override { return false; }
        void stop() override {}
        bool isRunning() const override { return false; }
        qint64 available() const override { return 0; }
        qint64 read(qint16*, qint64) override { return 0; }
        qint64 nextCapturedMs() const override { return 0; }
        quint64 droppedValues() const override { return 0; }
        bool failed() const override { return false; }
        QString problem() const override { return QStringLiteral("aucune entrée son"); }
    };
    class NoDevices : public SoundDevices {
    public:
        QList<SoundDevice> inputs() const override { return {}; }
        QList<SoundDevice> outputs() const override { return {}; }
        QString defaultInput() const override { return {}; }
        QString defaultOutput() const override { return {}; }
        void useOutput(const QString&) override {}
    };
    class NoTones : public ToneOutput {
    public:
        bool play(std::span<const float>, int) override { return false; }
        bool playFrom(Source, int) override { return false; }
        void stop() override {}
        bool isPlaying() const override { return false; }
        void setLeadSilenceMs(int) override {}
        void setOutputDevice(const QString&) override {}
        void setVolume(int) override {}
        int volume() const override { return 0; }
        void setMute(bool) override {}
        bool mute() const override { return false; }
        QString problem() const override { return QStringLiteral("aucune sortie son"); }
    };
    // The tone output sounding is the station on the air, keyed or not (VOX).
    class TonesOnAir : public OnAir {
    public:
        explicit TonesOnAir(const ToneOutput& tones) : tones_(tones) {}
        bool onAir() const override { return tones_.isPlaying(); }

    private:
        const ToneOutput& tones_;
    };
    class NoLauncher : public Launcher {
    public:
        bool hasMixer() const override { return false; }
        void openMixer(MixerPage) override {}
        void openFile(const QString&) override {}
    };

    EventBus events_;
    AudioStreams streams_;
    AnnouncedDialogs dialogs_;
    Params params_;
    NoSerial noSerial_;
    NoWait noWait_;
    SystemClock systemClock_;
    NoRestart noRestart_;
    NoInput noInput_;
    NoDevices noDevices_;
    NoLauncher noLauncher_;
    NoTones noTones_;
    OnAirBoard onAir_;
    TonesOnAir tonesOnAir_;
    Links links_;
    ModuleContext context_;
    StationModules modules_;
    Settings settings_;
    bool unloaded_ = false;
    bool savedAtUnload_ = false;
    // A settings file that could not be used is said once, at start-up.
    void reportUnreadableSettings();
};

} // namespace ondrix
