// The tone output on the rig's null sink: a DTMF pair played through it is
// heard and decoded, "drained" comes after its last sample, a held tone
// sounds until stop() or its release, volume and mute follow the player's
// rules, and a named output absent plays nothing anywhere.

#include "platform/pushtoneoutput.h"

#include "dtmf/dtmfdecoder.h"
#include "dtmf/tonepair.h"

#include "audiorig.h"
#include "capture.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

using namespace ondrix;
using namespace ondrix::test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRate = NullSinkRecorder::kRate;
constexpr double kThreshold = 0.02;
// The null sink renders a little ahead of the clock: times on the recording
// hold within this.
constexpr double kCaptureSlackS = 0.02;
// Only catches a notification lost or far too late; figures belong to bench/.
constexpr double kLateS = 1.0;

std::string decode(const std::vector<int16_t>& recording) {
    dtmf::DtmfDecoder decoder;
    std::string heard;
    decoder.onDigit = [&](char d) { heard += d; };
    EXPECT_TRUE(decoder.start(kRate, 1));
    const size_t block = kRate * 60 / 1000;
    for (size_t i = 0; i < recording.size(); i += block)
        decoder.feed(std::span(recording).subspan(i, std::min(block, recording.size() - i)));
    return heard;
}

std::string text(const QString& s) {
    return s.toStdString();
}

class ToneOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString problem = rigProblem();
        ASSERT_TRUE(problem.isEmpty()) << text(problem);
        output.onDrained = [this] {
            ++drained;
            drainedAt = Clock::now();
            EXPECT_FALSE(output.isPlaying()) << "drained while still playing";
        };
        output.onFailed = [this] { ++failed; };
        ASSERT_TRUE(recorder.start()) << text(recorder.error());
    }

    bool waitForEnd() {
        return QTest::qWaitFor([&] { return drained + failed > 0; }, 5000);
    }

    PushToneOutput output;
    NullSinkRecorder recorder;
    int drained = 0;
    int failed = 0;
    Clock::time_point drainedAt;
};

TEST_F(ToneOutputTest, APairIsHeardAfterItsLeadAndDrainedAfterItsLastSample) {
    const auto pair = dtmf::tonePair('7', 300.0, kRate);
    output.setLeadSilenceMs(200);
    const auto playedAt = Clock::now();
    ASSERT_TRUE(output.play(pair, kRate)) << text(output.problem());
    EXPECT_TRUE(output.isPlaying());
    EXPECT_EQ(drained, 0) << "drained from inside play()";
    ASSERT_TRUE(waitForEnd());
    const double reportedAt = recorder.secondsAt(drainedAt);
    EXPECT_FALSE(QTest::qWaitFor([&] { return drained + failed > 1; }, 1000));
    const auto rec = stopWhenCaughtUp(recorder);

    EXPECT_EQ(drained, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(decode(rec), "7");
    const auto spans = soundSpans(rec, kRate, kThreshold, 0.05);
    ASSERT_EQ(spans.size(), 1u) << describe(spans);
    EXPECT_NEAR(spans[0].length(), 0.3, 0.03) << describe(spans);
    EXPECT_GT(spans[0].start, recorder.secondsAt(playedAt) + 0.2 - kCaptureSlackS)
        << "the lead of silence was not played first";
    EXPECT_GT(reportedAt, spans[0].end - kCaptureSlackS) << describe(spans);
    EXPECT_LT(reportedAt, spans[0].end + kLateS) << describe(spans);
}

TEST_F(ToneOutputTest, AHeldToneSoundsUntilStoppedOrReleased) {
    for (const bool release : {false, true}) {
        SCOPED_TRACE(release ? "released" : "stopped");
        drained = failed = 0;
        dtmf::HeldTonePair held('#', kRate);
        ASSERT_TRUE(
            output.playFrom([&](float* out, qsizetype max) { return held.read(out, max); }, kRate))
            << text(output.problem());
        // Held well past a short key press, then let go.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return soundSeconds(recorder.samples(), kRate, kThreshold) > 0.6; }, 5000));
        const auto endedAt = Clock::now();
        if (release) {
            held.release();
            ASSERT_TRUE(waitForEnd());
            EXPECT_EQ(drained, 1);
        } else {
            output.stop();
            EXPECT_FALSE(output.isPlaying());
            EXPECT_FALSE(QTest::qWaitFor([&] { return drained + failed > 0; }, 1500));
            EXPECT_EQ(drained, 0);
        }
        EXPECT_EQ(failed, 0);
        const auto rec = stopWhenCaughtUp(recorder, 0.2);
        EXPECT_EQ(decode(rec), "#");
        const auto spans = soundSpans(rec, kRate, kThreshold, 0.05);
        ASSERT_EQ(spans.size(), 1u) << describe(spans);
        EXPECT_LT(spans[0].end, recorder.secondsAt(endedAt) + kLateS) << describe(spans);
        EXPECT_LT(spans[0].length(), 2.5) << "sounded on after the key was let go";
        ASSERT_TRUE(recorder.start()) << text(recorder.error());
    }
}

TEST_F(ToneOutputTest, VolumeAndMuteFollowThePlayersRules) {
    struct Case {
        const char* name;
        int volume;
        bool mute;
        double expectedRms; // against the pair at full volume
    };
    const Case cases[] = {
        {"full", 0, false, 1.0},
        {"-6 dB", -600, false, std::pow(10.0, -6.0 / 20.0)},
        {"muted", 0, true, 0.0},
        {"silent end of the scale", -2500, false, 0.0},
    };
    const auto pair = dtmf::tonePair('1', 300.0, kRate);
    double fullRms = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drained = failed = 0;
        output.setVolume(c.volume);
        output.setMute(c.mute);
        EXPECT_EQ(output.volume(), c.volume);
        EXPECT_EQ(output.mute(), c.mute);
        ASSERT_TRUE(output.play(pair, kRate)) << text(output.problem());
        // Silent or not, the sound ends: the transmitter is released.
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(drained, 1);
        const auto rec = stopWhenCaughtUp(recorder);
        const double level = rms(rec, kRate, 0.0, static_cast<double>(rec.size()) / kRate);
        if (c.expectedRms == 1.0)
            fullRms = level;
        ASSERT_GT(fullRms, 0.0);
        if (c.expectedRms == 0.0)
            EXPECT_NEAR(soundSeconds(rec, kRate, 0.002), 0.0, 0.01);
        else
            EXPECT_NEAR(level / fullRms, c.expectedRms, 0.05);
        ASSERT_TRUE(recorder.start()) << text(recorder.error());
    }
}

// With the transmitter keyed for the tones, the room must not hear them and
// the air must not get a dead carrier: a named output absent plays nothing.
TEST_F(ToneOutputTest, ANamedOutputAbsentPlaysNothingAndFails) {
    const QString absent = QStringLiteral("ondrix_no_such_sink");
    output.setOutputDevice(absent);
    const auto pair = dtmf::tonePair('0', 300.0, kRate);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        failed = 0;
        if (output.play(pair, kRate)) {
            ASSERT_TRUE(waitForEnd());
            EXPECT_EQ(failed, 1);
        }
        EXPECT_FALSE(output.isPlaying());
        EXPECT_EQ(text(output.problem()), "sortie audio « " + text(absent) + " » absente");
    }
    EXPECT_EQ(drained, 0);
    EXPECT_NEAR(soundSeconds(stopWhenCaughtUp(recorder, 0.4), kRate, kThreshold), 0.0, 0.01)
        << "heard on the default output";
}

} // namespace
