#include "audio/squelch.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ondrix;
using namespace ondrix::audio;

namespace {

// Stands for "Enregistrer ici": opening ticks it and starts a recording,
// closing unticks it and lets the squelch go, as the recorder does.
class FakeTarget : public SquelchTarget {
public:
    explicit FakeTarget(RecorderState& state) : state_(state) {}
    Squelch* squelch = nullptr;
    bool mayStart = true;
    int opens = 0, closes = 0;
    bool recordingMayStart() const override { return mayStart; }
    bool openRecording() override {
        ++opens;
        state_.recordChecked = true;
        state_.recording = true;
        return true;
    }
    void closeRecording() override {
        ++closes;
        state_.recordChecked = false;
        state_.recording = false;
        squelch->release();
    }

private:
    RecorderState& state_;
};

class SquelchTest : public ::testing::Test {
protected:
    RecorderState state;
    RadioLinkState radio;
    FakeTarget target{state};
    Squelch squelch{state, radio, target};

    SquelchTest() {
        target.squelch = &squelch;
        state.squelch.value = -30;
    }
    void loud() { squelch.block(-10.0, true); }
    void quiet() { squelch.block(-50.0, true); }
};

TEST_F(SquelchTest, OpensOnlyOnAFreshBlockAtTheThresholdHeardOffTheAir) {
    struct Case {
        const char* what;
        double levelDb;
        bool heard;
        bool carrierDetect;
        bool operatorRecording;
        bool mayStart;
        bool opens;
    };
    // The level's whole dB (floor) against the threshold, −30.
    const Case cases[] = {
        {"at the threshold", -30.0, true, false, false, true, true},
        {"within its dB", -29.01, true, false, false, true, true},
        {"just below", -30.01, true, false, false, true, false},
        {"the station's own sending", -10.0, false, false, false, true, false},
        {"carrier detect decides", -10.0, true, true, false, true, false},
        {"the operator records", -10.0, true, false, true, true, false},
        {"a file cannot start now", -10.0, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        RecorderState s;
        s.squelch.value = -30;
        s.recordChecked = c.operatorRecording;
        RadioLinkState r;
        r.carrierDetectOn = c.carrierDetect;
        FakeTarget t{s};
        t.mayStart = c.mayStart;
        Squelch sq{s, r, t};
        t.squelch = &sq;
        sq.block(c.levelDb, c.heard);
        EXPECT_EQ(t.opens, c.opens ? 1 : 0) << c.what;
        EXPECT_EQ(s.squelchTimer.enabled, c.opens) << c.what;
        EXPECT_EQ(sq.holdsRecording(), c.opens) << c.what;
    }
}

TEST_F(SquelchTest, AHeldBackBlockDoesNotOpenItLater) {
    radio.carrierDetectOn = true;
    loud();
    radio.carrierDetectOn = false;
    // Neither the check nor a quiet block opens on what was heard before.
    squelch.check();
    quiet();
    EXPECT_EQ(target.opens, 0);
    loud();
    EXPECT_EQ(target.opens, 1);
    // Open: further loud blocks start nothing more.
    loud();
    EXPECT_EQ(target.opens, 1);
}

TEST_F(SquelchTest, ClosesAfterAWholeCheckOfQuietOnlyWhatItOpened) {
    // The check runs every 2 s (the squelch timer).
    EXPECT_EQ(state.squelchTimer.interval, 2000);
    loud();
    ASSERT_TRUE(state.recording);
    // The opening block alone does not hold it open past a check with
    // something loud in it.
    quiet();
    loud();
    quiet();
    squelch.check();
    EXPECT_TRUE(state.recording);
    for (int i = 0; i < 33; ++i)
        quiet();
    squelch.check();
    EXPECT_FALSE(state.recording);
    EXPECT_EQ(target.closes, 1);
    EXPECT_FALSE(state.squelchTimer.enabled);
    EXPECT_FALSE(squelch.holdsRecording());

    // The operator's recording: the check leaves it, and stops itself.
    state.recordChecked = state.recording = true;
    state.squelchTimer.enabled = true;
    squelch.check();
    EXPECT_TRUE(state.recording);
    EXPECT_EQ(target.closes, 1);
    EXPECT_FALSE(state.squelchTimer.enabled);
}

TEST_F(SquelchTest, TheOpeningBlockDoesNotHoldItOpenByItself) {
    loud();
    ASSERT_TRUE(state.recording);
    squelch.check();
    EXPECT_FALSE(state.recording);
}

TEST_F(SquelchTest, ARecordingEndedElsewhereIsNoLongerItsOwn) {
    loud();
    ASSERT_TRUE(squelch.holdsRecording());
    // Unticked by the operator, then ticked again by him.
    state.recordChecked = state.recording = false;
    squelch.release();
    state.recordChecked = state.recording = true;
    squelch.check();
    EXPECT_TRUE(state.recording);
    EXPECT_EQ(target.closes, 0);
}

TEST_F(SquelchTest, ANewCaptureForgetsWhatWasHeard) {
    loud();
    loud();
    squelch.reset();
    squelch.check();
    EXPECT_FALSE(state.recording);
}

} // namespace
