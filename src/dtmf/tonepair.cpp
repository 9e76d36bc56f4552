/*
 * Generates DTMF tone pairs as float samples. A key's place on the 4 × 4 keypad picks one low and
 * one high frequency, each summed at kToneLevelDbfs and shaped by raised-cosine ramps. tonePair
 * renders a fixed length in one go. HeldTonePair renders on demand, tracking its position and the
 * frame its ramp down starts, which release() or the maximum length sets.
 */
#include "dtmf/tonepair.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

namespace ondrix::dtmf {

namespace {

// Keys in keypad order, four per row: index / 4 picks the low tone and index % 4 the high one. For
// '6', index 6 gives kLow[1] = 770 Hz and kHigh[2] = 1477 Hz.
constexpr std::string_view kKeys = "123A456B789C*0#D";
constexpr double kLow[4] = {697.0, 770.0, 852.0, 941.0};
constexpr double kHigh[4] = {1209.0, 1336.0, 1477.0, 1633.0};

double toneAmplitude() {
    // At -10 dBFS this is 10^(-0.5) ≈ 0.316 of full scale per tone.
    return std::pow(10.0, kToneLevelDbfs / 20.0);
}

qint64 framesFor(double ms, int rate) {
    return static_cast<qint64>(std::llround(ms * rate / 1000.0));
}

// Raised cosine from 0 (t = 0) to 1 (t = ramp); 1 past it.
double rampUp(qint64 t, qint64 ramp) {
    if (t >= ramp)
        return 1.0;
    return 0.5 * (1.0 - std::cos(std::numbers::pi * static_cast<double>(t) / ramp));
}

double pairAt(const TonePairFrequencies& f, int rate, qint64 t) {
    const double w = 2.0 * std::numbers::pi * static_cast<double>(t) / rate;
    return toneAmplitude() * (std::sin(w * f.low) + std::sin(w * f.high));
}

} // namespace

std::optional<TonePairFrequencies> keyFrequencies(char key) {
    if (key >= 'a' && key <= 'd')
        key = static_cast<char>(key - 'a' + 'A');
    const size_t i = kKeys.find(key);
    if (key == '\0' || i == std::string_view::npos)
        return std::nullopt;
    return TonePairFrequencies{kLow[i / 4], kHigh[i % 4]};
}

std::vector<float> tonePair(char key, double ms, int rate) {
    const auto f = keyFrequencies(key);
    if (!f || rate <= 0 || !(ms > 0.0))
        return {};
    const qint64 n = framesFor(ms, rate);
    // Both ends reach zero: the last sample mirrors the first.
    const qint64 ramp = std::min(framesFor(kRampMs, rate), (n - 1) / 2);
    std::vector<float> out(static_cast<size_t>(n));
    for (qint64 t = 0; t < n; ++t) {
        // A ramp of 0 (one or two frames, or a rate at which 5 ms rounds to no frame) makes every
        // sample silent.
        const double gain = ramp > 0 ? std::min(rampUp(t, ramp), rampUp(n - 1 - t, ramp)) : 0.0;
        out[static_cast<size_t>(t)] = static_cast<float>(gain * pairAt(*f, rate, t));
    }
    return out;
}

HeldTonePair::HeldTonePair(char key, int rate, int maxMs) {
    const auto f = keyFrequencies(key);
    if (!f || rate <= 0 || maxMs <= 0)
        return;
    freq_ = *f;
    rate_ = rate;
    maxFrames_ = framesFor(maxMs, rate);
    ramp_ = std::min(framesFor(kRampMs, rate), (maxFrames_ - 1) / 2);
}

void HeldTonePair::release() {
    if (releaseAt_ < 0)
        releaseAt_ = pos_;
}

double HeldTonePair::sample(qint64 t) const {
    double gain = rampUp(t, ramp_);
    if (releaseAt_ >= 0)
        gain = std::min(gain, rampUp(releaseAt_ + ramp_ - t, ramp_));
    return gain * pairAt(freq_, rate_, t);
}

qsizetype HeldTonePair::read(float* out, qsizetype maxFrames) {
    if (rate_ <= 0)
        return -1;
    // Held to the longest time, the key is released so that it still ends
    // on a ramp, within maxFrames_.
    const qint64 lastRampStart = std::max<qint64>(0, maxFrames_ - 1 - ramp_);
    // over() turns true only past the frame where the fall reaches zero, so that zero-gain sample
    // is still written.
    const auto over = [this] { return releaseAt_ >= 0 && pos_ > releaseAt_ + ramp_; };
    qsizetype n = 0;
    while (n < maxFrames) {
        if (releaseAt_ < 0 && pos_ >= lastRampStart)
            releaseAt_ = pos_;
        if (over())
            break;
        out[n++] = static_cast<float>(sample(pos_++));
    }
    // -1 comes only when nothing was written and the tone is over, so a last partial block is
    // returned before the end is signalled.
    return n == 0 && over() ? -1 : n;
}

} // namespace ondrix::dtmf
