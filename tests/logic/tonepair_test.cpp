// The DTMF tone pairs the station sends: the right two tones for each key, at
// their level, never clipping, starting and ending at zero; a held key ends
// on a ramp when released, or at the longest time.

#include "dtmf/dtmfdecoder.h"
#include "dtmf/tonepair.h"

#include "support/fakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

using namespace ondrix;
using namespace ondrix::dtmf;

namespace {

constexpr std::string_view kKeys = "123A456B789C*0#D";
constexpr int kRates[] = {8000, 22050, 48000};
constexpr double kAllFrequencies[] = {697, 770, 852, 941, 1209, 1336, 1477, 1633};
// Each tone at -10 dBFS: the pair's peak is at most 2 × 10^(-10/20), -3.98
// dBFS (give or take a float's rounding), so it never clips.
const double kPeakLimit = 2.0 * std::pow(10.0, kToneLevelDbfs / 20.0) * (1.0 + 1e-6);

// The amplitude of the component at `freq` (a whole number of cycles not
// needed: the span is long enough for the leak to stay small).
double goertzelAmplitude(const std::vector<float>& x, size_t from, size_t to, double freq,
                         int rate) {
    const double w = 2.0 * std::numbers::pi * freq / rate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = from; i < to; ++i) {
        const double s0 = x[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(to - from);
}

double peak(const std::vector<float>& x) {
    double p = 0.0;
    for (float v : x)
        p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}

std::string decode(const std::vector<float>& x, int rate) {
    DtmfDecoder decoder;
    std::string heard;
    decoder.onDigit = [&](char d) { heard += d; };
    EXPECT_TRUE(decoder.start(rate, 1));
    std::vector<std::int16_t> pcm;
    for (float v : x)
        pcm.push_back(static_cast<std::int16_t>(std::lround(v * 32767.0)));
    // Silence after, so the digit's end is seen.
    pcm.resize(pcm.size() + static_cast<size_t>(rate / 5), 0);
    const size_t block = static_cast<size_t>(rate) * 60 / 1000;
    for (size_t i = 0; i < pcm.size(); i += block)
        decoder.feed(std::span(pcm).subspan(i, std::min(block, pcm.size() - i)));
    return heard;
}

std::vector<float> pullAll(HeldTonePair& held, qsizetype block, size_t releaseAfter = SIZE_MAX) {
    std::vector<float> out;
    std::vector<float> buffer(static_cast<size_t>(block));
    for (;;) {
        if (out.size() >= releaseAfter)
            held.release();
        const qsizetype got = held.read(buffer.data(), block);
        if (got < 0)
            return out;
        EXPECT_GT(got, 0) << "a generated tone is always ready";
        if (got <= 0)
            return out;
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    }
}

} // namespace

TEST(TonePair, EveryKeyIsItsPairAtItsLevelAndIsDecodedAtEveryRate) {
    for (const int rate : kRates) {
        for (const char key : kKeys) {
            SCOPED_TRACE(std::string("key ") + key + " at " + std::to_string(rate) + " Hz");
            const auto f = keyFrequencies(key);
            ASSERT_TRUE(f);
            const auto x = tonePair(key, 100.0, rate);
            ASSERT_EQ(x.size(), static_cast<size_t>(rate / 10));
            EXPECT_EQ(decode(x, rate), std::string(1, key));
            // Past the ramps: each of its tones at -10 dBFS, the others absent.
            const size_t from = x.size() / 10, to = x.size() - x.size() / 10;
            for (const double freq : kAllFrequencies) {
                const double a = goertzelAmplitude(x, from, to, freq, rate);
                if (freq == f->low || freq == f->high)
                    EXPECT_NEAR(20.0 * std::log10(a), kToneLevelDbfs, 0.5) << freq << " Hz";
                else
                    EXPECT_LT(20.0 * std::log10(a), kToneLevelDbfs - 20.0) << freq << " Hz";
            }
        }
    }
}

TEST(TonePair, NeverClipsAndStartsAndEndsAtZeroWhateverItsLength) {
    // Lengths shorter than the two ramps, odd frame counts, a held key's 3 s.
    for (const double ms : {2.0, 7.3, 10.0, 40.0, 3000.0}) {
        for (const int rate : kRates) {
            for (const char key : {'1', 'D', '*'}) {
                SCOPED_TRACE(std::string("key ") + key + ", " + std::to_string(ms) + " ms at " +
                             std::to_string(rate) + " Hz");
                const auto x = tonePair(key, ms, rate);
                ASSERT_EQ(x.size(), static_cast<size_t>(std::llround(ms * rate / 1000.0)));
                EXPECT_LE(peak(x), kPeakLimit);
                EXPECT_EQ(x.front(), 0.0f);
                EXPECT_EQ(x.back(), 0.0f);
                // The ramps: within the first and last millisecond the pair is
                // still far below its full level.
                const size_t ms1 = static_cast<size_t>(rate / 1000);
                if (ms >= 10.0) {
                    const std::vector<float> head(x.begin(), x.begin() + ms1);
                    const std::vector<float> tail(x.end() - ms1, x.end());
                    EXPECT_LT(peak(head), 0.15);
                    EXPECT_LT(peak(tail), 0.15);
                    EXPECT_GT(peak(x), 0.5) << "full level past the ramps";
                }
            }
        }
    }
}

TEST(TonePair, NoPairForAnotherCharOrABadRateOrLength) {
    EXPECT_TRUE(tonePair('E', 100.0, 8000).empty());
    EXPECT_TRUE(tonePair('\0', 100.0, 8000).empty());
    EXPECT_TRUE(tonePair('5', 100.0, 0).empty());
    EXPECT_TRUE(tonePair('5', 0.0, 8000).empty());
    EXPECT_TRUE(tonePair('5', -5.0, 8000).empty());
    // Lower case letters are the same keys.
    EXPECT_EQ(tonePair('b', 50.0, 8000), tonePair('B', 50.0, 8000));
    std::vector<float> out(16);
    HeldTonePair none('x', 8000);
    EXPECT_EQ(none.read(out.data(), 16), -1);
}

TEST(HeldTonePair, ReleasedItEndsOnARampAndNeverPastTheLongestTime) {
    constexpr int rate = 48000;
    const size_t ramp = static_cast<size_t>(kRampMs * rate / 1000);
    struct Case {
        const char* name;
        size_t releaseAfter; // frames pulled before release()
        qsizetype block;
        size_t expectedFrames;
    };
    const size_t longest = static_cast<size_t>(kMaxHeldMs) * rate / 1000;
    const Case cases[] = {
        {"released after 200 ms", 9600, 480, 9600 + ramp + 1},
        {"released in the ramp up", 96, 96, 96 + ramp + 1},
        {"released at once", 0, 480, ramp + 1},
        {"never released", SIZE_MAX, 441, longest},
        {"never released, one sample at a time", SIZE_MAX, 1, longest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldTonePair held('9', rate);
        const auto x = pullAll(held, c.block, c.releaseAfter);
        EXPECT_EQ(x.size(), c.expectedFrames);
        EXPECT_TRUE(held.released());
        EXPECT_LE(peak(x), kPeakLimit);
        EXPECT_EQ(x.front(), 0.0f);
        EXPECT_EQ(x.back(), 0.0f);
        // Ended for good: asked again, it stays ended.
        std::vector<float> more(8);
        EXPECT_EQ(held.read(more.data(), 8), -1);
        EXPECT_EQ(held.read(more.data(), 0), -1);
    }
    // While held, the samples are the same pair as a sound given whole.
    HeldTonePair held('9', rate);
    const auto x = pullAll(held, 480, 4800);
    const auto whole = tonePair('9', 1000.0, rate);
    for (size_t i = 0; i < 4800; ++i)
        ASSERT_NEAR(x[i], whole[i], 1e-6) << i;
}

// The tone output as a keypad drives it: the fake keeps a held tone's source
// and the test pulls it as the sound server would.
TEST(HeldTonePair, PlaysThroughAToneOutputUntilReleased) {
    test::FakeToneOutput output;
    output.setLeadSilenceMs(150);
    HeldTonePair held('#', 8000);
    ASSERT_TRUE(
        output.playFrom([&](float* out, qsizetype max) { return held.read(out, max); }, 8000));
    EXPECT_GT(output.pull(800), 0);
    held.release();
    while (output.pull(80) > 0) {
    }
    EXPECT_EQ(output.pull(80), ToneOutput::kEnded);
    ASSERT_EQ(output.played.size(), 1u);
    EXPECT_TRUE(output.played[0].held);
    EXPECT_EQ(output.played[0].leadMs, 150);
    EXPECT_EQ(output.played[0].samples.size(), 800u + 40u + 1u);
    EXPECT_EQ(decode(output.played[0].samples, 8000), "#");
}
