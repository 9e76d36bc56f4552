/*
 * Tests CaptureChain on a fake input and clock, wired in the fixture to a fake on-air source, a
 * decoder spy and a sink spy before start. Each block read is given unchanged to the decoder and,
 * while the panel is open, given to the sink with gain and a level. A block heard while the
 * station was on the air, or within 500 ms after it, is marked as not heard. The tests also check
 * that only whole blocks are read, that a count of lost samples is reported once, and that an
 * input that fails or will not start leaves the chain idle.
 */
#include "audio/capturechain.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace ondrix;
using namespace ondrix::audio;
using namespace ondrix::test;

namespace {

class FakeOnAir : public OnAirSource {
public:
    // Read by the chain when a step notes the on-air state, or on poll.
    bool on = false;
    bool onAir() const override { return on; }
};

struct Heard {
    // Only the first sample is kept, enough to see whether gain was applied.
    std::int16_t first;
    int channels;
    int rate;
    bool heard;
};

class DecoderSpy : public HeardBlockListener {
public:
    std::vector<Heard> blocks;
    void feed(std::span<const std::int16_t> block, int channels, int rate, bool heard) override {
        // An empty block is recorded as 0.
        blocks.push_back({block.empty() ? std::int16_t{0} : block[0], channels, rate, heard});
    }
};

class SinkSpy : public ProcessedBlockSink {
public:
    std::vector<ProcessedBlock> blocks;
    std::vector<std::int16_t> firsts;
    void processedBlock(const ProcessedBlock& b) override {
        blocks.push_back(b);
        firsts.push_back(b.samples.empty() ? std::int16_t{0} : b.samples[0]);
    }
};

class CaptureChainTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakeAudioInput input;
    EventBus events;
    RecorderState state;
    FakeOnAir onAir;
    DecoderSpy decoder;
    SinkSpy sink;
    CaptureChain chain{state, input, clock, events};

    CaptureChainTest() {
        input.clock = &clock;
        state.open = true;
        // The filter would bend a constant block; levels here are the values'.
        state.filter = false;
        chain.setOnAirSource(&onAir);
        chain.setHeardBlockListener(&decoder);
        chain.setSink(&sink);
    }
    void start() {
        // Default device, mono, at 22050 Hz.
        ASSERT_TRUE(chain.start(QString(), false, 22050));
        ASSERT_TRUE(state.listening);
    }
    // The station goes on the air at `fromMs` and off at `toMs`, as its
    // steps note it.
    void sendBetween(qint64 fromMs, qint64 toMs) {
        // The clock is set before each noteOnAir, so the chain records the times of going on and
        // off the air.
        clock.mono = fromMs;
        onAir.on = true;
        chain.noteOnAir();
        clock.mono = toMs;
        onAir.on = false;
        chain.noteOnAir();
    }
};

TEST_F(CaptureChainTest, OwnSendingIsJudgedByWhenABlockWasHeardWithA500MsGuard) {
    start();
    const qint64 on = 2'000'000, off = 2'003'000;
    sendBetween(on, off);
    struct Case {
        const char* what;
        qint64 heardAtMs; // a 60 ms block
        bool heard;
    };
    // A 60 ms block heard at on - 60 ends just as the sending starts and counts as heard; one that
    // starts 1 ms later overlaps it. The guard ends 500 ms after off.
    const Case cases[] = {
        {"ends as the sending starts", on - 60, true},
        {"overlaps its start", on - 59, false},
        {"during it", on + 1000, false},
        {"just after it", off, false},
        {"within the guard", off + 499, false},
        {"past the guard", off + 500, true},
    };
    // All read long after: a late read does not change the judgement.
    for (const Case& c : cases)
        input.pushBlock(1000, c.heardAtMs);
    // Read 10 s after the sending, so the judgement depends only on each block's own time.
    clock.mono = off + 10'000;
    ASSERT_EQ(chain.poll(), CaptureChain::Polled::Blocks);
    ASSERT_EQ(decoder.blocks.size(), std::size(cases));
    ASSERT_EQ(sink.blocks.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(decoder.blocks[i].heard, cases[i].heard) << cases[i].what;
        EXPECT_EQ(sink.blocks[i].heard, cases[i].heard) << cases[i].what;
        // ownSending is the exact inverse of the heard mark for each case.
        EXPECT_EQ(chain.ownSending(cases[i].heardAtMs, kBlockMs), !cases[i].heard) << cases[i].what;
    }
}

TEST_F(CaptureChainTest, WhileOnTheAirEveryLaterBlockIsItsOwn) {
    start();
    // Going on the air is not noted here; the poll notes it itself.
    onAir.on = true;
    // Noted by the poll itself.
    input.pushBlock(1000);
    clock.advanceMs(60);
    EXPECT_EQ(chain.poll(), CaptureChain::Polled::Blocks);
    // Once on the air, any later time is the station's own, and earlier times are not.
    EXPECT_TRUE(chain.ownSending(clock.mono + 3'600'000, kBlockMs));
    EXPECT_FALSE(chain.ownSending(clock.mono - 10'000, kBlockMs));
}

TEST_F(CaptureChainTest, TheDecoderHearsTheBlockBeforeGainAndWithThePanelClosed) {
    start();
    // +6 dB, about twice the values.
    state.gain.value = 120;
    input.pushBlock(1000);
    clock.advanceMs(60);
    chain.poll();
    ASSERT_EQ(decoder.blocks.size(), 1u);
    EXPECT_EQ(decoder.blocks[0].first, 1000);
    EXPECT_EQ(decoder.blocks[0].channels, 1);
    EXPECT_EQ(decoder.blocks[0].rate, 22050);
    ASSERT_EQ(sink.blocks.size(), 1u);
    // 1000 times 10 to the power 6/20 is about 1995.
    EXPECT_NEAR(sink.firsts[0], 1995, 2);
    // The level is relative to 32768 full scale: 20·log10(32768) is 90.3089.
    EXPECT_NEAR(sink.blocks[0].levelDb, 20 * std::log10(double(sink.firsts[0])) - 90.3089, 0.001);
    EXPECT_DOUBLE_EQ(chain.levelDb(), sink.blocks[0].levelDb);

    // Listening for the decoder alone: nothing is processed.
    state.open = false;
    input.pushBlock(1000);
    clock.advanceMs(60);
    chain.poll();
    EXPECT_EQ(decoder.blocks.size(), 2u);
    EXPECT_EQ(sink.blocks.size(), 1u);
}

TEST_F(CaptureChainTest, OnlyWholeBlocksAreReadAndLossesAreSaid) {
    QStringList said;
    events.subscribe([&](const Event& e) {
        if (e.kind == EventKind::Error)
            said << e.text;
    });
    start();
    // 1000 samples are less than one 60 ms block at 22050 Hz, which is 1323 samples, so nothing is
    // read.
    input.push(1000, 500);
    EXPECT_EQ(chain.poll(), CaptureChain::Polled::Nothing);
    input.push(400, 500);
    input.dropped = 300;
    // Now 1400 samples are queued: one block is read, 77 remain, and the 300 dropped samples are
    // reported.
    EXPECT_EQ(chain.poll(), CaptureChain::Polled::Blocks);
    EXPECT_EQ(input.available(), 1400 - 1323);
    EXPECT_EQ(chain.overruns(), 300u);
    EXPECT_EQ(said, QStringList{"Capture en retard : 300 échantillons perdus"});
    // The same count again is not said again.
    chain.poll();
    EXPECT_EQ(said.size(), 1);
}

TEST_F(CaptureChainTest, AFailedInputIsReportedAndAStoppedOneReadsNothing) {
    start();
    input.lost = true;
    // A lost input is reported by the poll; after stop, neither listening nor the input stays
    // running.
    EXPECT_EQ(chain.poll(), CaptureChain::Polled::InputLost);
    chain.stop();
    EXPECT_FALSE(state.listening);
    EXPECT_FALSE(input.isRunning());
    EXPECT_EQ(chain.poll(), CaptureChain::Polled::Nothing);
}

TEST_F(CaptureChainTest, AnInputThatWillNotStartLeavesTheChainIdle) {
    input.refuse = true;
    // The refused start leaves the chain idle; the next attempt passes the device on, and stereo
    // true gives 2 channels at 48000 Hz.
    EXPECT_FALSE(chain.start(QStringLiteral("carte_usb"), true, 48000));
    EXPECT_FALSE(state.listening);
    input.refuse = false;
    ASSERT_TRUE(chain.start(QStringLiteral("carte_usb"), true, 48000));
    EXPECT_EQ(input.device, QStringLiteral("carte_usb"));
    EXPECT_EQ(input.channels, 2);
    EXPECT_EQ(chain.format().rate, 48000);
}

} // namespace
