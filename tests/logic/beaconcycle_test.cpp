// The beacon cycle alone: its sendings and the operator-stop listener are
// fakes standing for the parts behind its interfaces.
#include "beacon/beaconcycle.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

using namespace ondrix;
using namespace ondrix::test;

namespace {

// One mode's sending part: logs what the cycle asks of it, with the time.
struct LoggedSending : CycleSending {
    // Prefixes every line this part writes, so the shared log shows which mode's part the cycle
    // asked.
    QString name;
    // Shared by both sendings and the stop listener, so one list records the order of calls across
    // all three.
    QStringList* log = nullptr;
    const FakeClock* clock = nullptr;
    // Set by runFileCycle just before the cycle starts, so period ends are measured from that
    // moment.
    qint64 startMono = 0;
    // An end acted on after 31 ticks of 1000 ms from the start is stored as 31.
    std::vector<double> periodEnds; // seconds from the start
    int starts = 0;

    void startOrStop() override { *log << name + " start/stop"; }
    void sendAtPeriodEnd() override {
        periodEnds.push_back((clock->mono - startMono) / 1000.0);
        *log << name + " period end";
    }
    void cycleStarted() override {
        // Lets a test check that a second setRunning(true) does not tell the part again.
        ++starts;
        *log << name + " cycle started";
    }
};

// Writes into the same log as the sendings, so a test can check that the stop is heard before the
// part's start/stop.
struct LoggedStop : OperatorStopListener {
    QStringList* log = nullptr;
    void operatorStopped() override { *log << "operator stop"; }
};

class BeaconCycleTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakePlayer player{&clock};
    FakeRecorderWindow recorder;
    EventBus events;
    std::vector<Event> published;
    CycleState cycleState;
    FileMessageState file;
    SpeechState speech;
    OptionsState options;
    Params params;
    // The cycle holds the states, params and services built on the lines above; members are
    // constructed in declaration order, so every one of them must stay declared before `cycle`.
    BeaconCycle cycle{BeaconCycle::State{cycleState, file, speech, options}, params,
                      BeaconCycle::Services{player, clock, recorder, events}};
    QStringList log;
    LoggedSending fileSending, speechSending;
    LoggedStop stop;

    // Collects every published event and points both sendings and the stop listener at the shared
    // log and clock before registering them with the cycle.
    BeaconCycleTest() {
        events.subscribe([this](const Event& e) { published.push_back(e); });
        for (auto* s : {&fileSending, &speechSending}) {
            s->log = &log;
            s->clock = &clock;
        }
        fileSending.name = "file";
        speechSending.name = "speech";
        stop.log = &log;
        // The file part goes first and speech second; with cycleState.mode left unchanged, the
        // first click reaches the file part.
        cycle.setSendings(&fileSending, &speechSending);
        cycle.setOperatorStopListener(&stop);
    }

    // A file cycle running from now, as the file part starts it, at this
    // period and tick.
    void runFileCycle(int periodS, int intervalMs) {
        // The interval text only takes effect after applyInterval.
        cycle.TxtInterval_Change(QString::number(intervalMs));
        cycle.applyInterval();
        cycle.SliderLireTemps_Change(periodS);
        // Recorded before setRunning, so elapsed() and periodEnds count from the cycle's start.
        fileSending.startMono = clock.mono;
        cycle.setRunning(true);
        // Enables the countdown and empties the bar, as the file part would when it starts.
        cycleState.fileCountdown.enabled = true;
        cycleState.periodBar.value = 0;
    }
    qint64 elapsed() const { return clock.mono - fileSending.startMono; }
};

} // namespace

TEST_F(BeaconCycleTest, TheButtonStartsOrStopsTheSendingOfTheModeShown) {
    // The mode is not set here, so this click goes to the file part; the next, after switching to
    // Speech, goes to the speech part.
    cycle.BTPlay_Click();
    cycleState.mode = MessageMode::Speech;
    cycle.BTPlay_Click();
    EXPECT_EQ(log, QStringList({"file start/stop", "speech start/stop"}));

    // Running: the time windows hear of the stop before the part stops it.
    log.clear();
    // setRunning logs "cycle started" for each part, so the log is cleared again after it.
    cycle.setRunning(true);
    log.clear();
    cycle.BTPlay_Click();
    EXPECT_EQ(log, QStringList({"operator stop", "speech start/stop"}));
    // Stopping by the button neither shows the recorder nor toggles its listening.
    EXPECT_EQ(recorder.shows + recorder.listens, 0);
}

TEST_F(BeaconCycleTest, StartingOpensTheRecorderAskedForOrKeepsItListening) {
    struct Case {
        bool open, recordBetween, blocked;
        int shows, listens;
    };
    // With the recorder open, its listening is toggled; when it is closed and recording between
    // sendings is on, it is shown; a blocked start touches neither.
    const Case cases[] = {{false, false, false, 0, 0},
                          {false, true, false, 1, 0},
                          {true, false, false, 0, 1},
                          {true, true, false, 0, 1},
                          {false, true, true, 0, 0}}; // start blocked: nothing
    for (const Case& c : cases) {
        FakeRecorderWindow rec;
        OptionsState opts;
        opts.recorderOpen = c.open;
        opts.recordBetweenSendings = c.recordBetween;
        CycleState cs;
        cs.startBlocked = c.blocked;
        // A fresh cycle with its own recorder fake, options and cycle state per case, so each
        // case's counts start at zero.
        BeaconCycle bc{BeaconCycle::State{cs, file, speech, opts}, params,
                       BeaconCycle::Services{player, clock, rec, events}};
        bc.BTPlay_Click();
        EXPECT_EQ(rec.shows, c.shows) << c.open << c.recordBetween << c.blocked;
        EXPECT_EQ(rec.listens, c.listens) << c.open << c.recordBetween << c.blocked;
    }
}

TEST_F(BeaconCycleTest, StartAndStopAreSaidOnceAndForgetTheLastRunsTroubles) {
    cycle.SliderLireTemps_Change(45);
    cycle.setRunning(true);
    // The repeated start is ignored: each part still has one cycleStarted call and only one event
    // is published.
    cycle.setRunning(true);
    EXPECT_TRUE(cycleState.running);
    EXPECT_EQ(fileSending.starts, 1);
    EXPECT_EQ(speechSending.starts, 1);
    cycle.setRunning(false);
    cycle.setRunning(false);
    EXPECT_FALSE(cycleState.running);
    // Two events in all, one for the start and one for the stop, despite each call being made
    // twice.
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published[0].kind, EventKind::CycleStarted);
    EXPECT_EQ(published[0].text, "Cycle démarré : fichier, période 45 s");
    EXPECT_EQ(published[1].kind, EventKind::CycleStopped);
    EXPECT_EQ(published[1].text, "Cycle arrêté");
}

TEST_F(BeaconCycleTest, ThePeriodEndsOneTickAfterTheBarIsFull) {
    struct Case {
        int intervalMs;
        std::vector<double> ends;
    };
    // At 1000 ms, 30 ticks fill the 30 s bar and the 31st acts on the end: 31 s, then 62 s. At 250
    // ms the 121st tick gives 30.25 s; at 500 ms the 61st gives 30.5 s.
    const Case cases[] = {{1000, {31, 62}}, {250, {30.25, 60.5}}, {500, {30.5, 61}}, {300, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intervalMs);
        fileSending.periodEnds.clear();
        runFileCycle(30, c.intervalMs);
        // Each pass moves the fake clock by one interval and then ticks once.
        while (elapsed() < 62'000) {
            clock.advanceMs(c.intervalMs);
            cycle.fileCountdownTick();
            // Whatever the interval, the bar never goes past its max.
            ASSERT_LE(cycleState.periodBar.value, cycleState.periodBar.max);
        }
        if (c.intervalMs == 300) {
            // 100 ticks reach 30 s, one more acts on the end (a shortened step may add one).
            ASSERT_EQ(fileSending.periodEnds.size(), 2u);
            EXPECT_GE(fileSending.periodEnds[0], 30.3);
            EXPECT_LE(fileSending.periodEnds[0], 30.6);
        } else {
            EXPECT_EQ(fileSending.periodEnds, c.ends);
        }
        // Stops the cycle, so the next case's runFileCycle starts it afresh.
        cycle.setRunning(false);
    }
    // Only the file countdown was ticked, so the speech part never saw a period end.
    EXPECT_TRUE(speechSending.periodEnds.empty());
}

TEST_F(BeaconCycleTest, TheCountdownShowsTheTimeLeftAndTheFilePosition) {
    // A 5 s file is opened before the cycle runs.
    player.files["/msg.wav"] = 5.0;
    player.open("/msg.wav");
    runFileCycle(74, 1000);
    // A position of 65.4 s is shown as "1:05".
    player.fixedPosition = 65.4;
    for (int i = 0; i < 65; ++i) {
        clock.advanceMs(1000);
        cycle.fileCountdownTick();
    }
    // After 65 s of a 74 s period, 9 s are left.
    EXPECT_EQ(cycleState.timeLeftLabel, "0:09");
    EXPECT_EQ(cycleState.filePositionLabel, "1:05");
    // k = 9375 \ 74 = 126; the cover hides what is left.
    EXPECT_EQ(cycleState.barCover.width, 9 * 126);
    EXPECT_EQ(cycleState.barCover.left, 9375 - 9 * 126);
    // The 74th tick fills the bar and the 75th acts on the end at 75 s; the bar then empties and
    // the cover spans the full 9375 width.
    for (int i = 0; i < 10; ++i) {
        clock.advanceMs(1000);
        cycle.fileCountdownTick();
    }
    EXPECT_EQ(fileSending.periodEnds, std::vector<double>({75}));
    EXPECT_EQ(cycleState.periodBar.value, 0.0f);
    EXPECT_EQ(cycleState.barCover.left, 0);
    EXPECT_EQ(cycleState.barCover.width, 9375);

    // The speech countdown shows no file position.
    cycleState.filePositionLabel = "9:99";
    clock.advanceMs(1000);
    cycle.speechCountdownTick();
    EXPECT_EQ(cycleState.filePositionLabel, "0:00");
}

// Ticks aimed at msToNextTick, one stall of the loop in each case: the
// period is never stretched and no end is acted on twice.
TEST_F(BeaconCycleTest, TicksStayOnTheGridAcrossAStall) {
    struct Case {
        const char* what;
        qint64 stallAtMs, stallMs;
        std::vector<double> ends;
    };
    // A 2 s stall leaves the ends at 31, 62 and 93. A stall across 30 s delays only that end, to
    // 33.5, and the next one stays at 62. A stall from 20 s to 65 s acts on one end there, not
    // two, then on the next at 96.
    const Case cases[] = {
        {"2 s in the middle of a period", 10'000, 2'000, {31, 62, 93}},
        {"over the moment of the period's end", 30'000, 3'500, {33.5, 62, 93}},
        {"longer than a whole period", 20'000, 45'000, {65, 96}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fileSending.periodEnds.clear();
        runFileCycle(30, 1000);
        bool stalled = false;
        while (elapsed() < 97'000) {
            const qint64 wait = cycle.msToNextTick();
            // The wait is at least 1 ms and at most one 1000 ms tick.
            ASSERT_GE(wait, 1);
            ASSERT_LE(wait, 1000);
            // The first wait that would pass stallAtMs jumps the clock to stallAtMs plus the
            // stall; in the first case, that is from 10 s to 12 s.
            if (!stalled && elapsed() + wait > c.stallAtMs) {
                clock.advanceMs(c.stallAtMs - elapsed() + c.stallMs);
                stalled = true;
            } else {
                clock.advanceMs(wait);
            }
            cycle.fileCountdownTick();
        }
        EXPECT_EQ(fileSending.periodEnds, c.ends);
        cycle.setRunning(false);
    }
}

TEST_F(BeaconCycleTest, APeriodShortenedBelowTheElapsedTimeEndsAtTheNextTick) {
    runFileCycle(60, 1000);
    for (int i = 0; i < 20; ++i) {
        clock.advanceMs(1000);
        cycle.fileCountdownTick();
    }
    // At 20 s into a 60 s period, a 15 s period fills the bar at once and is stored, so the next
    // tick, at 21 s, acts on the end.
    cycle.SliderLireTemps_Change(15);
    EXPECT_EQ(cycleState.periodBar.value, 15.0f);
    EXPECT_EQ(params.get(Params::kPeriod), "15");
    clock.advanceMs(1000);
    cycle.fileCountdownTick();
    EXPECT_EQ(fileSending.periodEnds, std::vector<double>({21}));

    // Idle, the bar shows nothing left.
    cycleState.fileCountdown.enabled = false;
    cycle.SliderLireTemps_Change(45);
    EXPECT_EQ(cycleState.periodBar.value, 45.0f);
    EXPECT_EQ(cycleState.timeLeftLabel, "0:00");
    EXPECT_EQ(cycleState.periodLabel, "45 sec.");
}

TEST_F(BeaconCycleTest, TheChosenFileSetsTheShortestPeriod) {
    struct Case {
        QString storedPeriod;
        double seconds;
        int min, value;
    };
    // No period stored: the shortest is taken; a stored longer one is kept;
    // a file longer than the longest period widens the range.
    const Case cases[] = {{"", 95.0, 100, 100}, {"300", 3.0, 8, 300}, {"300", 3600.0, 3605, 3605}};
    for (const Case& c : cases) {
        CycleState cs;
        Params ps;
        // A stored period is also put on the slider, as the stored value would be at start.
        ps.set(Params::kPeriod, c.storedPeriod);
        if (!c.storedPeriod.isEmpty())
            cs.periodSlider.value = c.storedPeriod.toInt();
        BeaconCycle bc{BeaconCycle::State{cs, file, speech, options}, ps,
                       BeaconCycle::Services{player, clock, recorder, events}};
        bc.fitPeriodToFile(c.seconds);
        EXPECT_EQ(cs.periodSlider.min, c.min) << c.seconds;
        // The slider's max is never below its new min.
        EXPECT_GE(cs.periodSlider.max, c.min) << c.seconds;
        EXPECT_EQ(cs.periodSlider.value, c.value) << c.seconds;
        EXPECT_EQ(cs.periodLabel, QString::number(c.value) + " sec.");
        // The message bar scales the file's length by 9375 divided by the period, capped at 9375;
        // for example, 95 s at 100 gives 95 times 93, which is 8835.
        EXPECT_EQ(cs.barMessage.width,
                  std::min<long long>(9375, static_cast<long long>(c.seconds) * (9375 / c.value)));
    }
}

TEST_F(BeaconCycleTest, TheModeChangesOnlyWhileIdle) {
    // Choosing speech stores "2" and enables only the speech volume slider.
    cycle.TabS12_Click();
    EXPECT_EQ(cycleState.mode, MessageMode::Speech);
    EXPECT_EQ(params.get(Params::kMode), "2");
    EXPECT_TRUE(speech.volumeSlider.enabled);
    EXPECT_FALSE(file.volumeSlider.enabled);
    cycle.setRunning(true);
    // While running, the tab click leaves the mode as it was.
    cycle.TabS11_Click();
    EXPECT_EQ(cycleState.mode, MessageMode::Speech);
    cycle.setRunning(false);
    cycle.TabS11_Click();
    EXPECT_EQ(cycleState.mode, MessageMode::File);
    EXPECT_EQ(params.get(Params::kMode), "1");

    // A failed engine shows the problem frame, and the mode is not stored.
    speech.engineFailed = true;
    // With the engine failed, only the problem frame is visible and the stored mode stays "1".
    cycle.TabS12_Click();
    EXPECT_TRUE(cycleState.speechProblemFrameVisible);
    EXPECT_FALSE(cycleState.speechFrameVisible || cycleState.fileFrameVisible);
    EXPECT_EQ(params.get(Params::kMode), "1");
}
