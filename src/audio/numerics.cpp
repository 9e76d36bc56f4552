#include "audio/numerics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ondrix::audio {

namespace {

// ln(x) times this is log10(x); kept as the station has always computed it,
// so its levels read the same to the last digit.
constexpr double kLog10OfE = 0.434294481903252;
constexpr double kTwoPi = 6.28318530717959;
// ln(2)/2: turns the bandwidth in octaves into the cookbook's argument.
constexpr double kHalfLn2 = 0.346573590279973;
// 1/32767: a sample to the filter's −1..+1 scale.
constexpr double kSampleScale = 3.05185094759972e-5;

std::int16_t clampToSample(std::int64_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767));
}

// Written out rather than std::sinh so the value does not depend on the C
// library's own sinh.
double sinhByExp(double x) {
    return (std::exp(x) - std::exp(-x)) / 2.0;
}

} // namespace

std::int64_t roundHalfEven(double v) {
    // Truncation and the subtraction below are exact whatever the rounding
    // mode, so the result does not depend on a mode some library left behind
    // (std::nearbyint would). Written without branches on the fraction: on a
    // noisy signal they would be mispredicted half of the time.
    if (std::isnan(v))
        return 0;
    constexpr double kMax = 9.2233720368547748e18; // 2^63
    if (v >= kMax)
        return std::numeric_limits<std::int64_t>::max();
    if (v < -kMax)
        return std::numeric_limits<std::int64_t>::min();
    const double magnitude = std::fabs(v);
    const auto whole = static_cast<std::int64_t>(magnitude);
    const double fraction = magnitude - static_cast<double>(whole);
    const std::int64_t up = static_cast<std::int64_t>(fraction > 0.5) |
                            (static_cast<std::int64_t>(fraction == 0.5) & (whole & 1));
    const std::int64_t rounded = whole + up;
    return v < 0 ? -rounded : rounded;
}

void AppliquerGain(std::span<std::int16_t> block, double gainDb) {
    const double factor = std::pow(10.0, gainDb * 0.05);
    for (std::int16_t& sample : block)
        sample = clampToSample(roundHalfEven(sample * factor));
}

namespace {

// The largest magnitude among every `stride`-th value from `first`, at least
// 1 (silence keeps the logarithm finite); −32768 counts as 32768.
int peakOf(std::span<const std::int16_t> block, std::size_t first, std::size_t stride) {
    int peak = 1;
    for (std::size_t i = first; i < block.size(); i += stride) {
        const int v = block[i];
        peak = std::max(peak, v < 0 ? -v : v);
    }
    return peak;
}

} // namespace

PeakLevel NiveauCrete(std::span<const std::int16_t> block, int channels) {
    const int peak =
        channels == 2 ? std::max(peakOf(block, 0, 2), peakOf(block, 1, 2)) : peakOf(block, 0, 1);
    bool clipped = false;
    for (std::int16_t v : block)
        clipped |= v == 32767 || v == -32768;
    PeakLevel level;
    level.db = 20.0 * (std::log(static_cast<double>(peak)) * kLog10OfE) - kFullScaleDb;
    level.clipped = clipped;
    return level;
}

void HighPassFilter::ConcevoirFiltre(double frequency, double bandwidthOctaves, double gainDb,
                                     int rate) {
    (void)gainDb;
    const double w0 = kTwoPi * frequency / rate;
    const double sinW0 = std::sin(w0);
    const double cosW0 = std::cos(w0);
    const double alpha = sinW0 * sinhByExp(kHalfLn2 * bandwidthOctaves * w0 / sinW0);
    const double b0 = (1.0 + cosW0) / 2.0;
    const double b1 = -(1.0 + cosW0);
    const double b2 = (1.0 + cosW0) / 2.0;
    const double a0 = 1.0 + alpha;
    const double a1 = -2.0 * cosW0;
    const double a2 = 1.0 - alpha;
    left_ = Channel{};
    left_.c = Coefficients{b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
    right_ = left_;
}

std::int16_t HighPassFilter::Channel::step(std::int16_t sample) {
    const double x = sample * kSampleScale;
    // One expression, evaluated left to right, so every build sums in the
    // same order.
    const double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    if (y > 1.0)
        return 32767;
    if (y < -1.0)
        return -32768;
    return static_cast<std::int16_t>(roundHalfEven(y * 32767.0));
}

void HighPassFilter::AppliquerFiltre(std::span<std::int16_t> block, int channels) {
    if (channels == 2) {
        const std::size_t whole = block.size() - block.size() % 2;
        for (std::size_t i = 0; i < whole; i += 2) {
            block[i] = left_.step(block[i]);
            block[i + 1] = right_.step(block[i + 1]);
        }
        return;
    }
    for (std::int16_t& sample : block)
        sample = left_.step(sample);
}

} // namespace ondrix::audio
