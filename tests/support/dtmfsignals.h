#pragma once

// Test signals for the DTMF decoder: tone pairs with chosen levels, lengths,
// gaps and frequency errors, white noise from a fixed seed, and speech read
// by espeak-ng. The generator is header-only (the logic tests use it as is);
// the speech needs the ondrix_dtmfsignals library, which links espeak-ng.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ondrix::test {

using Samples = std::vector<std::int16_t>;

constexpr std::string_view kAllDtmfKeys = "123A456B789C*0#D";

struct DtmfPair {
    double low = 0.0;
    double high = 0.0;
};

// The nominal pair of a key of the 4 × 4 keypad; {0, 0} for another char.
inline DtmfPair dtmfFrequencies(char key) {
    constexpr double kLow[4] = {697.0, 770.0, 852.0, 941.0};
    constexpr double kHigh[4] = {1209.0, 1336.0, 1477.0, 1633.0};
    const std::size_t i = kAllDtmfKeys.find(key);
    if (i == std::string_view::npos)
        return {};
    return {kLow[i / 4], kHigh[i % 4]};
}

// A sine's peak amplitude for a level in dBFS (0 dBFS: peak 32768).
inline double sineAmplitude(double dbfs) {
    return 32768.0 * std::pow(10.0, dbfs / 20.0);
}

// How each digit of a burst sequence is sent. Levels are per tone; a shift
// is the relative frequency error of that tone (+0.015: 1.5 % high).
struct DtmfBurst {
    double onMs = 40.0;
    double offMs = 40.0;
    double lowDbfs = -10.0;
    double highDbfs = -10.0;
    double lowShift = 0.0;
    double highShift = 0.0;
};

// Builds a mono signal at `rate`, in floating point until it is taken out as
// 16-bit samples (rounded, clipped).
class SignalBuilder {
public:
    explicit SignalBuilder(int rate) : rate_(rate) {}

    int rate() const { return rate_; }
    std::size_t size() const { return signal_.size(); }

    SignalBuilder& silence(double ms) {
        signal_.resize(signal_.size() + frames(ms), 0.0);
        return *this;
    }

    // One tone pair for `key`, `burst.onMs` long, then `burst.offMs` of
    // silence. Each tone starts at phase 0.
    SignalBuilder& pair(char key, const DtmfBurst& burst) {
        const DtmfPair f = dtmfFrequencies(key);
        const double lo = f.low * (1.0 + burst.lowShift);
        const double hi = f.high * (1.0 + burst.highShift);
        const double aLo = sineAmplitude(burst.lowDbfs);
        const double aHi = sineAmplitude(burst.highDbfs);
        const std::size_t n = frames(burst.onMs);
        const double w = 2.0 * std::numbers::pi / rate_;
        for (std::size_t t = 0; t < n; ++t) {
            const double x = static_cast<double>(t);
            signal_.push_back(aLo * std::sin(w * lo * x) + aHi * std::sin(w * hi * x));
        }
        return silence(burst.offMs);
    }

    SignalBuilder& digits(std::string_view keys, const DtmfBurst& burst) {
        for (char key : keys)
            pair(key, burst);
        return *this;
    }

    // Adds Gaussian white noise over the whole signal so far, of `power`
    // (mean square, in sample units squared) over the full band.
    SignalBuilder& noise(double power, unsigned seed) {
        addNoise(signal_, power, seed);
        return *this;
    }

    // Adds any samples (e.g. speech at the same rate).
    SignalBuilder& append(const Samples& samples) {
        signal_.insert(signal_.end(), samples.begin(), samples.end());
        return *this;
    }

    Samples mono() const { return quantise(signal_); }

    // Two channels interleaved: this signal on the left, white noise of
    // `rightPower` on the right.
    Samples stereoWithNoiseRight(double rightPower, unsigned seed) const {
        std::vector<double> right(signal_.size(), 0.0);
        addNoise(right, rightPower, seed);
        const Samples l = quantise(signal_);
        const Samples r = quantise(right);
        Samples out(2 * l.size());
        for (std::size_t i = 0; i < l.size(); ++i) {
            out[2 * i] = l[i];
            out[2 * i + 1] = r[i];
        }
        return out;
    }

    // Noise power for a signal-to-noise ratio in the band the decoder uses
    // (0-4 kHz, after resampling to 8 kHz): the power of a tone pair at
    // these levels over that of white noise in that band. White noise at
    // `rate` spreads its power over 0..rate/2, so the full-band power is
    // larger by rate / 8000.
    static double noisePowerFor(double snrDb, double lowDbfs, double highDbfs, int rate) {
        const double aLo = sineAmplitude(lowDbfs);
        const double aHi = sineAmplitude(highDbfs);
        const double pairPower = (aLo * aLo + aHi * aHi) / 2.0;
        return pairPower / std::pow(10.0, snrDb / 10.0) * rate / 8000.0;
    }

private:
    std::size_t frames(double ms) const {
        return static_cast<std::size_t>(std::lround(ms * rate_ / 1000.0));
    }

    // Box-Muller over std::mt19937, whose sequence the standard fixes: the
    // same noise on every platform.
    static void addNoise(std::vector<double>& to, double power, unsigned seed) {
        std::mt19937 gen(seed);
        const double sigma = std::sqrt(power);
        auto uniform = [&gen] { return (static_cast<double>(gen()) + 0.5) / 4294967296.0; };
        for (std::size_t i = 0; i < to.size(); i += 2) {
            const double r = std::sqrt(-2.0 * std::log(uniform()));
            const double a = 2.0 * std::numbers::pi * uniform();
            to[i] += sigma * r * std::cos(a);
            if (i + 1 < to.size())
                to[i + 1] += sigma * r * std::sin(a);
        }
    }

    static Samples quantise(const std::vector<double>& v) {
        Samples out(v.size());
        for (std::size_t i = 0; i < v.size(); ++i)
            out[i] = static_cast<std::int16_t>(std::clamp(std::lround(v[i]), -32768L, 32767L));
        return out;
    }

    int rate_;
    std::vector<double> signal_;
};

// Telephony levels: 0 dBm0 is a sine 3.14 dB below full scale.
inline double dbm0ToDbfs(double dbm0) {
    return dbm0 - 3.14;
}

// The dynamic-range procedure of the usual DTMF test tape: digit 1 in 50 ms
// bursts with 50 ms of silence after each, both tones at the same level,
// from +3 dBm0 down to -50 dBm0 in 1 dB steps. At the top the pair's sum
// goes past full scale and is clipped, as it would be on a 16-bit input.
struct RangeTape {
    static constexpr int kTopDbm0 = 3;
    static constexpr int kBottomDbm0 = -50;
    static constexpr int kBursts = kTopDbm0 - kBottomDbm0 + 1;
    static constexpr char kDigit = '1';
    static constexpr double kBurstMs = 50.0;
    static constexpr double kPeriodMs = 100.0;

    // Burst `i` (0: the first, the loudest).
    static constexpr int levelDbm0(int i) { return kTopDbm0 - i; }

    // The tape after `leadMs` of silence, with `tailMs` of silence after it.
    static SignalBuilder build(int rate, double leadMs = 200.0, double tailMs = 300.0) {
        SignalBuilder signal(rate);
        signal.silence(leadMs);
        for (int i = 0; i < kBursts; ++i) {
            const double dbfs = dbm0ToDbfs(levelDbm0(i));
            signal.pair(kDigit, {.onMs = kBurstMs,
                                 .offMs = kPeriodMs - kBurstMs,
                                 .lowDbfs = dbfs,
                                 .highDbfs = dbfs});
        }
        signal.silence(tailMs);
        return signal;
    }
};

// A 60 ms capture block at `rate`, in frames.
inline std::size_t captureBlockFrames(int rate) {
    return static_cast<std::size_t>(rate) * 60 / 1000;
}

// Hands `samples` (interleaved) to `feed` in 60 ms blocks, as the capture
// does; the last block may be shorter.
template <typename Feed>
void feedInCaptureBlocks(const Samples& samples, int rate, int channels, Feed&& feed) {
    const std::size_t block = captureBlockFrames(rate) * static_cast<std::size_t>(channels);
    for (std::size_t pos = 0; pos < samples.size(); pos += block) {
        const std::size_t n = std::min(block, samples.size() - pos);
        feed(std::span<const std::int16_t>(samples.data() + pos, n));
    }
}

// Music from a fixed seed, mono at `rate`, its peak at `peakDbfs`: a band at
// 120 beats a minute playing a bass line, held chords and a melody (notes
// of the equal-tempered scale with harmonics, vibrato and envelopes) over
// drums (kick, snare, hi-hat). Chord tones, their harmonics and the melody
// put pairs of partials into both DTMF groups, as real music does.
// Defined in dtmfsignals.cpp.
Samples synthesiseMusic(int rate, double seconds, unsigned seed, double peakDbfs = -1.0);

// Speech: a language's text read by one of espeak-ng's voices, at
// espeak-ng's rate (speechRate()). Defined in dtmfsignals.cpp.
struct SpeechText {
    std::string name;  // "fr", "fr_f4": a test name
    std::string voice; // espeak-ng voice: "fr", "fr+f4"
    int pitch = 50;    // espeak-ng's pitch, 0..100 (50: the voice's own)
    std::string path;  // the text, UTF-8
};
// The texts under tests/data/speech/, one per language (fr, en, de, es, it),
// each read by the language's default voice and by a high female one.
std::vector<SpeechText> speechTexts();
// espeak-ng's output rate (22050 Hz).
int speechRate();
// The text read aloud, mono 16-bit. Empty, with `error` set, on failure.
Samples synthesiseSpeech(const SpeechText& text, std::string* error = nullptr);

} // namespace ondrix::test
