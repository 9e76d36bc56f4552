#pragma once

// The arithmetic of the capture chain: pre-gain, peak level, high-pass
// filter. Built without floating-point contraction (no fused multiply-add),
// so a block gives the same samples on every machine and in every build.

#include <cstdint>
#include <span>

namespace ondrix::audio {

// Level of digital silence and of a block whose peak is 1: 20·log10(32768).
constexpr double kFullScaleDb = 90.3089;
constexpr double kSilenceDb = -kFullScaleDb;

// Nearest integer, halves to even (2.5 → 2, 3.5 → 4, −2.5 → −2), whatever
// the floating-point rounding mode; NaN gives 0, beyond the range its ends.
std::int64_t roundHalfEven(double v);

// A capture block's length.
constexpr int kBlockMs = 60;

// Values (both channels together) in a 60 ms block: (rate·60 \ 1000)·channels.
constexpr int blockValues(int rate, int channels) {
    return rate * kBlockMs / 1000 * channels;
}

// Multiplies every value by 10^(gainDb·0.05), rounded half to even and
// clamped to the 16-bit range.
void AppliquerGain(std::span<std::int16_t> block, double gainDb);

struct PeakLevel {
    // 20·log10(peak) − 90.3089, the peak of the louder channel, at least 1.
    double db = kSilenceDb;
    // A value at either end of the scale (+32767 or −32768) is in the block.
    bool clipped = false;
};
// `channels` 1: every value; 2: left (even offsets) and right (odd) apart.
PeakLevel NiveauCrete(std::span<const std::int16_t> block, int channels);

// A second-order high-pass section (Audio EQ Cookbook, bandwidth form) in
// direct form I, double precision, with a state per channel.
class HighPassFilter {
public:
    struct Coefficients {
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0; // divided by a0
    };
    // Computes the coefficients for `rate` and clears both channels' state.
    // The gain plays no role in a high-pass section.
    void ConcevoirFiltre(double frequency, double bandwidthOctaves, double gainDb, int rate);
    // Filters in place. Stereo: pairs, left then right, up to the last whole
    // pair; mono: every value through the left set.
    void AppliquerFiltre(std::span<std::int16_t> block, int channels);
    const Coefficients& coefficients() const { return left_.c; }

private:
    struct Channel {
        Coefficients c;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        std::int16_t step(std::int16_t sample);
    };
    Channel left_;
    Channel right_;
};

} // namespace ondrix::audio
