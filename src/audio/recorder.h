#pragma once

#include "audio/audioinput.h"
#include "audio/freespace.h"
#include "audio/numerics.h"
#include "audio/retention.h"
#include "audio/spectrum.h"
#include "audio/wavwriter.h"
#include "core/clock.h"
#include "core/dialogs.h"
#include "core/events.h"
#include "core/params.h"
#include "core/services.h"
#include "core/settingsregistry.h"
#include "core/stream.h"
#include "state/options.h"
#include "state/radiolink.h"
#include "state/recorder.h"
#include "state/shell.h"

#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace ondrix {

// What a file-name template resolves to (NomFichierSuivant).
struct RecordingName {
    // The template ending in ".wav" (ModeleNom).
    QString model;
    // The file to record to; empty when none could be formed.
    QString name;
    // Position (0-based) and length of the run of "#"; length 0: a fixed name.
    int fieldPos = 0;
    int fieldLen = 0;
    int number = 0;
    // Every number of the field is taken.
    bool exhausted = false;
    bool numbered() const { return fieldLen > 0; }
};

// The listening and recording side: the capture chain run on every 60 ms
// block, the level meter, the squelch that opens and closes recordings, the
// WAV files and their clean-up. The main window opens it as its recorder
// window; the carrier-detect monitor ticks its "Enregistrer ici".
class Recorder : public RecorderWindow {
public:
    struct Services {
        AudioInput& input;
        Launcher& launcher;
        Dialogs& dialogs;
        const Clock& clock;
        const EventBus& events;
        AudioStreams& streams;
        // Free space on the recordings' disk; none: the system's figure.
        const audio::FreeSpace* freeSpace = nullptr;
    };
    struct State {
        RecorderState& recorder;
        OptionsState& options;
        const RadioLinkState& radio;
        // The devices of the "Audio" page: the capture follows the input
        // chosen there (ComboAudioIN), by id.
        const SoundDevicesState& devices;
        // Shown while the settings are applied: listening waits for the
        // devices to be known.
        const ShellState& shell;
    };

    Recorder(State state, Params& params, Services services);
    ~Recorder() override;

    void declareSettings(SettingsRegistry& registry);
    void setAppDir(const QString& dir);
    // Whether the station is on the air (keyed, or a message sounding): what
    // is heard then is its own signal, neither recorded nor opening the
    // squelch. Read after every step of the station (noteOnAir), so each
    // block is judged by when it was heard, not by when it is read.
    std::function<bool()> sending;
    // Notes whether the station is on the air now; called after every step.
    void noteOnAir();
    // Unticks or ticks the main window's "Enregistrer le son pendant les
    // intervalles" (chkRec), with its own reaction.
    std::function<void(bool)> setChkRec;
    // Each block as it came from the input, before the recorder's filter
    // and gain; `heard`: taken off the air (not the station's own signal).
    std::function<void(std::span<const std::int16_t>, int channels, int rate, bool heard)>
        blockHook;
    // The capture is also wanted by the DTMF decoder: it runs while the
    // panel listens or while this is on, the panel closed or not.
    void setDecoding(bool on);

    // The main window's calls (RecorderWindow).
    void show() override;
    void ECOUTE() override;
    // The carrier-detect monitor's reading, every poll: acted on only when it
    // changes, and only while listening.
    void setChkEnr(bool on) override;
    // No meter is shown (no window): the poll follows the blocks, every
    // 60 ms, rather than every 20 ms for the meter's smooth movement.
    void setMeterShown(bool shown);
    // Start-up is over: the devices are known, a recorder asked for while
    // the settings were applied loads now.
    void startUpDone();
    // The panel is unloaded, listening stopped, the recording closed.
    void unload();
    // The system's device lists changed, or the input chosen on the "Audio"
    // page: an input waited for is taken up when it is there.
    void devicesChanged();
    void inputChosen();
    // Shows the panel hidden by "Non" to the closing question, stopping
    // nothing.
    void showPanel();

    // Operator events.
    void SliderSquelch_Change(int value);
    void RecorderDevice_Change(int index);
    void RecorderRate_Change(int index);
    void ChkStereo_Click(bool checked);
    void ChkFiltre_Click(bool checked);
    void ChkSpectre_Click(bool checked);
    void ChkEnr_Click(bool checked);
    void SliderGain_Change(int value);
    void SliderKO_Change(int value);
    void txtNomFichier_Change(const QString& text);
    void RecorderMixer_Click();
    void File1_DblClick(int index);
    // The operator selects a row of the list (-1: none).
    void File1_Click(int index);
    void File1_KeyDown(int keyCode);
    void File1_MouseMove();
    void CMDSuppr_Click();
    void RecorderMeter_Click();
    void RecorderClose_Click();

    // Timers.
    void pollTick();
    void squelchTick();
    void purgeTick();
    void inputRetryTick();

    // The procedures, public for the tests.
    bool DemarrerCapture(bool stereo, int rate);
    void ArreterCapture();
    bool TraiterTampons();
    void ENREGISTRE();
    RecordingName NomFichierSuivant(const QString& nameTemplate) const;
    // A template's model and numbering field, without looking for a name.
    static RecordingName templateOf(const QString& nameTemplate);
    void PurgerPetitsFichiers();
    static QString FormatHMS(qint64 seconds);
    // Why a template cannot be used, empty when it can: a file name in the
    // application directory only.
    static bool validTemplate(const QString& nameTemplate);
    // The files a template names, whatever their number (captured) and
    // case.
    static QRegularExpression filesOf(const RecordingName& r);
    // "-12,34": "#00.00" with a decimal comma.
    static QString levelText(double db);

    // The latest block's level (NiveauDB) and the chain's settings.
    double NiveauDB() const { return level_; }
    double GainPre() const { return recorder_.gain.value / 20.0; }
    qint64 OctetsEcrits() const { return writer_.dataBytes(); }
    bool EnregistrementEnCours() const { return recorder_.recording; }
    const audio::WavWriter& writer() const { return writer_; }
    // Samples lost because the FIFO before the chain was full.
    quint64 overruns() const { return lastDropped_; }
    // Whether a block heard from `firstMs` for `lengthMs` holds the station's
    // own sending: it overlaps a time on the air, or the guard after it.
    bool ownSending(qint64 firstMs, qint64 lengthMs) const;
    // The application's message files (Param0 to Param7), absolute.
    QStringList messageFiles() const;

private:
    RecorderState& recorder_;
    OptionsState& options_;
    const RadioLinkState& radio_;
    const SoundDevicesState& devices_;
    const ShellState& shell_;
    Params& params_;
    Services s_;
    QString appDir_;
    // Recordings never fill the disk: the oldest go past the limits, and
    // none is written with too little room left.
    audio::SystemFreeSpace systemFreeSpace_;
    audio::RecordingRetention retention_;
    audio::SpaceGuard spaceGuard_;

    bool showPending_ = false;

    // The capture.
    audio::WavFormat format_;
    audio::HighPassFilter filter_;
    std::vector<std::int16_t> block_;
    quint64 lastDropped_ = 0;
    bool decoding_ = false;
    // The spectrum of the latest samples; the lines handed to the views
    // are kept, so a tick allocates nothing.
    audio::SpectrumAnalyser spectrum_;
    SpectrumLine spectrumLine_;
    WaterfallLine waterfallLine_;
    bool inputProblemSaid_ = false;
    // The device captured (PeripheriqueEntree), by id; empty: the default.
    QString captureId_;
    // The device chosen on the panel's own list for its next listening.
    std::optional<QString> panelDevice_;
    // A chosen input absent: listening waits for it (said once).
    bool inputAbsentSaid_ = false;
    // Times on the air, oldest first: [start, end), an open one last.
    struct OnAir {
        qint64 startMs;
        std::optional<qint64> endMs;
    };
    std::vector<OnAir> onAir_;

    // Levels and the meter.
    double level_ = audio::kSilenceDb;
    bool levelClipped_ = false;
    double currentLevel_ = -90.3;
    double previousLevel_ = -90.3;
    double fraction_ = 0.0;
    double step_ = 20.0 / 60.0;
    qint64 blockCounter_ = 0;

    // The recording.
    audio::WavWriter writer_;
    RecordingName name_;
    qint64 startMs_ = 0;      // DebutEnregistrement, monotonic
    qint64 maxFileS_ = 600;   // DureeMaxFichier
    bool splitArmed_ = false; // a boundary may split again
    qint64 shownSecond_ = -1;
    // The squelch: it opened the recording running now; a block since its
    // last check reached the threshold; the latest block was heard off the air.
    bool openedBySquelch_ = false;
    bool heardSinceCheck_ = false;
    bool lastBlockHeard_ = false;
    // A template refused or a file that could not be written: the squelch
    // does not open again until the template changes or this time passes.
    bool templateRefused_ = false;
    qint64 writeTroubleUntilMs_ = 0;
    bool writeTroubleSaid_ = false;
    // The operator's own tick of "Enregistrer ici" is being acted on: a
    // failure to start is said whatever was said before.
    bool operatorStart_ = false;
    // ... and his recording has not written its first block yet: a failure
    // there is his to hear too.
    bool operatorFirstBlock_ = false;
    // The row the operator selected, by name: it stays selected while the
    // list grows, and is what "Suppr." deletes.
    QString chosenFile_;
    // The carrier-detect reading last acted on.
    std::optional<bool> lastCarrier_;

    void load();
    void startListening();
    void stopListening();
    void stopCapture();
    bool captureWanted() const;
    void inputLost();
    void processBlock(std::span<std::int16_t> block, qint64 heardAtMs);
    void pushSpectrum(bool withWaterfall);
    void appendBlock(std::span<const std::int16_t> block);
    void split();
    void stopRecording();
    void refuse(const QString& text);
    void writeTrouble(const QString& text);
    void refreshFiles();
    void selectLastFile();
    QString pathOf(const QString& name) const;
    int thresholdDb() const { return recorder_.squelch.value; }
    void AfficherEtat(bool recording);
    QString wantedDevice() const;
    bool squelchMayOpen() const;
    void openBySquelch();
    // "Enregistrer ici" ticked or unticked by the station itself (squelch,
    // carrier detect, a failure), not by the operator.
    void recordBox(bool checked);
    // Seconds of audio in the file being written.
    qint64 fileSeconds() const;
    void deleteFile(const QString& name);
    // Deletes the oldest recordings of the template past [Station]
    // EnregMaxMo and EnregMaxJours.
    void retentionPass();
    // After a block written: the periodic sync, and the room left.
    void afterWrite();
};

} // namespace ondrix
