#include "beacon/beaconcycle.h"

#include "beacon/periodbar.h"
#include "core/vbtext.h"

#include <algorithm>
#include <cmath>

namespace ondrix {

namespace {
constexpr int kKeyEnter = 13;
// A tick interval of 0 would spin the event loop without ever counting the
// period down, so the shortest tick applied is 10 ms.
constexpr int kMinInterval = 10;
constexpr int kMaxInterval = 65535;
} // namespace

BeaconCycle::BeaconCycle(State state, Params& params, Services services)
    : cycle_(state.cycle), file_(state.file), speech_(state.speech), options_(state.options),
      params_(params), s_(services) {}

QString BeaconCycle::remainingText(double seconds) {
    // Rounded once, so 59.6 s reads 1:00 rather than 0:60.
    return minSec(roundEven(std::max(0.0, seconds)));
}

int BeaconCycle::shapeWidthFor(double seconds) const {
    const long long k = intDiv(kPeriodBarUnits, cycle_.periodSlider.value);
    return static_cast<int>(
        std::clamp<long long>(roundEven(seconds * static_cast<double>(k)), 0, kPeriodBarUnits));
}

// ---------------------------------------------------------------- start/stop

void BeaconCycle::BTPlay_Click() {
    if (startable()) {
        if (options_.recorderOpen)
            s_.recorder.ECOUTE();
        else if (options_.recordBetweenSendings)
            s_.recorder.show();
    } else if (showsStop()) {
        if (operatorStop_)
            operatorStop_->operatorStopped();
    }
    if (CycleSending* sending = sendingOf(cycle_.mode))
        sending->startOrStop();
}

void BeaconCycle::setRunning(bool on) {
    if (cycle_.running == on)
        return;
    cycle_.running = on;
    if (on) {
        for (CycleSending* sending : {fileSending_, speechSending_})
            if (sending)
                sending->cycleStarted();
        periodStartMs_ = s_.clock.monotonicMs();
        shownTicks_ = 0;
        s_.events.publish(EventKind::CycleStarted, QStringLiteral("Cycle démarré : ") +
                                                       (cycle_.mode == MessageMode::File
                                                            ? QStringLiteral("fichier")
                                                            : QStringLiteral("synthèse vocale")) +
                                                       QStringLiteral(", période ") +
                                                       QString::number(cycle_.periodSlider.value) +
                                                       QStringLiteral(" s"));
    } else {
        s_.events.publish(EventKind::CycleStopped, QStringLiteral("Cycle arrêté"));
    }
}

// ---------------------------------------------------------------- tabs

void BeaconCycle::TabS11_Click() {
    // Switching the message mode under a running cycle would leave that cycle
    // with no stop button: the mode is changed only while idle.
    if (cycle_.mode == MessageMode::File || showsStop())
        return;
    cycle_.mode = MessageMode::File;
    cycle_.speechFrameVisible = false;
    cycle_.speechProblemFrameVisible = false;
    cycle_.fileFrameVisible = true;
    params_.set(Params::kMode, QStringLiteral("1"));
    file_.volumeSlider.enabled = true;
    speech_.volumeSlider.enabled = false;
}

void BeaconCycle::TabS12_Click() {
    if (cycle_.mode == MessageMode::Speech || showsStop())
        return;
    cycle_.mode = MessageMode::Speech;
    if (!speech_.engineFailed) {
        cycle_.speechFrameVisible = true;
        cycle_.speechProblemFrameVisible = false;
        cycle_.fileFrameVisible = false;
        params_.set(Params::kMode, QStringLiteral("2"));
        file_.volumeSlider.enabled = false;
        speech_.volumeSlider.enabled = true;
    } else {
        cycle_.speechFrameVisible = false;
        cycle_.fileFrameVisible = false;
        cycle_.speechProblemFrameVisible = true;
    }
}

void BeaconCycle::showMessageFrame() {
    const bool file = cycle_.mode == MessageMode::File;
    cycle_.fileFrameVisible = file;
    cycle_.speechFrameVisible = !file && !speech_.engineFailed;
    cycle_.speechProblemFrameVisible = !file && speech_.engineFailed;
}

// ---------------------------------------------------------------- countdown

void BeaconCycle::fileCountdownTick() {
    countdownTick(true);
}
void BeaconCycle::speechCountdownTick() {
    countdownTick(false);
}

int BeaconCycle::ticksToFullBar(int intervalMs) const {
    // The bar fills by one tick's seconds at each tick, and snaps to full
    // when the next step would pass the end or less than 0.1 s is left.
    const double step = intervalMs / 1000.0;
    const double period = cycle_.periodBar.max;
    const auto byEnd = static_cast<long long>(std::ceil(period / step - 1e-9));
    const auto bySnap = static_cast<long long>(std::floor((period - 0.1) / step)) + 2;
    return static_cast<int>(std::clamp<long long>(std::min(byEnd, bySnap), 1, 1 << 30));
}

qint64 BeaconCycle::msToNextTick() const {
    const int interval = cycle_.fileCountdown.enabled ? cycle_.fileCountdown.interval
                                                      : cycle_.speechCountdown.interval;
    const qint64 elapsed = s_.clock.monotonicMs() - periodStartMs_;
    if (elapsed < 0)
        return interval;
    const qint64 next = (elapsed / interval + 1) * interval;
    return std::max<qint64>(1, next - elapsed);
}

void BeaconCycle::countdownTick(bool fileMode) {
    auto& pb = cycle_.periodBar;
    const int interval = fileMode ? cycle_.fileCountdown.interval : cycle_.speechCountdown.interval;
    const int full = ticksToFullBar(interval);
    const qint64 now = s_.clock.monotonicMs();
    // Ticks since the period began, read from the clock: a late tick counts
    // for every tick it stands for.
    const qint64 ticks = std::max<qint64>(0, (now - periodStartMs_ + interval / 2) / interval);
    // The period is over at the first tick after the bar is full: one tick
    // after it filled, or at once when a shorter period filled it.
    if (ticks > full || (ticks > shownTicks_ && pb.value >= pb.max)) {
        // The next period keeps its place on the grid, unless the loop was
        // held up for a whole period: then it starts now, and nothing is sent
        // twice.
        const qint64 length = static_cast<qint64>(full + 1) * interval;
        periodStartMs_ += std::min<qint64>(ticks, full + 1) * interval;
        if (now - periodStartMs_ >= length)
            periodStartMs_ = now;
        shownTicks_ = 0;
        endOfPeriod(fileMode);
        return;
    }
    shownTicks_ = ticks;
    const double shown = static_cast<double>(ticks) * interval / 1000.0;
    // The bar snaps to full without a new text, unless the tick lands on the
    // end exactly.
    if (ticks == full && std::abs(shown - pb.max) > 1e-6) {
        pb.value = pb.max;
        return;
    }
    pb.value = static_cast<float>(std::min<double>(shown, pb.max));

    const int period = cycle_.periodSlider.value;
    const long long k = intDiv(kPeriodBarUnits, period);
    const long long width = roundEven((static_cast<double>(period) - pb.value) * k);
    cycle_.barCover.width = static_cast<int>(std::clamp<long long>(width, 0, kPeriodBarUnits));
    cycle_.barCover.left = kPeriodBarUnits - cycle_.barCover.width;

    cycle_.filePositionLabel =
        fileMode ? minSec(roundEven(s_.player.position())) : QStringLiteral("0:00");
    cycle_.timeLeftLabel = remainingText(static_cast<double>(pb.max) - pb.value);
}

void BeaconCycle::endOfPeriod(bool fileMode) {
    if (CycleSending* sending = fileMode ? fileSending_ : speechSending_)
        sending->sendAtPeriodEnd();
    cycle_.periodBar.value = 0.0f;
    uncoverPeriodBar(cycle_);
}

// ---------------------------------------------------------------- period

void BeaconCycle::SliderLireTemps_Change(int value) {
    auto& sl = cycle_.periodSlider;
    sl.value = std::clamp(value, sl.min, sl.max);
    auto& pb = cycle_.periodBar;
    pb.max = static_cast<float>(sl.value);
    // A period shortened below the time already elapsed ends the current
    // period: the next tick sends the message again.
    if (pb.value > pb.max)
        pb.value = pb.max;
    cycle_.barMessage.width = shapeWidthFor(s_.player.duration());
    if (!cycle_.fileCountdown.enabled)
        pb.value = pb.max;
    cycle_.periodLabel = QString::number(sl.value) + QStringLiteral(" sec.");
    cycle_.timeLeftLabel = remainingText(static_cast<double>(pb.max) - pb.value);
    params_.set(Params::kPeriod, QString::number(sl.value));
}

void BeaconCycle::SliderLireTemps_MouseMove() {
    cycle_.periodSlider.toolTip = QStringLiteral("Max : ") +
                                  QString::number(cycle_.periodSlider.max / 60) +
                                  QStringLiteral(" min.");
}

void BeaconCycle::setPeriodValue(int value) {
    if (value != cycle_.periodSlider.value)
        SliderLireTemps_Change(value);
}

void BeaconCycle::applySliderMax(int max) {
    auto& sl = cycle_.periodSlider;
    sl.max = std::max(max, sl.min);
    if (sl.value > sl.max)
        SliderLireTemps_Change(sl.max);
}

void BeaconCycle::applySliderMin(int min) {
    auto& sl = cycle_.periodSlider;
    sl.min = std::max(1, min);
    // A message longer than the longest period would leave no valid period:
    // the longest period grows to fit it.
    if (sl.max < sl.min)
        sl.max = sl.min;
    if (sl.value < sl.min)
        SliderLireTemps_Change(sl.min);
}

void BeaconCycle::fitPeriodToFile(double seconds) {
    applySliderMin(static_cast<int>(roundEven(seconds + 5.0)));
    if (params_.get(Params::kPeriod).isEmpty())
        setPeriodValue(cycle_.periodSlider.min);
    cycle_.periodLabel = QString::number(cycle_.periodSlider.value) + QStringLiteral(" sec.");
    cycle_.barMessage.width = shapeWidthFor(seconds);
}

void BeaconCycle::playerDurationKnown() {
    SliderLireTemps_Change(cycle_.periodSlider.value);
}

// ---------------------------------------------------------------- tick field

void BeaconCycle::TxtInterval_Change(const QString& text) {
    const auto v = toNumber(text);
    if (!v)
        cycle_.tickIntervalText = QStringLiteral("250");
    else if (*v > kMaxInterval)
        cycle_.tickIntervalText = QString::number(kMaxInterval);
    else
        cycle_.tickIntervalText = text;
}

void BeaconCycle::TxtInterval_KeyDown(int keyCode) {
    if (keyCode == kKeyEnter)
        applyInterval();
}

void BeaconCycle::applyInterval() {
    const auto v = toNumber(cycle_.tickIntervalText);
    if (!v)
        return;
    const int interval =
        static_cast<int>(std::clamp<long long>(roundEven(*v), kMinInterval, kMaxInterval));
    cycle_.fileCountdown.interval = interval;
    cycle_.speechCountdown.interval = interval;
}

} // namespace ondrix
