// The DTMF decoder on generated signals, fed as the capture delivers them:
// 60 ms blocks of 16-bit samples at the capture's rate. Levels are per tone
// in dBFS (0 dBFS: a sine of peak 32768). Signal-to-noise ratios compare the
// tone pair's power with the white noise's power in 0-4 kHz, the band left
// after resampling to 8 kHz (see SignalBuilder::noisePowerFor).

#include "dtmf/dtmfdecoder.h"
#include "dtmf/dtmflog.h"

#include "support/dtmfsignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using ondrix::DtmfLogState;
using ondrix::DtmfReception;
using ondrix::dtmf::DtmfDecoder;
using namespace ondrix::test;

namespace {

const std::string kAllKeys(kAllDtmfKeys);

// How the capture delivers the signal. In stereo the tones are on the left
// and loud noise on the right: decoding the right or a mix finds nothing.
struct CaptureFormat {
    int rate;
    int channels;
};

std::ostream& operator<<(std::ostream& os, const CaptureFormat& f) {
    return os << f.rate << "Hz_" << f.channels << "ch";
}

const CaptureFormat kMono8k{8000, 1};
const CaptureFormat kMono22k{22050, 1};
const CaptureFormat kStereo48k{48000, 2};

Samples asCaptured(const SignalBuilder& signal, int channels) {
    if (channels == 1)
        return signal.mono();
    // As much power as a -3 dBFS sine: 0 dB SNR if it reached the tones.
    const double rightPower = sineAmplitude(-3.0) * sineAmplitude(-3.0) / 2.0;
    return signal.stereoWithNoiseRight(rightPower, 99);
}

// Everything the decoder reports for `signal`, from start() to the end.
std::string decode(const SignalBuilder& signal, int channels, double thresholdDbfs = 0.0,
                   bool setThreshold = false) {
    DtmfDecoder decoder;
    std::string found;
    decoder.onDigit = [&found](char digit) { found += digit; };
    if (setThreshold)
        decoder.setThresholdDbfs(thresholdDbfs);
    EXPECT_TRUE(decoder.start(signal.rate(), channels));
    feedInCaptureBlocks(asCaptured(signal, channels), signal.rate(), channels,
                        [&decoder](std::span<const std::int16_t> block) { decoder.feed(block); });
    return found;
}

// `keys`, each sent as `burst`, with leading silence (the burst's alignment
// with the capture blocks and the receiver's own blocks) and a silent tail.
SignalBuilder keySequence(int rate, std::string_view keys, const DtmfBurst& burst,
                          double leadMs = 100.0) {
    SignalBuilder signal(rate);
    signal.silence(leadMs).digits(keys, burst).silence(200.0);
    return signal;
}

class DtmfCaptureFormats : public testing::TestWithParam<CaptureFormat> {};

INSTANTIATE_TEST_SUITE_P(Captures, DtmfCaptureFormats,
                         testing::Values(kMono8k, kMono22k, kStereo48k),
                         testing::PrintToStringParamName());

TEST_P(DtmfCaptureFormats, EveryKeyAt40MsOn40MsOffIsFoundInOrderAndNothingElse) {
    const CaptureFormat f = GetParam();
    EXPECT_EQ(decode(keySequence(f.rate, kAllKeys, {}), f.channels), kAllKeys);
}

TEST_P(DtmfCaptureFormats, EveryKeyIsFoundThroughWhiteNoiseAt15DbSnr) {
    const CaptureFormat f = GetParam();
    for (unsigned seed : {1u, 2u, 3u}) {
        SignalBuilder signal = keySequence(f.rate, kAllKeys, {});
        signal.noise(SignalBuilder::noisePowerFor(15.0, -10.0, -10.0, f.rate), seed);
        EXPECT_EQ(decode(signal, f.channels), kAllKeys) << "noise seed " << seed;
    }
}

// Once per digit: a key held for a second is one digit, a key pressed four
// times with the shortest gaps is four.
TEST_P(DtmfCaptureFormats, AHeldKeyIsOneDigitAndRepeatedPressesAreEach) {
    const CaptureFormat f = GetParam();
    EXPECT_EQ(decode(keySequence(f.rate, "0", {.onMs = 1000.0}), f.channels), "0");
    EXPECT_EQ(decode(keySequence(f.rate, "9999", {}), f.channels), "9999");
    SignalBuilder noisy = keySequence(f.rate, "#", {.onMs = 1000.0});
    noisy.noise(SignalBuilder::noisePowerFor(15.0, -10.0, -10.0, f.rate), 7);
    EXPECT_EQ(decode(noisy, f.channels), "#");
}

struct FrequencyCase {
    const char* name;
    double lowShift;
    double highShift;
    bool accepted;
};

// 40 ms tones where they must be taken (the shortest valid), 100 ms where
// they must not (the most chances to be taken).
TEST_P(DtmfCaptureFormats, ToneFrequenciesWithin1Point5PercentAreTakenAnd3Point5PercentOffAreNot) {
    const CaptureFormat f = GetParam();
    const FrequencyCase cases[] = {
        {"low +1.5%", +0.015, 0.0, true},   {"low -1.5%", -0.015, 0.0, true},
        {"high +1.5%", 0.0, +0.015, true},  {"high -1.5%", 0.0, -0.015, true},
        {"low +3.5%", +0.035, 0.0, false},  {"low -3.5%", -0.035, 0.0, false},
        {"high +3.5%", 0.0, +0.035, false}, {"high -3.5%", 0.0, -0.035, false},
    };
    for (const FrequencyCase& c : cases) {
        DtmfBurst burst;
        burst.lowShift = c.lowShift;
        burst.highShift = c.highShift;
        burst.onMs = burst.offMs = c.accepted ? 40.0 : 100.0;
        EXPECT_EQ(decode(keySequence(f.rate, kAllKeys, burst), f.channels),
                  c.accepted ? kAllKeys : "")
            << c.name;
    }
}

// High group against low group: the standard's +4 dB and -8 dB are taken.
TEST_P(DtmfCaptureFormats, TwistOfPlus4AndMinus8DbIsTaken) {
    const CaptureFormat f = GetParam();
    for (double twistDb : {+4.0, -8.0}) {
        DtmfBurst burst;
        burst.lowDbfs = -12.0;
        burst.highDbfs = -12.0 + twistDb;
        EXPECT_EQ(decode(keySequence(f.rate, kAllKeys, burst), f.channels), kAllKeys)
            << "twist " << twistDb << " dB";
    }
}

// The receiver has its own 12.75 ms blocks and the capture its 60 ms ones: a
// burst's place against both matters, so each length is tried at several.
TEST(DtmfDecoder, BurstsOf23MsAreNeverTakenAnd40MsAlwaysAre) {
    struct DurationCase {
        double onMs;
        bool accepted;
    };
    for (const DurationCase c : {DurationCase{23.0, false}, DurationCase{40.0, true}}) {
        for (double leadMs = 100.0; leadMs < 113.0; leadMs += 1.625) {
            DtmfBurst burst;
            burst.onMs = c.onMs;
            burst.offMs = 60.0;
            EXPECT_EQ(decode(keySequence(22050, kAllKeys, burst, leadMs), 1),
                      c.accepted ? kAllKeys : "")
                << c.onMs << " ms bursts after " << leadMs << " ms";
        }
    }
}

TEST(DtmfDecoder, ThresholdDefaultsToTheReceiversOwnMinus45Dbfs) {
    DtmfDecoder decoder;
    EXPECT_DOUBLE_EQ(decoder.thresholdDbfs(), -45.0);
    decoder.setThresholdDbfs(-44.0);
    EXPECT_DOUBLE_EQ(decoder.thresholdDbfs(), -44.0);
}

// Each tone 3 dB above the threshold is taken, 3 dB below is not: at the
// default and at both ends of the operator's slider.
TEST(DtmfDecoder, TonesAreTaken3DbAboveTheThresholdAndNot3DbBelow) {
    struct ThresholdCase {
        double thresholdDbfs;
        bool setExplicitly;
    };
    for (const ThresholdCase c : {ThresholdCase{DtmfDecoder::kDefaultThresholdDbfs, false},
                                  ThresholdCase{DtmfReception::thresholdDbfs(0), true},
                                  ThresholdCase{DtmfReception::thresholdDbfs(-20), true}}) {
        for (double marginDb : {+3.0, -3.0}) {
            DtmfBurst burst;
            burst.lowDbfs = burst.highDbfs = c.thresholdDbfs + marginDb;
            EXPECT_EQ(
                decode(keySequence(22050, kAllKeys, burst), 1, c.thresholdDbfs, c.setExplicitly),
                marginDb > 0 ? kAllKeys : "")
                << "threshold " << c.thresholdDbfs << " dBFS, tones " << marginDb << " dB";
        }
    }
}

// The operator moves the slider while listening.
TEST(DtmfDecoder, ThresholdChangedWhileRunningAppliesToWhatFollows) {
    const int rate = 22050;
    DtmfBurst quiet;
    quiet.lowDbfs = quiet.highDbfs = -50.0;
    const Samples tones = keySequence(rate, "5", quiet).mono();
    DtmfDecoder decoder;
    std::string found;
    decoder.onDigit = [&found](char digit) { found += digit; };
    ASSERT_TRUE(decoder.start(rate, 1));
    auto feed = [&decoder](std::span<const std::int16_t> block) { decoder.feed(block); };
    feedInCaptureBlocks(tones, rate, 1, feed);
    EXPECT_EQ(found, "");
    decoder.setThresholdDbfs(-55.0);
    feedInCaptureBlocks(tones, rate, 1, feed);
    EXPECT_EQ(found, "5");
}

// The bursts of the range tape the decoder takes, by level (dBm0), fed in
// 5 ms blocks so that each digit is told apart by when it comes: during its
// burst or the silence after it. Any other digit, or a second one for a
// burst, is kept in `stray`.
std::vector<int> rangeTapeLevelsTaken(double thresholdDbfs, std::string& stray) {
    const int rate = 22050;
    const double leadMs = 200.0;
    DtmfDecoder decoder;
    decoder.setThresholdDbfs(thresholdDbfs);
    EXPECT_TRUE(decoder.start(rate, 1));
    const Samples tape = RangeTape::build(rate, leadMs).mono();
    std::vector<bool> taken(RangeTape::kBursts, false);
    std::size_t fed = 0;
    decoder.onDigit = [&](char digit) {
        const double ms = 1000.0 * static_cast<double>(fed) / rate - leadMs;
        const auto burst = static_cast<int>(std::floor(ms / RangeTape::kPeriodMs));
        if (digit != RangeTape::kDigit || burst < 0 || burst >= RangeTape::kBursts ||
            taken[static_cast<std::size_t>(burst)])
            stray += digit;
        else
            taken[static_cast<std::size_t>(burst)] = true;
    };
    const std::size_t step = static_cast<std::size_t>(rate) / 200;
    while (fed < tape.size()) {
        const std::size_t n = std::min(step, tape.size() - fed);
        fed += n;
        decoder.feed(std::span<const std::int16_t>(tape.data() + fed - n, n));
    }
    std::vector<int> levels;
    for (int i = 0; i < RangeTape::kBursts; ++i)
        if (taken[static_cast<std::size_t>(i)])
            levels.push_back(RangeTape::levelDbm0(i));
    return levels;
}

// The dynamic-range procedure of the DTMF test tape (digit 1 in 50 ms
// bursts, both tones from +3 down to -50 dBm0 in 1 dB steps), at the slider's
// default and at both its ends: every burst from the top, clipped at full
// scale, down to 1 dB above the floor is taken, none 1 dB below it or lower
// (the burst right at it may go either way). The standard asks at least 35
// of the 54.
TEST(DtmfDecoder, TheRangeTapeIsTakenFromItsTopDownToTheFloor) {
    struct RangeCase {
        const char* name;
        int slider;
        int lowestTakenDbm0;
    };
    const RangeCase cases[] = {
        {"default", DtmfLogState::kDefaultThreshold, -41},
        {"noisy channel end", 0, -31},
        {"weak receiver end", -20, RangeTape::kBottomDbm0},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const double floorDbfs = DtmfReception::thresholdDbfs(c.slider);
        std::string stray;
        const std::vector<int> levels = rangeTapeLevelsTaken(floorDbfs, stray);
        EXPECT_EQ(stray, "");
        ASSERT_FALSE(levels.empty());
        EXPECT_EQ(levels.front(), RangeTape::kTopDbm0);
        // Taken without a gap down to the lowest expected, then at most the
        // burst at the floor itself.
        std::vector<int> expected;
        for (int dbm0 = RangeTape::kTopDbm0; dbm0 >= c.lowestTakenDbm0; --dbm0)
            expected.push_back(dbm0);
        std::vector<int> expectedWithBoundary = expected;
        if (c.lowestTakenDbm0 > RangeTape::kBottomDbm0)
            expectedWithBoundary.push_back(c.lowestTakenDbm0 - 1);
        EXPECT_TRUE(levels == expected || levels == expectedWithBoundary)
            << "lowest taken " << levels.back() << " dBm0 of " << levels.size();
        EXPECT_GE(levels.size(), 35u) << "bursts taken";
        // As captured: the same count in 60 ms blocks, at any rate.
        for (const CaptureFormat f : {kMono8k, kMono22k, kStereo48k}) {
            const std::string found = decode(RangeTape::build(f.rate), f.channels, floorDbfs, true);
            EXPECT_EQ(found, std::string(levels.size(), RangeTape::kDigit)) << f;
        }
    }
}

// The tape's top level, +3 dBm0 a tone: the pair's sum clips at full scale,
// and every key is still taken (the receiver has no ceiling; clipping
// first loses keys about 5 dB higher).
TEST_P(DtmfCaptureFormats, EveryKeyIsTakenAtPlus3Dbm0ThoughClipped) {
    const CaptureFormat f = GetParam();
    DtmfBurst burst{.onMs = RangeTape::kBurstMs, .offMs = RangeTape::kBurstMs};
    burst.lowDbfs = burst.highDbfs = dbm0ToDbfs(RangeTape::kTopDbm0);
    EXPECT_EQ(decode(keySequence(f.rate, kAllKeys, burst), f.channels), kAllKeys);
}

// Two 20 ms halves of one tone, with the station going on the air between
// them: neither half is a digit, and they must not make one together.
// At 8 kHz there is no resampler: only the receivers' reset is at stake.
TEST(DtmfDecoder, ResetBetweenTwoHalvesOfAToneInventsNoDigit) {
    for (int rate : {8000, 22050}) {
        const std::size_t block = captureBlockFrames(rate);
        SignalBuilder signal(rate);
        // Whole blocks of silence, then the tone straddling the next boundary.
        signal.silence(1000.0 * static_cast<double>(3 * block) / rate - 20.0);
        signal.pair('5', {.onMs = 40.0, .offMs = 200.0});
        const Samples samples = signal.mono();
        for (bool resetMidTone : {false, true}) {
            DtmfDecoder decoder;
            std::string found;
            decoder.onDigit = [&found](char digit) { found += digit; };
            ASSERT_TRUE(decoder.start(rate, 1));
            std::size_t fed = 0;
            feedInCaptureBlocks(samples, rate, 1, [&](std::span<const std::int16_t> b) {
                if (resetMidTone && fed == 3 * block)
                    decoder.reset();
                decoder.feed(b);
                fed += b.size();
            });
            // Without the reset the whole 40 ms tone is heard: the split is real.
            EXPECT_EQ(found, resetMidTone ? "" : "5") << rate << " Hz";
        }
    }
}

TEST(DtmfDecoder, DecodesAgainAfterReset) {
    const int rate = 48000;
    DtmfDecoder decoder;
    std::string found;
    decoder.onDigit = [&found](char digit) { found += digit; };
    ASSERT_TRUE(decoder.start(rate, 1));
    auto feed = [&decoder](std::span<const std::int16_t> block) { decoder.feed(block); };
    feedInCaptureBlocks(keySequence(rate, "12", {}).mono(), rate, 1, feed);
    decoder.reset();
    feedInCaptureBlocks(keySequence(rate, "34", {}).mono(), rate, 1, feed);
    EXPECT_EQ(found, "1234");
}

TEST(DtmfDecoder, SilenceAndSteadyOffsetsGiveNothing) {
    for (const CaptureFormat f : {kMono8k, kMono22k, kStereo48k}) {
        for (std::int16_t level : {std::int16_t{0}, std::int16_t{12000}, std::int16_t{-32768}}) {
            DtmfDecoder decoder;
            std::string found;
            decoder.onDigit = [&found](char digit) { found += digit; };
            ASSERT_TRUE(decoder.start(f.rate, f.channels));
            const Samples block(captureBlockFrames(f.rate) * static_cast<std::size_t>(f.channels),
                                level);
            for (int i = 0; i < 20; ++i)
                decoder.feed(block);
            EXPECT_EQ(found, "") << f << " level " << level;
        }
    }
}

TEST(DtmfDecoder, BlocksAreIgnoredUnlessStarted) {
    const int rate = 22050;
    const Samples tones = keySequence(rate, "159", {}).mono();
    DtmfDecoder decoder;
    std::string found;
    decoder.onDigit = [&found](char digit) { found += digit; };
    auto feed = [&decoder](std::span<const std::int16_t> block) { decoder.feed(block); };

    feedInCaptureBlocks(tones, rate, 1, feed);
    EXPECT_FALSE(decoder.running());
    EXPECT_EQ(found, "");

    ASSERT_TRUE(decoder.start(rate, 1));
    EXPECT_TRUE(decoder.running());
    feedInCaptureBlocks(tones, rate, 1, feed);
    EXPECT_EQ(found, "159");

    decoder.stop();
    EXPECT_FALSE(decoder.running());
    feedInCaptureBlocks(tones, rate, 1, feed);
    decoder.reset();
    EXPECT_EQ(found, "159");

    // Started again at another rate: a fresh receiver.
    const Samples tones8k = keySequence(8000, "#", {}).mono();
    ASSERT_TRUE(decoder.start(8000, 1));
    feedInCaptureBlocks(tones8k, 8000, 1, feed);
    EXPECT_EQ(found, "159#");
}

TEST(DtmfDecoder, StartRefusesARateOrChannelCountThatCannotBe) {
    DtmfDecoder decoder;
    EXPECT_FALSE(decoder.start(0, 1));
    EXPECT_FALSE(decoder.running());
    EXPECT_FALSE(decoder.start(-22050, 1));
    EXPECT_FALSE(decoder.start(22050, 0));
    EXPECT_FALSE(decoder.running());
    // A refused start leaves it stopped, not running at the previous rate.
    ASSERT_TRUE(decoder.start(22050, 1));
    EXPECT_FALSE(decoder.start(0, 1));
    EXPECT_FALSE(decoder.running());
}

TEST(DtmfDecoder, EveryCaptureRateIsTaken) {
    for (int rate : {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000}) {
        for (int channels : {1, 2})
            EXPECT_EQ(decode(keySequence(rate, "7D", {}), channels), "7D")
                << rate << " Hz, " << channels << " channel(s)";
    }
}

// The handler may end the decoder's life: nothing of it is used afterwards
// (the sanitizer build catches a use after free).
TEST(DtmfDecoder, TheDigitHandlerMayStopOrDestroyTheDecoder) {
    const int rate = 22050;
    const Samples tones = keySequence(rate, "12", {}).mono();
    {
        DtmfDecoder decoder;
        std::string found;
        decoder.onDigit = [&](char digit) {
            found += digit;
            decoder.stop();
        };
        ASSERT_TRUE(decoder.start(rate, 1));
        feedInCaptureBlocks(tones, rate, 1,
                            [&decoder](std::span<const std::int16_t> b) { decoder.feed(b); });
        EXPECT_EQ(found, "1");
    }
    {
        auto decoder = std::make_unique<DtmfDecoder>();
        std::string found;
        decoder->onDigit = [&](char digit) {
            found += digit;
            decoder.reset();
        };
        ASSERT_TRUE(decoder->start(rate, 1));
        feedInCaptureBlocks(tones, rate, 1, [&decoder](std::span<const std::int16_t> b) {
            if (decoder)
                decoder->feed(b);
        });
        EXPECT_EQ(found, "1");
        EXPECT_EQ(decoder, nullptr);
    }
}

TEST(DtmfDecoder, MayBeDestroyedInAnyState) {
    { DtmfDecoder never; }
    {
        DtmfDecoder running;
        ASSERT_TRUE(running.start(44100, 2));
        const Samples half(captureBlockFrames(44100), 1000);
        running.feed(half);
    }
    {
        DtmfDecoder stopped;
        ASSERT_TRUE(stopped.start(8000, 1));
        stopped.stop();
        stopped.stop();
    }
    {
        DtmfDecoder refused;
        EXPECT_FALSE(refused.start(0, 1));
    }
}

} // namespace
