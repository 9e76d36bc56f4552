// The radio link alone, without the presenter: what holds the transmitter
// keyed, and the line's history on the serial port as holders come and go.

#include "radiolink/radiolink.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ondrix;
using namespace ondrix::test;

namespace {

// The fake port's log when keying from a closed port: it opens port 1, holds DTR low and raises
// RTS. kDropped is the pair logged when the line drops with the port left open.
const QStringList kKeyed{"open 1", "DTR 0", "RTS 1"};
const QStringList kDropped{"DTR 0", "RTS 0"};

// One RadioLink over fakes. Tests drive it through its handlers and check the fakes' logs, flags
// and counters.
class KeyingTest : public ::testing::Test {
protected:
    RadioLinkState radio;
    ShellState shell;
    OptionsState options;
    Params params;
    FakeSerial serial;
    FakeDialogs dialogs;
    RecordingSleeper sleeper;
    FakeRecorderWindow recorder;
    EventBus events;
    FakeClock clock;
    FakeCycleControl cycle;
    // Declared after every member it refers to, so all of them are constructed before the link
    // takes references to them.
    RadioLink link{RadioLink::State{radio, shell, options}, params, cycle,
                   RadioLink::Services{serial, dialogs, sleeper, recorder, events, clock}};
    // A sending of the beacon is under way (keyed for, not yet released).
    bool sending = false;

    // Picks port 1 of the three present ones and sets the hold and the transmit limit. Advancing
    // the clock by 10'000 ms later passes the limit set by DureeMaxEmission_Change(10). The log is
    // cleared last, so each test sees only the lines its own steps cause.
    KeyingTest() {
        serial.present = {1, 2, 3};
        link.PortComList_Change("1");
        link.MaintienPTT_Change(300);
        link.DureeMaxEmission_Change(10);
        // A stopped cycle releases its sending, as the beacon does.
        cycle.onStop = [this] {
            if (sending) {
                sending = false;
                link.releaseAfterSending();
            }
        };
        serial.log.clear();
    }

    // Returns and clears the log, so each check sees only the lines logged since the previous
    // call.
    QStringList take() {
        QStringList l = serial.log;
        serial.log.clear();
        return l;
    }
};

// One step a case can take; the switch in the test maps each to the link call that performs it.
enum class Op {
    SendingStarts,
    SendingEnds,
    TestDown,
    TestUp,
    Padlock,
    DtmfHolds,
    DtmfLetsGo,
    TailOver,
    TimeOut,
};

// Names a step in failure messages; the final return only serves values outside the enum.
const char* nameOf(Op op) {
    switch (op) {
    case Op::SendingStarts:
        return "sending starts";
    case Op::SendingEnds:
        return "sending ends";
    case Op::TestDown:
        return "TEST down";
    case Op::TestUp:
        return "TEST up";
    case Op::Padlock:
        return "padlock";
    case Op::DtmfHolds:
        return "DTMF holds";
    case Op::DtmfLetsGo:
        return "DTMF lets go";
    case Op::TailOver:
        return "tail over";
    case Op::TimeOut:
        return "time-out";
    }
    return "?";
}

} // namespace

// Each step and the line changes it makes; at the end the line is down and
// nothing holds it.
TEST_F(KeyingTest, OverlappingHoldersAndTheLinesHistory) {
    struct Step {
        Op op;
        QStringList lines;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // Keying again while the port is open logs only the DTR and RTS lines, without an open, as the
    // re-key within the tail shows.
    const Case cases[] = {
        {"TEST up during a sending; the sending's end drops it after the tail",
         {{Op::SendingStarts, kKeyed},
          {Op::TestDown, {}},
          {Op::TestUp, {}},
          {Op::SendingEnds, {}},
          {Op::TailOver, kDropped}}},
        {"a sending within TEST: TEST up drops it, without a tail",
         {{Op::TestDown, kKeyed},
          {Op::SendingStarts, {}},
          {Op::SendingEnds, {}},
          {Op::TailOver, {}},
          {Op::TestUp, kDropped}}},
        {"a sending's end under the padlock",
         {{Op::SendingStarts, kKeyed},
          {Op::Padlock, {}},
          {Op::SendingEnds, {}},
          {Op::TailOver, {}},
          {Op::Padlock, kDropped}}},
        {"the padlock opened during a sending",
         {{Op::Padlock, kKeyed},
          {Op::SendingStarts, {}},
          {Op::Padlock, {}},
          {Op::SendingEnds, {}},
          {Op::TailOver, kDropped}}},
        {"DTMF then a sending",
         {{Op::DtmfHolds, kKeyed},
          {Op::SendingStarts, {}},
          {Op::DtmfLetsGo, {}},
          {Op::SendingEnds, {}},
          {Op::TailOver, kDropped}}},
        {"a sending then DTMF",
         {{Op::SendingStarts, kKeyed},
          {Op::DtmfHolds, {}},
          {Op::SendingEnds, {}},
          {Op::DtmfLetsGo, kDropped}}},
        {"TEST under the padlock",
         {{Op::Padlock, kKeyed}, {Op::TestDown, {}}, {Op::TestUp, {}}, {Op::Padlock, kDropped}}},
        {"the padlock while TEST is down",
         {{Op::TestDown, kKeyed}, {Op::Padlock, {}}, {Op::TestUp, {}}, {Op::Padlock, kDropped}}},
        {"a sending again within the tail keeps the line up",
         {{Op::SendingStarts, kKeyed},
          {Op::SendingEnds, {}},
          {Op::SendingStarts, {"DTR 0", "RTS 1"}},
          {Op::TailOver, {}},
          {Op::SendingEnds, {}},
          {Op::TailOver, kDropped}}},
        // The time-out lets go of everything at once and drops the line once.
        {"time-out: sending and TEST",
         {{Op::SendingStarts, kKeyed},
          {Op::TestDown, {}},
          {Op::TimeOut, kDropped},
          {Op::TestUp, {}},
          {Op::TailOver, {}}}},
        {"time-out: sending and padlock",
         {{Op::Padlock, kKeyed}, {Op::SendingStarts, {}}, {Op::TimeOut, kDropped}}},
        {"time-out: DTMF and sending",
         {{Op::DtmfHolds, kKeyed},
          {Op::SendingStarts, {}},
          {Op::TimeOut, kDropped},
          {Op::DtmfLetsGo, {}}}},
        {"time-out: TEST and padlock",
         {{Op::TestDown, kKeyed}, {Op::Padlock, {}}, {Op::TimeOut, kDropped}, {Op::TestUp, {}}}},
        {"time-out: a sending alone", {{Op::SendingStarts, kKeyed}, {Op::TimeOut, kDropped}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool timedOut = false;
        bool hadSending = false;
        // Cycle stops and notices are counted per case, because the time-out is the only step
        // expected to cause either.
        cycle.stops = 0;
        dialogs.notices.clear();
        for (const Step& step : c.steps) {
            switch (step.op) {
            case Op::SendingStarts:
                // Marks the fake cycle running, so a time-out has a cycle to stop, and records in
                // hadSending that a sending took place.
                sending = hadSending = cycle.running = true;
                EXPECT_TRUE(link.keyForSending());
                break;
            case Op::SendingEnds:
                sending = false;
                link.releaseAfterSending();
                break;
            case Op::TestDown:
                link.CMDTest_MouseDown();
                break;
            case Op::TestUp:
                link.CMDTest_MouseUp();
                break;
            case Op::Padlock:
                link.PTTLock_Click();
                break;
            case Op::DtmfHolds:
                EXPECT_EQ(link.hold(Holder::Dtmf), KeyResult::Ok);
                break;
            case Op::DtmfLetsGo:
                EXPECT_EQ(link.letGo(Holder::Dtmf), KeyResult::Ok);
                break;
            case Op::TailOver:
                link.pttTailTick();
                break;
            case Op::TimeOut:
                timedOut = true;
                // Moves the fake clock past the transmit limit before the tick checks it.
                clock.advanceMs(10'000);
                link.transmitLimitTick();
                break;
            }
            // After every step: the exact lines logged, and the radio's flags kept equal to the
            // serial RTS and to the link's own holders.
            EXPECT_EQ(take(), step.lines) << nameOf(step.op);
            EXPECT_EQ(radio.keyed, serial.rts) << nameOf(step.op);
            EXPECT_EQ(radio.testHeld, link.holds(Holder::Test)) << nameOf(step.op);
            EXPECT_EQ(radio.pttLocked, link.holds(Holder::Padlock)) << nameOf(step.op);
        }
        EXPECT_FALSE(serial.rts || serial.dtr);
        EXPECT_FALSE(radio.keyed);
        EXPECT_TRUE(link.holders().empty());
        EXPECT_FALSE(link.onAir());
        EXPECT_FALSE(radio.pttTailTimer.enabled);
        // A time-out always shows the limit notice, but it stops the cycle only when a sending was
        // under way.
        EXPECT_EQ(cycle.stops, timedOut && hadSending ? 1 : 0) << "the cycle stopped";
        EXPECT_EQ(dialogs.notices, timedOut ? QStringList{RadioLink::kMsgDureeMax} : QStringList{});
        cycle.running = false;
        sending = false;
        serial.close(); // each case keys from a closed port
        take();
    }
}

// onAir and radio.keyed stay true until the last of two holders lets go; holders() gives the
// current set.
TEST_F(KeyingTest, OnAirWhileAnyHolderHolds) {
    EXPECT_FALSE(link.onAir());
    ASSERT_EQ(link.hold(Holder::Dtmf), KeyResult::Ok);
    ASSERT_EQ(link.hold(Holder::Test), KeyResult::Ok);
    EXPECT_TRUE(link.onAir());
    EXPECT_EQ(link.holders(), (std::set<Holder>{Holder::Dtmf, Holder::Test}));
    ASSERT_EQ(link.letGo(Holder::Dtmf), KeyResult::Ok);
    EXPECT_TRUE(link.onAir());
    EXPECT_TRUE(radio.keyed);
    ASSERT_EQ(link.letGo(Holder::Test), KeyResult::Ok);
    EXPECT_FALSE(link.onAir());
    EXPECT_FALSE(radio.keyed);
}

// Letting go of an absent holder, or releasing a sending or TEST that never keyed, logs nothing
// and starts no tail.
TEST_F(KeyingTest, LettingGoOfAHolderThatDoesNotHoldDoesNothing) {
    const Holder all[] = {Holder::Sending, Holder::Dtmf, Holder::Test, Holder::Padlock};
    // Idle, the port open from an earlier keying.
    ASSERT_EQ(link.hold(Holder::Dtmf), KeyResult::Ok);
    ASSERT_EQ(link.letGo(Holder::Dtmf), KeyResult::Ok);
    take();
    for (Holder h : all) {
        EXPECT_EQ(link.letGo(h), KeyResult::Ok);
        EXPECT_TRUE(take().isEmpty()) << static_cast<int>(h);
    }
    link.releaseAfterSending();
    EXPECT_TRUE(link.releaseAfterSpeech());
    link.CMDTest_MouseUp();
    EXPECT_TRUE(take().isEmpty());
    EXPECT_FALSE(radio.pttTailTimer.enabled) << "no tail for a sending that was never keyed";

    // Keyed for one holder, the others letting go leave it up.
    for (Holder keeper : all) {
        ASSERT_EQ(link.hold(keeper), KeyResult::Ok);
        take();
        for (Holder h : all) {
            if (h != keeper) {
                EXPECT_EQ(link.letGo(h), KeyResult::Ok);
            }
        }
        EXPECT_TRUE(take().isEmpty()) << static_cast<int>(keeper);
        EXPECT_TRUE(serial.rts);
        EXPECT_EQ(link.holders(), std::set<Holder>{keeper});
        ASSERT_EQ(link.letGo(keeper), KeyResult::Ok);
        // The tail tick ends a sending's tail; for the other keepers the line is already down, and
        // RTS must be low either way.
        link.pttTailTick();
        EXPECT_FALSE(serial.rts);
    }
}

// With four holders, closePort drops RTS then DTR before closing, clears every holder and flag,
// and publishes exactly one Released event.
TEST_F(KeyingTest, ShutDownWithHoldersDropsTheLineAndClosesThePort) {
    int released = 0;
    events.subscribe([&released](const Event& e) { released += e.kind == EventKind::Released; });
    ASSERT_TRUE(link.keyForSending());
    link.CMDTest_MouseDown();
    link.PTTLock_Click();
    ASSERT_EQ(link.hold(Holder::Dtmf), KeyResult::Ok);
    take();
    link.closePort();
    EXPECT_EQ(take(), QStringList({"RTS 0", "DTR 0", "close"}));
    EXPECT_FALSE(serial.isOpen());
    EXPECT_FALSE(radio.keyed || radio.pttLocked || radio.testHeld);
    EXPECT_TRUE(link.holders().empty());
    EXPECT_EQ(released, 1);
    // What the stopping cycle and the window send afterwards moves nothing.
    link.releaseAfterSending();
    link.CMDTest_MouseUp();
    link.pttTailTick();
    EXPECT_TRUE(take().isEmpty());
}

// The radio keys itself: holders come and go, the port is never touched and
// nothing shows keyed; the air is still known to be taken.
TEST_F(KeyingTest, VoxKeysNothing) {
    link.DelaiPTT_Change(200);
    EXPECT_EQ(link.leadMs(), 200);
    link.OptVOX_Click();
    take();
    // With VOX on, the lead delay of 200 set above reads as 0.
    EXPECT_EQ(link.leadMs(), 0);
    EXPECT_TRUE(link.keyForSending());
    EXPECT_TRUE(link.keyForStart());
    EXPECT_EQ(link.hold(Holder::Dtmf), KeyResult::Ok);
    EXPECT_TRUE(link.onAir());
    EXPECT_FALSE(radio.keyed);
    // No transmit limit timer runs while the radio keys itself.
    EXPECT_FALSE(radio.transmitLimitTimer.enabled);
    link.releaseAfterSending();
    EXPECT_EQ(link.letGo(Holder::Dtmf), KeyResult::Ok);
    EXPECT_FALSE(link.onAir());
    EXPECT_FALSE(radio.pttTailTimer.enabled);
    EXPECT_TRUE(take().isEmpty());
}

// A lost adapter is the caller's to handle: a holder's own keying reports it;
// a sending's runs the recovery once, which lets go of every holder, searches
// the ports again and stops the cycle.
TEST_F(KeyingTest, ALostAdapterLetsGoOfEveryHolder) {
    // Two padlock clicks key and release the line, leaving the port open and idle, so the removal
    // is only noticed at the next keying.
    link.PTTLock_Click();
    link.PTTLock_Click();
    ASSERT_TRUE(serial.isOpen());
    serial.removed = true;
    EXPECT_EQ(link.hold(Holder::Dtmf), KeyResult::DeviceLost);
    EXPECT_TRUE(dialogs.messages.empty());
    // After DeviceLost the link still counts Dtmf as holding, so the recovery below has a holder
    // to let go.
    EXPECT_TRUE(link.onAir());
    cycle.running = true;
    take();
    EXPECT_FALSE(link.keyForSending());
    // A logged open of port 32 is the sign that the port search ran.
    EXPECT_TRUE(take().contains("open 32")) << "the search ran";
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(cycle.stops, 1);
    EXPECT_TRUE(link.holders().empty());
    EXPECT_FALSE(radio.keyed);
}
