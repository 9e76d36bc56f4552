// Talk-off: minutes of speech read by espeak-ng, one text per language
// (tests/data/speech), each read by two voices, through the DTMF decoder as
// the capture delivers it (60 ms blocks at espeak-ng's 22050 Hz, resampled
// by the decoder). Speech must never pass for a digit. Each test synthesises
// its own reading once and uses it at both thresholds.

#include "dtmf/dtmfdecoder.h"

#include "dtmfsignals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ondrix::dtmf::DtmfDecoder;
using namespace ondrix::test;

namespace {

// The digits found in `speech`, then in the 16 keys sent right after it on
// the same stream: the second part shows the decoder still listening.
struct Heard {
    std::string inSpeech;
    std::string afterSpeech;
};

Heard listen(const Samples& speech, int rate, double thresholdDbfs) {
    DtmfDecoder decoder;
    std::string found;
    decoder.onDigit = [&found](char digit) { found += digit; };
    decoder.setThresholdDbfs(thresholdDbfs);
    EXPECT_TRUE(decoder.start(rate, 1));
    auto feed = [&decoder](std::span<const std::int16_t> block) { decoder.feed(block); };
    feedInCaptureBlocks(speech, rate, 1, feed);
    Heard heard;
    heard.inSpeech = found;
    found.clear();
    SignalBuilder keys(rate);
    keys.silence(200.0).digits(kAllDtmfKeys, {}).silence(200.0);
    feedInCaptureBlocks(keys.mono(), rate, 1, feed);
    heard.afterSpeech = found;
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

    // The default threshold, and the most sensitive the operator can set.
    for (double threshold : {-30.0, -50.0}) {
        const Heard heard = listen(speech, rate, threshold);
        EXPECT_EQ(heard.inSpeech, "") << "threshold " << threshold << " dBFS";
        EXPECT_EQ(heard.afterSpeech, std::string(kAllDtmfKeys))
            << "threshold " << threshold << " dBFS";
    }
}

} // namespace
