#pragma once

#include "beacon/fileplayer.h"
#include "beacon/sendinglinks.h"
#include "core/clock.h"
#include "core/events.h"
#include "core/params.h"
#include "core/services.h"
#include "state/cycle.h"
#include "state/filemessage.h"
#include "state/options.h"
#include "state/speech.h"

namespace ondrix {

// What the cycle asks of the part that sends its message in one mode (the
// message file, or speech).
class CycleSending {
public:
    virtual ~CycleSending() = default;
    // The start/stop button pressed in this mode.
    virtual void startOrStop() = 0;
    // The period is over: the next sending, or its skip.
    virtual void sendAtPeriodEnd() = 0;
    // A cycle starts: the troubles of the last one are forgotten.
    virtual void cycleStarted() = 0;
};

// Told when the operator stops a running cycle, before it is stopped (the
// time windows uncheck those open, so the stop sticks).
class OperatorStopListener {
public:
    virtual ~OperatorStopListener() = default;
    virtual void operatorStopped() = 0;
};

// The beacon cycle: the start/stop button, the message mode and its frames,
// the countdowns on the monotonic clock (a grid of ticks from the start of
// each period), the period, its slider, bar and texts, and the tick field.
class BeaconCycle : public RunningCycle {
public:
    struct Services {
        // Read for the period display: the file's position and length.
        const FilePlayer& player;
        const Clock& clock;
        RecorderWindow& recorder;
        const EventBus& events;
    };
    struct State {
        CycleState& cycle;
        // The mode's tabs enable the volume slider of the mode chosen, and
        // the speech frame gives way to the problem frame after a failure.
        FileMessageState& file;
        SpeechState& speech;
        const OptionsState& options;
    };

    BeaconCycle(State state, Params& params, Services services);

    // The parts sending the message in each mode; none until set.
    void setSendings(CycleSending* file, CycleSending* speech) {
        fileSending_ = file;
        speechSending_ = speech;
    }
    void setOperatorStopListener(OperatorStopListener* listener) { operatorStop_ = listener; }

    // The start/stop button.
    void BTPlay_Click();
    // The message mode's tabs (only while idle).
    void TabS11_Click();
    void TabS12_Click();
    // The message frame the mode and the speech failure mark call for.
    void showMessageFrame();

    void fileCountdownTick();
    void speechCountdownTick();
    // Milliseconds from now to the next countdown tick of the running mode:
    // ticks stay on the period's own grid, whatever delayed the last one.
    qint64 msToNextTick() const;

    void SliderLireTemps_Change(int value);
    void SliderLireTemps_MouseMove();
    // The file's length became known (possibly late): the bar is redrawn.
    void playerDurationKnown();
    // The longest period the slider offers (never below its shortest).
    void applySliderMax(int max);

    void TxtInterval_Change(const QString& text);
    void TxtInterval_KeyDown(int keyCode);
    // Both countdown timers tick at the interval TxtInterval shows (its Enter
    // key, and the settings); a text that is no number changes nothing.
    void applyInterval();

    // What the start/stop button does when pressed.
    bool showsStop() const { return cycle_.running || cycle_.speaking; }
    bool startable() const { return !showsStop() && !cycle_.startBlocked; }

    // RunningCycle
    void setRunning(bool on) override;
    void fitPeriodToFile(double seconds) override;

    static QString remainingText(double seconds);

private:
    void countdownTick(bool fileMode);
    void endOfPeriod(bool fileMode);
    void applySliderMin(int min);
    void setPeriodValue(int value);
    int shapeWidthFor(double seconds) const;
    // Ticks from the start of a period to the tick that fills the bar.
    int ticksToFullBar(int intervalMs) const;
    CycleSending* sendingOf(MessageMode mode) const {
        return mode == MessageMode::File ? fileSending_ : speechSending_;
    }

    CycleState& cycle_;
    FileMessageState& file_;
    SpeechState& speech_;
    const OptionsState& options_;
    Params& params_;
    Services s_;
    CycleSending* fileSending_ = nullptr;
    CycleSending* speechSending_ = nullptr;
    OperatorStopListener* operatorStop_ = nullptr;
    // The countdown is read from the monotonic clock, counted from the start
    // of the current period, so a busy event loop never stretches a period.
    qint64 periodStartMs_ = 0;
    // The tick of the period last shown.
    qint64 shownTicks_ = 0;
};

} // namespace ondrix
