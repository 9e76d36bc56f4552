#pragma once

#include "beacon/beaconcycle.h"
#include "beacon/beaconoptions.h"
#include "beacon/fileplayer.h"
#include "beacon/filesending.h"
#include "beacon/sendinglinks.h"
#include "beacon/speechsending.h"
#include "core/clock.h"
#include "core/cyclecontrol.h"
#include "core/dialogs.h"
#include "core/events.h"
#include "core/params.h"
#include "core/services.h"
#include "core/settingsregistry.h"
#include "message/speechengine.h"
#include "state/cycle.h"
#include "state/filemessage.h"
#include "state/options.h"
#include "state/radiolink.h"
#include "state/shell.h"
#include "state/speech.h"

#include <functional>
#include <utility>

namespace ondrix {

// The beacon: the cycle (BeaconCycle), the message file's sendings
// (FileSending), the spoken ones (SpeechSending) and the options
// (BeaconOptions), wired to one another. Its functions hand each request to
// the part that answers it.
class Beacon : public CycleControl {
public:
    struct Services {
        FilePlayer& player;
        Dialogs& dialogs;
        SpeechEngine& speaker;
        const Clock& clock;
        RecorderWindow& recorder;
        ProcessPriority& priority;
        const EventBus& events;
    };
    // The states it acts on, and the radio link's, which it reads.
    struct State {
        CycleState& cycle;
        FileMessageState& file;
        SpeechState& speech;
        OptionsState& options;
        ShellState& shell;
        const RadioLinkState& radio;
    };

    Beacon(State state, Params& params, Services services);
    Beacon(const Beacon&) = delete;
    Beacon& operator=(const Beacon&) = delete;

    BeaconCycle& cycle() { return cycle_; }
    FileSending& fileSending() { return file_; }
    SpeechSending& speechSending() { return speech_; }
    BeaconOptions& options() { return options_; }

    // Operator events.
    void BTPlay_Click() { cycle_.BTPlay_Click(); }
    void TabS11_Click() { cycle_.TabS11_Click(); }
    void TabS12_Click() { cycle_.TabS12_Click(); }
    void CMDOuvrir_Click() { file_.CMDOuvrir_Click(); }
    void ComboFichierRecent_Change(int index) { file_.ComboFichierRecent_Change(index); }
    void SliderLireTemps_Change(int value) { cycle_.SliderLireTemps_Change(value); }
    void SliderLireTemps_MouseMove() { cycle_.SliderLireTemps_MouseMove(); }
    void SliderVolWMP_Change(int value) { file_.SliderVolWMP_Change(value); }
    void CHKMute_Click(bool checked) { file_.CHKMute_Click(checked); }
    void TxtInterval_Change(const QString& text) { cycle_.TxtInterval_Change(text); }
    void TxtInterval_KeyDown(int keyCode) { cycle_.TxtInterval_KeyDown(keyCode); }
    void TxtTpsMax_Change(const QString& text) { options_.TxtTpsMax_Change(text); }
    void chkRec_Click(bool checked) { options_.chkRec_Click(checked); }
    void ComboPriorite_Change(int index) { options_.ComboPriorite_Change(index); }

    // Timers and player notifications.
    void fileCountdownTick() { cycle_.fileCountdownTick(); }
    void speechCountdownTick() { cycle_.speechCountdownTick(); }
    void playerDurationKnown() { cycle_.playerDurationKnown(); }
    void playerFinished() { file_.playerFinished(); }
    void speechStarted() { speech_.speechStarted(); }
    void speechFinished() { speech_.speechFinished(); }
    void speechFailed(SpeechFailure failure, const QString& reason) {
        speech_.speechFailed(failure, reason);
    }
    void playerOutputFailed() { file_.playerOutputFailed(); }
    void speechDurationTick() { speech_.speechDurationTick(); }
    void SliderVoixSpeed_Change(int value) { speech_.SliderVoixSpeed_Change(value); }
    void SliderVolVoix_Change(int value) { speech_.SliderVolVoix_Change(value); }
    // The engine is given the speed the slider shows (it starts at its own).
    void applySpeechSpeed() { speech_.applySpeechSpeed(); }
    // The message frame the mode and the speech failure mark call for.
    void showMessageFrame() { cycle_.showMessageFrame(); }

    // Keys the transmitter around sendings; none until set.
    void setTransmitter(Transmitter* t) {
        file_.setTransmitter(t);
        speech_.setTransmitter(t);
    }
    // Told when the operator stops a running cycle, before it is stopped (the
    // time windows uncheck those open, so the stop sticks); none until set.
    void setOperatorStopListener(OperatorStopListener* listener) {
        cycle_.setOperatorStopListener(listener);
    }
    // The name of the output chosen for the station's sound when it is
    // absent, else empty: a sending is then skipped, nothing keyed.
    void setOutputPresence(const OutputPresence* presence) { output_.setPresence(presence); }

    // Entry points other features call.
    void BoutonPLAY() { file_.BoutonPLAY(); }
    void BoutonPLAYSynth() { speech_.BoutonPLAYSynth(); }
    void CMDPLAY() { file_.CMDPLAY(); }
    void CMDSTOP() { file_.CMDSTOP(); }
    void CMDPLAYSynth() { speech_.CMDPLAYSynth(); }
    void CMDSTOPSynth() { speech_.CMDSTOPSynth(); }
    void RelireFichier() { file_.RelireFichier(); }
    void InfosFichier() { file_.InfosFichier(); }
    qint64 msToNextTick() const { return cycle_.msToNextTick(); }

    void applyInterval() { cycle_.applyInterval(); }
    void applySliderMax(int max) { cycle_.applySliderMax(max); }
    void resetShapeCache();

    // The beacon's keys of the settings file, how they are applied at
    // start-up and copied back before a write.
    void declareSettings(SettingsRegistry& registry);

    // What the start/stop button does when pressed.
    bool showsStop() const { return cycle_.showsStop(); }
    bool startable() const { return cycle_.startable(); }

    // CycleControl: the radio link's time-out and keying troubles stop the
    // cycle of the mode shown; TEST stops the file's.
    bool cycleRunning() const override { return showsStop(); }
    void stopCycle() override;
    void stopFileCycle() override { CMDSTOP(); }
    // Hands a text to the speech engine, and says so.
    void say(const QString& text) { speech_.say(text); }

    static QString remainingText(double seconds) { return BeaconCycle::remainingText(seconds); }

    static const QString& kMsgModeCOM;
    static const QString& kMsgFichierInvalide;
    static const QString& kMsgEnvoiSaute;
    static const QString& kMsgSortieIndisponible;
    static const QString& kMsgErreurSynthese;
    static const QString& kMsgSyntheseIndisponible;
    static const QString& kPromptTexte;
    static const QString& kOpenFilter;

private:
    // Kept for the settings' appliers.
    State state_;
    Params& params_;
    OutputTroubles output_;
    BeaconCycle cycle_;
    FileSending file_;
    SpeechSending speech_;
    BeaconOptions options_;
};

} // namespace ondrix
