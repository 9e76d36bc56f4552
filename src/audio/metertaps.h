#pragma once

#include "audio/spectrum.h"
#include "core/stream.h"
#include "state/recorder.h"

#include <cstdint>
#include <span>

namespace ondrix::audio {

// What the panel's meter and spectrum views are fed: the level stream,
// moving smoothly between two blocks, the level text every other block, the
// saturation mark kept until a click, the spectrum of each block and the
// waterfall every other block, computed only when something draws them.
class MeterTaps {
public:
    MeterTaps(RecorderState& state, AudioStreams& streams);

    // The panel is loaded: the meter starts from silence, at the poll's pace.
    void reset();
    // A new capture, or the spectrum ticked again: what was heard before is
    // not kept.
    void clearSpectrum() { spectrum_.clear(); }
    // A processed block, for the spectrum (while "Spectre" is ticked).
    void feed(std::span<const std::int16_t> block, int channels);
    // The operator ticks or unticks "Spectre".
    void spectrumTicked(bool checked);
    // A poll of the capture: `got` a block, whose level is `levelDb`. Returns
    // whether this block is an even one (texts every other block).
    bool poll(bool got, double levelDb, bool clipped, int sampleRate);
    // The operator clicks the meter: the saturation mark goes.
    void clearSaturation() { state_.saturationMark = false; }

    // "-12,34": "#00.00" with a decimal comma.
    static QString levelText(double db);
    // The meter's scale.
    static constexpr double kMeterFloorDb = -75.0;

private:
    RecorderState& state_;
    AudioStreams& streams_;
    double currentLevel_ = -90.3;
    double previousLevel_ = -90.3;
    double fraction_ = 0.0;
    double step_ = 20.0 / 60.0;
    qint64 blockCounter_ = 0;
    // The spectrum of the latest samples; the lines handed to the views are
    // kept, so a tick allocates nothing.
    SpectrumAnalyser spectrum_;
    SpectrumLine spectrumLine_;
    WaterfallLine waterfallLine_;

    void pushSpectrum(bool withWaterfall, int sampleRate);
};

} // namespace ondrix::audio
