#pragma once

#include "audio/audioinput.h"
#include "audio/freespace.h"
#include "beacon/fileplayer.h"
#include "core/clock.h"
#include "core/cyclecontrol.h"
#include "core/dialogs.h"
#include "core/services.h"
#include "core/toneoutput.h"
#include "message/speechengine.h"
#include "radiolink/seriallink.h"

#include <QStringList>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace ondrix::test {

// A clock the test moves by hand.
class FakeClock : public Clock {
public:
    mutable QDateTime t = QDateTime(QDate(2026, 12, 4), QTime(14, 5, 0));
    // Above 0, the wall clock moves on by this much after each reading, as the
    // real one does between two readings.
    qint64 advancePerReadMs = 0;
    QDateTime now() const override {
        const QDateTime read = t;
        t = t.addMSecs(advancePerReadMs);
        return read;
    }
    qint64 monotonicMs() const override { return mono; }
    // Moves the wall clock and the monotonic clock together.
    void advanceMs(qint64 ms) {
        t = t.addMSecs(ms);
        mono += ms;
    }
    qint64 mono = 1'000'000;
};

class RecordingSleeper : public Sleeper {
public:
    std::vector<int> waits;
    void sleepMs(int ms) override { waits.push_back(ms); }
};

// A player whose files are a table of name -> duration; position follows the
// fake clock from the last play.
class FakePlayer : public FilePlayer {
public:
    explicit FakePlayer(const FakeClock* clock = nullptr) : clock_(clock) {}

    std::map<QString, double> files; // playable files and their durations
    QString openName;
    std::vector<qint64> playTimesMs; // fake-clock time of each successful play
    int plays = 0, failedPlays = 0, stops = 0, opens = 0;
    bool playing = false;
    double fixedPosition = -1; // >= 0 overrides the clock-derived position
    int vol = 0;
    bool muted = false;

    void open(const QString& path) override {
        ++opens;
        openName = files.count(path) ? path : QString();
        if (onDurationKnown)
            onDurationKnown();
    }
    std::function<void()> onPlay; // called as each play starts
    // Set: every play finds no sound output, for this reason.
    QString noOutput;
    int leadMs = 0;
    PlayResult play() override {
        if (onPlay)
            onPlay();
        if (openName.isEmpty()) {
            ++failedPlays;
            return PlayResult::NothingToPlay;
        }
        if (!noOutput.isEmpty()) {
            ++failedPlays;
            return PlayResult::NoOutput;
        }
        ++plays;
        playing = true;
        started_ = clock_ ? clock_->now() : QDateTime();
        if (clock_)
            playTimesMs.push_back(clock_->now().toMSecsSinceEpoch());
        return PlayResult::Started;
    }
    void stop() override {
        ++stops;
        playing = false;
    }
    bool isPlaying() const override { return playing; }
    double position() const override {
        if (fixedPosition >= 0)
            return fixedPosition;
        if (!clock_ || !playing)
            return 0;
        return std::min(duration(), started_.msecsTo(clock_->now()) / 1000.0);
    }
    double duration() const override {
        auto it = files.find(openName);
        return it == files.end() ? 0.0 : it->second;
    }
    void setVolume(int v) override { vol = v; }
    int volume() const override { return vol; }
    void setMute(bool m) override { muted = m; }
    bool mute() const override { return muted; }
    void setLeadSilenceMs(int ms) override { leadMs = ms; }
    QString outputProblem() const override { return noOutput; }

private:
    const FakeClock* clock_;
    QDateTime started_;
};

// A tone output that keeps what it was asked to play; the test pulls a held
// tone's samples and fires the end of a sound.
class FakeToneOutput : public ToneOutput {
public:
    struct Played {
        std::vector<float> samples; // given whole, or pulled so far from the source
        int rate = 0;
        bool held = false; // played from a source
        int leadMs = 0;
        QString device;
    };
    std::vector<Played> played;
    int stops = 0;
    bool playing = false;
    // Set: every play finds no output, for this reason.
    QString noOutput;
    int leadMs = 0;
    QString device;
    int vol = 0;
    bool muted = false;

    bool play(std::span<const float> samples, int rate) override {
        if (!begin(rate))
            return false;
        played.back().samples.assign(samples.begin(), samples.end());
        return true;
    }
    bool playFrom(Source source, int rate) override {
        if (!begin(rate))
            return false;
        played.back().held = true;
        source_ = std::move(source);
        return true;
    }
    // Pulls up to `frames` samples from the held tone into played.back();
    // what the source answered (kEnded once it is over).
    qsizetype pull(qsizetype frames) {
        if (!source_ || !playing)
            return kEnded;
        std::vector<float> buffer(static_cast<size_t>(frames));
        const qsizetype got = source_(buffer.data(), frames);
        if (got > 0)
            played.back().samples.insert(played.back().samples.end(), buffer.begin(),
                                         buffer.begin() + got);
        return got;
    }
    void stop() override {
        ++stops;
        end();
    }
    bool isPlaying() const override { return playing; }
    void setLeadSilenceMs(int ms) override { leadMs = ms; }
    void setOutputDevice(const QString& id) override { device = id; }
    void setVolume(int v) override { vol = v; }
    int volume() const override { return vol; }
    void setMute(bool m) override { muted = m; }
    bool mute() const override { return muted; }
    QString problem() const override { return problem_; }

    // The last sample of the sound has been heard.
    void fireDrained() {
        end();
        if (onDrained)
            onDrained();
    }
    // The output failed mid-sound for `why`.
    void fireFailed(const QString& why) {
        end();
        problem_ = why;
        if (onFailed)
            onFailed();
    }

private:
    bool begin(int rate) {
        end();
        if (!noOutput.isEmpty()) {
            problem_ = noOutput;
            return false;
        }
        played.push_back({{}, rate, false, leadMs, device});
        playing = true;
        return true;
    }
    void end() {
        playing = false;
        source_ = nullptr;
    }

    Source source_;
    QString problem_;
};

// Message boxes answered from a script; the open dialog returns queued names.
class FakeDialogs : public Dialogs {
public:
    struct Shown {
        QString text;
        MsgButtons buttons;
        QString title;
    };
    std::vector<Shown> messages;
    std::vector<MsgAnswer> answers; // consumed in order; Cancel/No when exhausted
    QStringList openResults;        // consumed in order; "" (cancel) when exhausted
    std::vector<std::pair<QString, QString>> openRequests;

    MsgAnswer message(const QString& text, MsgButtons buttons, const QString& title) override {
        messages.push_back({text, buttons, title});
        if (!answers.empty()) {
            MsgAnswer a = answers.front();
            answers.erase(answers.begin());
            return a;
        }
        return buttons == MsgButtons::YesNo ? MsgAnswer::No
               : buttons == MsgButtons::Ok  ? MsgAnswer::Ok
                                            : MsgAnswer::Cancel;
    }
    QString openFile(const QString& title, const QString& filter) override {
        openRequests.emplace_back(title, filter);
        return openResults.isEmpty() ? QString() : openResults.takeFirst();
    }
    QStringList notices; // shown without waiting
    void notify(const QString& text) override { notices << text; }
};

// A speech engine with a table of voices; speaking is instantaneous and the
// test fires the started/finished notifications itself.
class FakeSpeaker : public SpeechEngine {
public:
    struct Voice {
        QString name;
        int gender;
        int language;
        bool usable = true;
    };
    bool created = true;
    std::vector<Voice> voices{{"French", 2, 1036}, {"French (f2)", 1, 1036}};
    QStringList spoken;
    int stops = 0;
    int selected = -1;
    int speed = 150;
    int minSpeed = 80, maxSpeed = 450;
    int volume = 100;
    int leadMs = 0;
    QString reason = QStringLiteral("moteur absent");

    void speak(const QString& text) override { spoken << text; }
    void stop() override { ++stops; }
    bool available() const override { return created; }
    int voiceCount() const override { return created ? static_cast<int>(voices.size()) : 0; }
    QString voiceName(int i) const override { return valid(i) ? voices[i].name : QString(); }
    int voiceGender(int i) const override { return valid(i) ? voices[i].gender : 0; }
    int voiceLanguage(int i) const override { return valid(i) ? voices[i].language : 0; }
    SpeechResult selectVoice(int i) override {
        if (!created)
            return SpeechResult::NotCreated;
        if (!valid(i) || !voices[i].usable)
            return SpeechResult::VoiceUnusable;
        selected = i;
        return SpeechResult::Ok;
    }
    SpeechResult setSpeed(int wpm) override {
        if (wpm < minSpeed || wpm > maxSpeed)
            return SpeechResult::Refused;
        speed = wpm;
        return SpeechResult::Ok;
    }
    void setVolume(int percent) override { volume = percent; }
    void setLeadSilenceMs(int ms) override { leadMs = ms; }
    QString unavailableReason() const override { return created ? QString() : reason; }

    void failed(SpeechFailure failure, const QString& why) {
        if (onError)
            onError(failure, why);
    }
    void started() {
        if (onStarted)
            onStarted();
    }
    void finished() {
        if (onFinished)
            onFinished();
    }

private:
    bool valid(int i) const { return created && i >= 0 && i < static_cast<int>(voices.size()); }
};

// A sound input fed by the test: push() puts values in its FIFO, as the
// device would between two polls.
class FakeAudioInput : public AudioInput {
public:
    bool refuse = false;
    QString why = QStringLiteral("aucun serveur de son ne répond");
    bool lost = false;
    quint64 dropped = 0;
    int starts = 0, stops = 0;
    QString device;
    int rate = 0, channels = 0;
    std::deque<qint16> fifo;
    // When each waiting value was heard; blocks pushed without a time are
    // stamped with the clock's monotonic time (0 without a clock).
    std::deque<qint64> heardAt;
    const FakeClock* clock = nullptr;

    bool start(const QString& d, int r, int c) override {
        ++starts;
        if (refuse)
            return false;
        device = d;
        rate = r;
        channels = c;
        running_ = true;
        lost = false;
        dropped = 0;
        fifo.clear();
        heardAt.clear();
        return true;
    }
    void stop() override {
        if (running_)
            ++stops;
        running_ = false;
        fifo.clear();
        heardAt.clear();
    }
    bool isRunning() const override { return running_; }
    qint64 available() const override { return static_cast<qint64>(fifo.size()); }
    qint64 read(qint16* into, qint64 count) override {
        qint64 n = 0;
        for (; n < count && !fifo.empty(); ++n) {
            if (heardAt.size() == fifo.size())
                heardAt.pop_front();
            into[n] = fifo.front();
            fifo.pop_front();
        }
        return n;
    }
    qint64 nextCapturedMs() const override {
        if (heardAt.size() == fifo.size())
            return heardAt.empty() ? 0 : heardAt.front();
        // Values put in the FIFO by hand: heard just before now.
        const auto frames = static_cast<qint64>(fifo.size()) / std::max(channels, 1);
        return (clock ? clock->mono : 0) - (rate > 0 ? frames * 1000 / rate : 0);
    }
    quint64 droppedValues() const override { return dropped; }
    bool failed() const override { return lost; }
    QString problem() const override { return why; }

    // `values` interleaved values, all `v`, the first heard at `atMs` and
    // the others after it at the running rate.
    void push(qint64 values, qint16 v, std::optional<qint64> atMs = {}) {
        const qint64 t0 = atMs ? *atMs : (clock ? clock->mono : 0);
        const int ch = std::max(channels, 1);
        for (qint64 i = 0; i < values; ++i) {
            fifo.push_back(v);
            heardAt.push_back(rate > 0 ? t0 + (i / ch) * 1000 / rate : t0);
        }
    }
    // One 60 ms block at the running format, every value at `v`.
    void pushBlock(qint16 v, std::optional<qint64> atMs = {}) {
        push(static_cast<qint64>(rate) * 60 / 1000 * channels, v, atMs);
    }

private:
    bool running_ = false;
};

class FakeSoundDevices : public SoundDevices {
public:
    QList<SoundDevice> in{{QStringLiteral("carte_usb"), QStringLiteral("Carte USB")},
                          {QStringLiteral("interne"), QStringLiteral("Audio interne")}};
    QList<SoundDevice> out{{QStringLiteral("sortie_usb"), QStringLiteral("Carte USB")},
                           {QStringLiteral("hp"), QStringLiteral("Haut-parleurs")}};
    QString defaultIn = QStringLiteral("interne");
    QString defaultOut = QStringLiteral("hp");
    std::vector<QString> used;
    QList<SoundDevice> inputs() const override { return in; }
    QList<SoundDevice> outputs() const override { return out; }
    QString defaultInput() const override { return defaultIn; }
    QString defaultOutput() const override { return defaultOut; }
    void useOutput(const QString& id) override { used.push_back(id); }
};

class FakeFreeSpace : public audio::FreeSpace {
public:
    FakeFreeSpace() = default;
    explicit FakeFreeSpace(std::optional<qint64> b) : bytes(b) {}
    std::optional<qint64> bytes;
    mutable QStringList asked;
    std::optional<qint64> availableBytes(const QString& path) const override {
        asked << path;
        return bytes;
    }
};

class FakeLauncher : public Launcher {
public:
    bool mixer = true;
    std::vector<MixerPage> mixers;
    std::vector<QString> opened;
    bool hasMixer() const override { return mixer; }
    void openMixer(MixerPage page) override { mixers.push_back(page); }
    void openFile(const QString& path) override { opened.push_back(path); }
};

class FakePriority : public ProcessPriority {
public:
    std::vector<int> set_;
    bool refuse = false;
    int inForce = 2;
    bool set(int index) override {
        set_.push_back(index);
        if (!refuse)
            inForce = index;
        return !refuse;
    }
    int current() const override { return inForce; }
};

// A serial port whose every open, close and line change is logged in order
// ("open 1", "close", "DTR 1", "RTS 0"...).
class FakeSerial : public SerialLink {
public:
    QStringList log;
    int mapSize = 32; // port numbers with a device behind them
    // The identity of the device behind a number, where a test names one;
    // the others are known by their path. Rewritten to move devices.
    std::map<int, QString> identities;
    std::set<int> present; // numbers that open
    std::set<int> held;    // numbers held by another program
    bool removed = false;  // the adapter was pulled out: line changes fail
    int number = 0;
    bool opened = false;
    bool rts = false, dtr = false;
    int cts = 0, dsr = 0, dcd = 0, ri = 0;

    bool setPortNumber(int n) override {
        if (opened)
            return false;
        number = n;
        return true;
    }
    int portNumber() const override { return number; }
    QString devicePath(int n) const override {
        return n >= 1 && n <= mapSize ? QString("/dev/fake%1").arg(n) : QString();
    }
    QString deviceIdentity(int n) const override {
        const auto named = identities.find(n);
        return named != identities.end() && n >= 1 && n <= mapSize ? named->second : devicePath(n);
    }
    int portNumberOf(const QString& identity) const override {
        for (int n = 1; n <= mapSize; ++n) {
            if (!identity.isEmpty() && deviceIdentity(n) == identity)
                return n;
        }
        return 0;
    }
    bool isOpen() const override { return opened; }
    SerialResult open() override {
        log << QString("open %1").arg(number);
        if (opened || held.count(number))
            return SerialResult::AlreadyOpen;
        if (!present.count(number))
            return SerialResult::CannotOpen;
        opened = true;
        return SerialResult::Ok;
    }
    void close() override {
        log << "close";
        opened = false;
        rts = dtr = false;
    }
    SerialResult setDTR(bool on) override { return line("DTR", dtr, on); }
    SerialResult setRTS(bool on) override { return line("RTS", rts, on); }
    int CTS() override { return opened ? cts : 0; }
    int DSR() override { return opened ? dsr : 0; }
    int DCD() override { return opened ? dcd : 0; }
    int RI() override { return opened ? ri : 0; }

private:
    SerialResult line(const char* name, bool& state, bool on) {
        if (!opened || removed) {
            log << QString("%1 failed").arg(name);
            opened = false;
            return SerialResult::StateCannotBeSet;
        }
        log << QString("%1 %2").arg(name).arg(on ? 1 : 0);
        state = on;
        return SerialResult::Ok;
    }
};

// The beacon cycle as the radio link sees it: a flag, and counts of stops.
// `onStop` stands for what a stop does besides (the beacon releases the
// sending it stops).
class FakeCycleControl : public CycleControl {
public:
    bool running = false;
    int stops = 0, fileStops = 0;
    std::function<void()> onStop;
    bool cycleRunning() const override { return running; }
    void stopCycle() override {
        ++stops;
        running = false;
        if (onStop)
            onStop();
    }
    void stopFileCycle() override { ++fileStops; }
};

// A transmitter that logs each keying and release in order ("key", "release",
// "key speech", "release speech"), with its shared `log` for the test to
// interleave other steps in.
class FakeTransmitter : public Transmitter {
public:
    QStringList log;
    bool refuseSending = false; // keyForSending refused (a link being recovered)
    bool refuseSpeech = false;  // keyForSpeech asks to skip the rest
    int lead = 0;

    bool keyForSending() override {
        log << (refuseSending ? "key refused" : "key");
        return !refuseSending;
    }
    void releaseAfterSending() override { log << "release"; }
    bool keyForSpeech() override {
        log << (refuseSpeech ? "key speech refused" : "key speech");
        return !refuseSpeech;
    }
    bool releaseAfterSpeech() override {
        log << "release speech";
        return true;
    }
    int leadMs() const override { return lead; }
};

// The recorder window as the beacon and the radio link ask for it: counts
// of each request, each tick or untick of "Enregistrer ici" in order, and
// the box as it stands.
class FakeRecorderWindow : public RecorderWindow {
public:
    int shows = 0, listens = 0;
    std::vector<bool> recordTicks;
    bool recordChecked = false;
    void show() override { ++shows; }
    void ECOUTE() override { ++listens; }
    void setChkEnr(bool on) override {
        recordTicks.push_back(on);
        recordChecked = on;
    }
};

} // namespace ondrix::test
