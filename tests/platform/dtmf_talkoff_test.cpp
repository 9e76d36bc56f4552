// Talk-off: minutes of speech read by espeak-ng, one text per language
// (tests/data/speech), each read by two voices, and minutes of music, through
// the DTMF decoder as the capture delivers it (60 ms blocks at espeak-ng's
// 22050 Hz, resampled by the decoder). Neither must ever pass for a digit:
// at the slider's default and at both its ends, at the signal's own level
// (up to full scale) and 30 dB lower (a weak receiver, near the lowest
// floors). Each test makes its signal once and uses it at every threshold.

#include "dtmf/dtmfdecoder.h"
#include "dtmf/dtmflog.h"

#include "dtmfsignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using ondrix::DtmfLogState;
using ondrix::DtmfReception;
using ondrix::dtmf::DtmfDecoder;
using namespace ondrix::test;

namespace {

// The digits found in `signal`, then in the 16 keys sent right after it on
// the same stream: the second part shows the decoder still listening.
struct Heard {
    std::string inSignal;
    std::string afterSignal;
};

Heard listen(const Samples& signal, int rate, double thresholdDbfs) {
    DtmfDecoder decoder;
    std::string found;
    decoder.onDigit = [&found](char digit) { found += digit; };
    decoder.setThresholdDbfs(thresholdDbfs);
    EXPECT_TRUE(decoder.start(rate, 1));
    auto feed = [&decoder](std::span<const std::int16_t> block) { decoder.feed(block); };
    feedInCaptureBlocks(signal, rate, 1, feed);
    Heard heard;
    heard.inSignal = found;
    found.clear();
    SignalBuilder keys(rate);
    keys.silence(200.0).digits(kAllDtmfKeys, {}).silence(200.0);
    feedInCaptureBlocks(keys.mono(), rate, 1, feed);
    heard.afterSignal = found;
    return heard;
}

class DtmfTalkOff : public testing::TestWithParam<std::string> {};

std::vector<std::string> readings() {
    std::vector<std::string> names;
    for (const SpeechText& text : speechTexts())
        names.push_back(text.name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Speech, DtmfTalkOff, testing::ValuesIn(readings()),
                         [](const testing::TestParamInfo<std::string>& reading) {
                             return reading.param;
                         });

struct Threshold {
    const char* name;
    int slider;
};
const Threshold kThresholds[] = {
    {"default", DtmfLogState::kDefaultThreshold},
    {"noisy channel end", 0},
    {"weak receiver end", -20},
};

Samples attenuated(const Samples& signal, double db) {
    const double gain = std::pow(10.0, db / 20.0);
    Samples out(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i)
        out[i] = static_cast<std::int16_t>(std::lround(signal[i] * gain));
    return out;
}

// No digit in `signal` at any threshold or level, and the keys after it.
void expectNoTalkOff(const Samples& signal, int rate) {
    for (double levelDb : {0.0, -30.0}) {
        const Samples heardSignal = levelDb == 0.0 ? signal : attenuated(signal, levelDb);
        for (const Threshold& t : kThresholds) {
            const double dbfs = DtmfReception::thresholdDbfs(t.slider);
            const Heard heard = listen(heardSignal, rate, dbfs);
            EXPECT_EQ(heard.inSignal, "")
                << t.name << " (" << dbfs << " dBFS), signal " << levelDb << " dB";
            EXPECT_EQ(heard.afterSignal, std::string(kAllDtmfKeys))
                << t.name << " (" << dbfs << " dBFS), signal " << levelDb << " dB";
        }
    }
}

TEST_P(DtmfTalkOff, SpeechIsNeverTakenForADigit) {
    SpeechText text;
    for (const SpeechText& t : speechTexts())
        if (t.name == GetParam())
            text = t;
    std::string error;
    const Samples speech = synthesiseSpeech(text, &error);
    ASSERT_FALSE(speech.empty()) << error;
    const int rate = speechRate();
    // Minutes of it, at a level that reaches the top of the scale.
    EXPECT_GT(speech.size(), static_cast<std::size_t>(rate) * 120);
    expectNoTalkOff(speech, rate);
}

// Three pieces, each its own keys, chords and timbres, two minutes each.
TEST(DtmfTalkOffMusic, MusicIsNeverTakenForADigit) {
    const int rate = 22050;
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("piece " + std::to_string(seed));
        expectNoTalkOff(synthesiseMusic(rate, 120.0, seed), rate);
    }
}

} // namespace
