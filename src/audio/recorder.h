#pragma once

#include "audio/audioinput.h"
#include "audio/capturechain.h"
#include "audio/freespace.h"
#include "audio/metertaps.h"
#include "audio/recordingfile.h"
#include "audio/recordingslist.h"
#include "audio/squelch.h"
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

#include <QString>

#include <memory>
#include <optional>

namespace ondrix {

namespace audio {
// The main window's "Enregistrer le son pendant les intervalles" (chkRec),
// ticked or unticked by the recorder's closing question with its own
// reaction.
class RecordBetweenSendings {
public:
    virtual ~RecordBetweenSendings() = default;
    virtual void setRecordBetweenSendings(bool on) = 0;
};
} // namespace audio

// The listening and recording side, made of its parts: the capture chain run
// on every 60 ms block, the squelch that opens and closes recordings, the
// file being written, the recordings' list and the meter's taps. This façade
// holds the panel (loading, listening, the devices, "Enregistrer ici") and
// hands each event to the part it concerns. The main window opens it as its
// recorder window; the carrier-detect monitor ticks its "Enregistrer ici".
class Recorder : public RecorderWindow,
                 private audio::ProcessedBlockSink,
                 private audio::SquelchTarget,
                 private audio::RecordingFileHost {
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
    // The station's side, handed over by whoever builds the recorder; each
    // must outlive it, and any may be missing.
    struct Links {
        // Whether the station is on the air: what is heard then is its own
        // signal, neither recorded nor opening the squelch.
        const audio::OnAirSource* onAir = nullptr;
        // The main window's chkRec, for the closing question.
        audio::RecordBetweenSendings* recordBetweenSendings = nullptr;
        // Each block as heard (the DTMF decoder).
        audio::HeardBlockListener* decoder = nullptr;
    };

    Recorder(State state, Params& params, Services services);
    ~Recorder() override;

    void link(Links links);
    void declareSettings(SettingsRegistry& registry);
    void setAppDir(const QString& dir);
    // Notes whether the station is on the air now; called after every step.
    void noteOnAir() { capture_.noteOnAir(); }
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

    // The parts.
    audio::CaptureChain& capture() { return capture_; }
    audio::Squelch& squelch() { return squelch_; }
    audio::RecordingFile& file() { return file_; }
    audio::RecordingsList& recordings() { return recordings_; }
    audio::MeterTaps& meter() { return meter_; }
    const audio::CaptureChain& capture() const { return capture_; }
    const audio::RecordingFile& file() const { return file_; }

private:
    RecorderState& recorder_;
    OptionsState& options_;
    const SoundDevicesState& devices_;
    const ShellState& shell_;
    Params& params_;
    Services s_;
    Links links_;

    // Declared in this order so the file is closed before the input stops.
    audio::CaptureChain capture_;
    audio::Squelch squelch_;
    audio::RecordingFile file_;
    audio::RecordingsList recordings_;
    audio::MeterTaps meter_;

    bool showPending_ = false;
    bool decoding_ = false;
    bool inputProblemSaid_ = false;
    // The device captured (PeripheriqueEntree), by id; empty: the default.
    QString captureId_;
    // The device chosen on the panel's own list for its next listening.
    std::optional<QString> panelDevice_;
    // A chosen input absent: listening waits for it (said once).
    bool inputAbsentSaid_ = false;
    // The carrier-detect reading last acted on.
    std::optional<bool> lastCarrier_;

    void load();
    void startListening();
    void stopListening();
    void stopCapture();
    bool startCapture();
    bool captureWanted() const;
    void inputLost();
    QString wantedDevice() const;
    // "Enregistrer ici" ticked or unticked, by the operator (`byOperator`)
    // or by the station itself (squelch, carrier detect, a failure).
    void recordBox(bool checked, bool byOperator = false);

    // The chain's blocks: the spectrum, the squelch, the file.
    void processedBlock(const audio::ProcessedBlock& block) override;
    // The squelch's recording.
    bool recordingMayStart() const override;
    bool openRecording() override;
    void closeRecording() override;
    // The file's box.
    void recordingRefused() override;
    void recordingFailed() override;
    void fileClosed(bool split) override;
};

} // namespace ondrix
