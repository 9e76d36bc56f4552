/*
 * Turns each capture poll into what the meter and spectrum views show. The level pushed to the
 * stream glides from the previous block's level to the latest one. The level text, saturation
 * flags and spectrum lines change only on polls that brought a block. reset sets the glide's pace
 * from the poll timer's interval, so it runs before polling starts.
 */
#include "audio/metertaps.h"

#include "audio/recordertexts.h"

#include <algorithm>
#include <cmath>

namespace ondrix::audio {

MeterTaps::MeterTaps(RecorderState& state, AudioStreams& streams)
    : state_(state), streams_(streams) {}

void MeterTaps::reset() {
    // The fraction added per poll without a block, so the glide spans one 60 ms block. With the
    // meter shown (20 ms polls) this is 1/3, so three polls go from the previous level to the
    // latest. With 60 ms polls it is 1, so the glide reaches the latest level on the next poll.
    step_ = state_.pollTimer.interval / 60.0;
    currentLevel_ = previousLevel_ = -90.3;
    fraction_ = 0.0;
}

void MeterTaps::feed(std::span<const std::int16_t> block, int channels) {
    if (state_.spectrum)
        spectrum_.feed(block, channels);
}

void MeterTaps::spectrumTicked(bool checked) {
    // Ticked again: what was heard meanwhile was not kept.
    if (checked && !state_.spectrum)
        spectrum_.clear();
    state_.spectrum = checked;
}

QString MeterTaps::levelText(double db) {
    return fixedText(db, 2);
}

bool MeterTaps::poll(bool got, double levelDb, bool clipped, int sampleRate) {
    double shown;
    if (got) {
        previousLevel_ = currentLevel_;
        currentLevel_ = levelDb;
        fraction_ = 0.0;
        // A new block starts the glide from the level it replaces, so the display runs one block
        // behind. For example, with previous −40 and latest −20 at step 1/3, the following polls
        // show about −33.3, then −26.7, then −20, and stay there.
        shown = previousLevel_;
    } else {
        // Towards the latest level, never past it: a late block is not guessed.
        fraction_ = std::min(1.0, fraction_ + step_);
        shown = (1.0 - fraction_) * previousLevel_ + fraction_ * currentLevel_;
    }
    // Whatever the level, the stream gets a value on the meter's scale, from −75 to 0 dB.
    shown = std::clamp(shown, kMeterFloorDb, 0.0);
    bool even = false;
    if (got) {
        ++blockCounter_;
        even = blockCounter_ % 2 == 0;
        if (even)
            state_.levelLabel = levelText(levelDb) + QStringLiteral(" dB");
        // Only levels of 0 dB or more count, or a clipped block: 0.4 floors to 0 and saturates,
        // −0.1 floors to −1 and does not.
        const bool saturated = std::floor(levelDb) >= 0.0 || clipped;
        state_.saturationLabel = saturated;
        // The mark is only ever set here; it stays until clearSaturation, while the label follows
        // each block.
        if (saturated)
            state_.saturationMark = true;
        if (state_.spectrum)
            pushSpectrum(even, sampleRate);
    }
    streams_.level.push(LevelReading{shown, state_.saturationLabel});
    return even;
}

void MeterTaps::pushSpectrum(bool withWaterfall, int sampleRate) {
    // Once per tick, for the latest samples; nobody to draw it, no work.
    const bool curve = streams_.spectrum.connected();
    const bool waterfall = withWaterfall && streams_.waterfall.connected();
    if (!curve && !waterfall)
        return;
    spectrum_.compute(spectrumLine_.db);
    spectrumLine_.sampleRate = sampleRate;
    if (curve)
        streams_.spectrum.push(spectrumLine_);
    if (waterfall) {
        SpectrumAnalyser::waterfallLine(spectrumLine_.db, waterfallLine_.colours);
        streams_.waterfall.push(waterfallLine_);
    }
}

} // namespace ondrix::audio
