/*
 * Drives MainPresenter through fake services and a settable fake clock to check the three daily
 * time windows that start and stop the beacon cycle. Each test writes window fields into
 * TimeWindowsState, enables windows, then sends TimeWindowsTick::Clock at chosen times of day and
 * reads the resulting states through PresenterProbe. Player plays and stops, speaker lines and
 * dialog messages show whether a cycle was started once, handed over between windows, refused or
 * stopped. A window is open only strictly after its start and strictly before its end, and may run
 * through midnight. The last test checks the editing rules of the hour, minute and second boxes.
 */
#include "app/mainpresenter.h"
#include "support/fakeservices.h"
#include "support/presenterprobe.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace ondrix;
using namespace ondrix::test;

namespace {

// Part indices handed to TriggerWindows::fieldIndex, in the order they appear in "hh:mm:ss".
constexpr int kHour = 0, kMinute = 1, kSecond = 2;

// FakeServices is a base class, so its player, dialogs, clock, speaker and priority are built
// before the member presenter p that takes them through services().
class TriggerWindowsTest : public ::testing::Test, protected FakeServices {
protected:
    TriggerWindowsTest() {
        // A 5 s file is registered and queued as the open dialog's answer, so the open command
        // succeeds and every later start is counted in player.plays.
        player.files["/balise.wav"] = 5.0;
        dialogs.openResults << "/balise.wav";
        p.execute(cmd::OpenMessageFile{});
    }

    // p is declared before f, so f is initialised from a presenter that already exists.
    MainPresenter p{services()};
    PresenterProbe::States f = PresenterProbe::states(p);

    // Window w (0..2) from "hh:mm:ss" to "hh:mm:ss", enabled.
    void window(int w, const QString& start, const QString& end) {
        // QStringList::value returns an empty string for a missing part, so "8::" leaves the
        // minute and second fields empty, which the open test counts as 0.
        const QStringList s = start.split(':'), e = end.split(':');
        for (int part = 0; part < 3; ++part) {
            // Writes straight into the state, so EditTimeField's clamping and focus moves do not
            // apply here.
            field(w, false, part) = s.value(part);
            field(w, true, part) = e.value(part);
        }
        // Enabling comes after all six fields are written, so the window is enabled with its final
        // times.
        p.execute(cmd::EnableTimeWindow{w, true});
    }
    QString& field(int w, bool end, int part) {
        // Returns a reference so window() can assign into the presenter's own field array; the
        // other tests write the same array as six fields per window, start parts then end parts.
        return PresenterProbe::states(p)
            .get<TimeWindowsState>()
            .fields[static_cast<size_t>(TriggerWindows::fieldIndex(w, end, part))];
    }
    // One clock tick at this time of day.
    void tickAt(int h, int m, int s, int daysLater = 0) {
        // daysLater moves the date on, so a window can be seen reopening the next day or a tick
        // can fall after midnight.
        clock.t = QDateTime(QDate(2026, 12, 4).addDays(daysLater), QTime(h, m, s));
        p.tick(TimeWindowsTick::Clock);
    }
    void speechMode(const QString& message) {
        // Speech mode makes a window's start speak the text instead of playing the file, as the
        // vox test checks with zero plays.
        p.execute(cmd::ChooseSpeechMode{});
        PresenterProbe::states(p).get<SpeechState>().text = message;
    }
    bool running() const { return f.get<CycleState>().running; }
};

} // namespace

TEST_F(TriggerWindowsTest, WindowOpensAfterItsStartAndClosesAtItsEndToTheSecond) {
    // 08:00:00 itself is not yet open, since the start is strict; 08:00:01 is the first second
    // that starts the cycle.
    window(0, "08:00:00", "09:00:00");
    tickAt(8, 0, 0);
    EXPECT_EQ(f.get<TimeWindowsState>().clockLabel, "08:00:00");
    EXPECT_EQ(player.plays, 0);
    EXPECT_FALSE(running());

    tickAt(8, 0, 1);
    EXPECT_EQ(player.openName, "/balise.wav");
    EXPECT_EQ(player.plays, 1);
    EXPECT_TRUE(running());
    EXPECT_TRUE(f.get<CycleState>().fileCountdown.enabled);
    EXPECT_TRUE(f.get<CycleState>().fileCycleOn);

    // The ticks do not start the file again; the enabled file countdown does the repeating.
    tickAt(8, 59, 59);
    EXPECT_EQ(player.plays, 1); // started once, the countdown repeats it
    EXPECT_TRUE(running());

    // The end is strict too: at 09:00:00 the cycle stops, the button goes back to Play and the
    // player is stopped.
    tickAt(9, 0, 0);
    EXPECT_EQ(f.get<TimeWindowsState>().clockLabel, "09:00:00");
    EXPECT_FALSE(running());
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Play);
    EXPECT_FALSE(f.get<CycleState>().fileCountdown.enabled);
    EXPECT_FALSE(player.playing);
}

TEST_F(TriggerWindowsTest, SpeechModeSaysVoxFirstWhenTheRadioKeysOnVoice) {
    for (const bool vox : {false, true}) {
        SCOPED_TRACE(vox);
        // A fresh clock, player and speaker on each pass, so the spoken list and the play count
        // start empty for both vox settings.
        FakeClock clk;
        FakePlayer pl{&clk};
        FakeSpeaker sp;
        MainPresenter mp{
            MainPresenter::Services{pl, dialogs, sp, priority, nullptr, nullptr, &clk}};
        mp.execute(cmd::ChooseSpeechMode{});
        PresenterProbe::states(mp).get<SpeechState>().text = "Ici la balise";
        if (vox)
            mp.execute(cmd::KeyByVox{});
        PresenterProbe::states(mp).get<TimeWindowsState>().fields = {"08", "00", "00",
                                                                     "09", "00", "00"};
        mp.execute(cmd::EnableTimeWindow{0, true});
        clk.t = QDateTime(QDate(2026, 12, 4), QTime(8, 0, 1));
        mp.tick(TimeWindowsTick::Clock);
        EXPECT_EQ(sp.spoken,
                  vox ? QStringList({"Vox", "Ici la balise"}) : QStringList({"Ici la balise"}));
        EXPECT_EQ(startButtonPicture(PresenterProbe::states(mp).get<CycleState>()),
                  StartButtonPicture::Stop);
        EXPECT_TRUE(PresenterProbe::states(mp).get<CycleState>().speechCountdown.enabled);
        EXPECT_TRUE(PresenterProbe::states(mp).get<CycleState>().fileCycleOn);
        EXPECT_EQ(pl.plays, 0);
    }
}

TEST_F(TriggerWindowsTest, OpenTestComparesTimesOfDay) {
    struct Case {
        QString start, end;
        QTime now;
        bool open;
    };
    // Worked case for the midnight span 22:00 to 06:00: 05:00 is before the end on the following
    // morning, so open; 12:00 lies between end and start, so closed; 22:00 and 06:00 fall on the
    // strict edges, so closed.
    const Case cases[] = {
        // Through midnight.
        {"22:00:00", "06:00:00", QTime(23, 0), true},
        {"22:00:00", "06:00:00", QTime(5, 0), true},
        {"22:00:00", "06:00:00", QTime(0, 0), true},
        {"22:00:00", "06:00:00", QTime(12, 0), false},
        {"22:00:00", "06:00:00", QTime(22, 0), false},
        {"22:00:00", "06:00:00", QTime(6, 0), false},
        // Strict at both ends.
        {"08:00:00", "09:00:00", QTime(8, 0, 1), true},
        {"08:00:00", "09:00:00", QTime(8, 59, 59), true},
        {"08:00:00", "09:00:00", QTime(9, 0, 0), false},
        // The same start and end: never open.
        {"08:00:00", "08:00:00", QTime(8, 0, 0), false},
        {"08:00:00", "08:00:00", QTime(20, 0, 0), false},
        {"00:00:00", "00:00:00", QTime(12, 0, 0), false},
        // One-digit fields, as while typing, count as their number: 8 is 08.
        {"8:0:0", "9:0:0", QTime(8, 30), true},
        {"8:0:0", "10:0:0", QTime(9, 30), true},
        {"8:0:0", "10:0:0", QTime(10, 30), false},
        // An empty or non-numeric field counts as 0.
        {"8::", "9:xx:", QTime(8, 30), true},
        {":00:00", "01:00:00", QTime(0, 30), true},
    };
    for (const Case& c : cases) {
        // Window 1 is rewritten for each case; it stays enabled, and isOpen is asked directly, so
        // no tick or clock is needed.
        window(1, c.start, c.end);
        EXPECT_EQ(PresenterProbe::get<TriggerWindows>(p).isOpen(1, c.now), c.open)
            << c.start.toStdString() << " - " << c.end.toStdString() << " at "
            << c.now.toString().toStdString();
    }
}

TEST_F(TriggerWindowsTest, EveryWindowStartsAndStopsTheCycle) {
    // Each window in turn gets the same overnight span on a new presenter, so every pass counts
    // plays from zero.
    for (int w = 0; w < 3; ++w) {
        SCOPED_TRACE(w);
        FakeClock clk;
        FakePlayer pl{&clk};
        FakeDialogs dl;
        MainPresenter mp{
            MainPresenter::Services{pl, dl, speaker, priority, nullptr, nullptr, &clk}};
        pl.files["/a.wav"] = 5.0;
        dl.openResults << "/a.wav";
        mp.execute(cmd::OpenMessageFile{});
        for (int i = 0; i < 6; ++i)
            PresenterProbe::states(mp).get<TimeWindowsState>().fields[static_cast<size_t>(
                w * 6 + i)] = QStringList({"22", "00", "00", "06", "00", "00"})[i];
        mp.execute(cmd::EnableTimeWindow{w, true});
        const auto at = [&](int h) {
            clk.t = QDateTime(QDate(2026, 12, 4), QTime(h, 0, 0));
            mp.tick(TimeWindowsTick::Clock);
            return startButtonPicture(PresenterProbe::states(mp).get<CycleState>()) ==
                   StartButtonPicture::Stop;
        };
        // 21:00 is before the start, 23:00 starts the cycle with one play, 05:00 keeps it running
        // through midnight, and 07:00 stops it along with the player.
        EXPECT_FALSE(at(21));
        EXPECT_TRUE(at(23));
        EXPECT_EQ(pl.plays, 1);
        EXPECT_TRUE(at(5));
        EXPECT_FALSE(at(7));
        EXPECT_FALSE(pl.playing);
    }
}

TEST_F(TriggerWindowsTest, BeaconRunsWhileAnyEnabledWindowIsOpen) {
    window(0, "08:00:00", "09:00:00");
    window(1, "08:30:00", "10:00:00");
    tickAt(8, 15, 0);
    EXPECT_TRUE(running());
    // Stops are counted once the cycle runs, so the overlap check sees any stop that window 0's
    // end would cause.
    const int stops = player.stops;
    tickAt(9, 30, 0); // window 1 closed, window 2 open
    EXPECT_TRUE(running());
    // The cycle begun in window 0 goes on while window 1 is open: no second play and no stop.
    EXPECT_EQ(player.plays, 1);
    EXPECT_EQ(player.stops, stops);
    tickAt(10, 0, 0);
    EXPECT_FALSE(running());
}

TEST_F(TriggerWindowsTest, AWindowEndingAsAnotherStartsHandsOverWithoutAStop) {
    struct Moment {
        int h, m, s, day;
        bool running;
    };
    struct Case {
        const char* what;
        int first, second; // windows 0..2
        const char *firstStart, *firstEnd, *secondStart, *secondEnd;
        std::vector<Moment> ticks;
        // Case table: when the first window's end meets the second's start, including 23:59:59
        // then 00:00:00, the running cycle carries on; with a real gap it stops and is started
        // again, giving two plays.
        bool handsOver; // else the cycle stops and the second window starts it again
    };
    const Case cases[] = {
        {"back to back",
         0,
         1,
         "08:00:00",
         "09:00:00",
         "09:00:00",
         "10:00:00",
         {{8, 59, 59, 0, true}, {9, 0, 0, 0, true}, {9, 0, 1, 0, true}, {10, 0, 0, 0, false}},
         true},
        {"the later window first in the list",
         2,
         0,
         "08:00:00",
         "09:00:00",
         "09:00:00",
         "10:00:00",
         {{8, 59, 59, 0, true}, {9, 0, 0, 0, true}, {9, 0, 1, 0, true}, {10, 0, 0, 0, false}},
         true},
        {"23:59:59 then midnight",
         0,
         1,
         "22:00:00",
         "23:59:59",
         "00:00:00",
         "02:00:00",
         {{23, 59, 58, 0, true},
          {23, 59, 59, 0, true},
          {0, 0, 0, 1, true},
          {0, 0, 1, 1, true},
          {2, 0, 0, 1, false}},
         true},
        {"through midnight, then from midnight",
         1,
         2,
         "22:00:00",
         "00:00:00",
         "00:00:00",
         "02:00:00",
         {{23, 59, 59, 0, true}, {0, 0, 0, 1, true}, {0, 0, 1, 1, true}, {2, 0, 0, 1, false}},
         true},
        // Not a hand-over: a second in between, as before.
        {"one second apart",
         0,
         1,
         "08:00:00",
         "09:00:00",
         "09:00:01",
         "10:00:00",
         {{9, 0, 0, 0, false}, {9, 0, 1, 0, false}, {9, 0, 2, 0, true}},
         false},
        {"23:59:59 then 00:00:01",
         0,
         1,
         "22:00:00",
         "23:59:59",
         "00:00:01",
         "02:00:00",
         {{23, 59, 59, 0, false}, {0, 0, 0, 1, false}, {0, 0, 2, 1, true}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeClock clk;
        FakePlayer pl{&clk};
        FakeDialogs dl;
        MainPresenter mp{
            MainPresenter::Services{pl, dl, speaker, priority, nullptr, nullptr, &clk}};
        pl.files["/a.wav"] = 5.0;
        dl.openResults << "/a.wav";
        mp.execute(cmd::OpenMessageFile{});
        const auto setWindow = [&](int w, const QString& start, const QString& end) {
            // Start and end are joined so one split gives the six fields in array order.
            const QStringList parts = (start + ":" + end).split(':');
            for (int i = 0; i < 6; ++i)
                PresenterProbe::states(mp)
                    .get<TimeWindowsState>()
                    .fields[static_cast<size_t>(w * 6 + i)] = parts[i];
            mp.execute(cmd::EnableTimeWindow{w, true});
        };
        setWindow(c.first, c.firstStart, c.firstEnd);
        setWindow(c.second, c.secondStart, c.secondEnd);
        // Started by the first window half an hour before its end.
        const QTime firstEnd = QTime::fromString(c.firstEnd, "HH:mm:ss");
        // QTime::addSecs wraps around the day, so a first end of 00:00:00 gives 23:30:00 on day 0,
        // inside the 22:00 to 00:00 window.
        clk.t = QDateTime(QDate(2026, 12, 4), firstEnd.addSecs(-1800));
        mp.tick(TimeWindowsTick::Clock);
        ASSERT_TRUE(PresenterProbe::states(mp).get<CycleState>().running);
        ASSERT_EQ(pl.plays, 1);
        const int stops = pl.stops;

        for (size_t i = 0; i < c.ticks.size(); ++i) {
            const Moment& t = c.ticks[i];
            clk.t = QDateTime(QDate(2026, 12, 4).addDays(t.day), QTime(t.h, t.m, t.s));
            mp.tick(TimeWindowsTick::Clock);
            SCOPED_TRACE(clk.t.toString().toStdString());
            EXPECT_EQ(PresenterProbe::states(mp).get<CycleState>().running, t.running);
            // Stops are checked on every tick but the last, where the cycle is meant to have
            // ended.
            if (c.handsOver && i + 1 < c.ticks.size()) {
                EXPECT_EQ(pl.stops, stops);
            }
        }
        // Handed over, the cycle the first window started goes on, on its own
        // period: never started a second time.
        EXPECT_EQ(pl.plays, c.handsOver ? 1 : 2);
    }
}

TEST_F(TriggerWindowsTest, AtTheHandOverTheStopsOfAnIdleBeaconAndOfTheOperatorStayAsTheyWere) {
    // The operator stops the cycle at the very second of the hand-over: the
    // window about to open does not start it again.
    window(0, "08:00:00", "09:00:00");
    window(1, "09:00:00", "10:00:00");
    tickAt(8, 30, 0);
    tickAt(9, 0, 0);
    ASSERT_TRUE(running());
    // The operator stops at the hand-over second itself.
    p.execute(cmd::ToggleCycle{});
    EXPECT_FALSE(running());
    // All three boxes come off, including window 1, which is not yet open at 09:00:00 but is about
    // to take over; compare the operator-stop test, where a closed window keeps its tick.
    EXPECT_EQ(f.get<TimeWindowsState>().enabled, (std::array<bool, 3>{false, false, false}));
    tickAt(9, 0, 1);
    tickAt(9, 30, 0);
    EXPECT_FALSE(running());
    EXPECT_EQ(player.plays, 1);

    // A cycle that ended otherwise in the first window is started by the
    // second one, as when a second separates them.
    window(0, "08:00:00", "09:00:00");
    window(1, "09:00:00", "10:00:00");
    tickAt(8, 0, 1, 1);
    ASSERT_TRUE(running());
    // The cycle ends by a call on the Beacon rather than the operator's toggle, so the boxes stay
    // ticked.
    PresenterProbe::get<Beacon>(p).CMDSTOP();
    tickAt(8, 59, 59, 1);
    tickAt(9, 0, 0, 1);
    EXPECT_FALSE(running());
    tickAt(9, 0, 1, 1);
    EXPECT_TRUE(running());
    // Three plays: day 0 at 08:00:01, day 1 at 08:00:01, and day 1 at 09:00:01 by the second
    // window.
    EXPECT_EQ(player.plays, 3);
}

TEST_F(TriggerWindowsTest, WindowStartsAgainTheNextDay) {
    window(0, "08:00:00", "09:00:00");
    tickAt(8, 0, 1);
    tickAt(9, 0, 0);
    ASSERT_FALSE(running());
    // 08:00:00 on day 1 is still the strict edge; only 08:00:01 starts the second day's cycle.
    tickAt(8, 0, 0, 1);
    EXPECT_FALSE(running());
    tickAt(8, 0, 1, 1);
    EXPECT_TRUE(running());
    EXPECT_EQ(player.plays, 2);
}

TEST_F(TriggerWindowsTest, ACycleEndedOtherwiseIsNotStartedAgainInTheSameWindow) {
    // A sending that failed or was cut (the adapter lost, say) is not retried
    // every second: the window started it once.
    window(0, "08:00:00", "09:00:00");
    tickAt(8, 0, 1);
    ASSERT_TRUE(running());
    PresenterProbe::get<Beacon>(p).CMDSTOP();
    // The cycle ended without unticking the window; the later ticks in that window must still not
    // restart it.
    ASSERT_TRUE(f.get<CycleState>().fileCycleOn);
    tickAt(8, 0, 2);
    tickAt(8, 30, 0);
    EXPECT_FALSE(running());
    EXPECT_EQ(player.plays, 1);

    // A refused start is said once, not at every tick.
    tickAt(9, 0, 0);
    PresenterProbe::states(p).get<RadioLinkState>().pttLine.text.clear();
    const size_t shown = dialogs.messages.size();
    tickAt(8, 0, 1, 1);
    tickAt(8, 0, 2, 1);
    tickAt(8, 30, 0, 1);
    // Three ticks inside the next day's window, yet only one message is added.
    ASSERT_EQ(dialogs.messages.size(), shown + 1);
    EXPECT_EQ(dialogs.messages.back().text, "Sélectionner un mode pour le port COM");
    EXPECT_FALSE(running());
}

TEST_F(TriggerWindowsTest, OperatorStopUnchecksTheOpenWindowsAndSticks) {
    for (const bool speech : {false, true}) {
        SCOPED_TRACE(speech);
        FakeClock clk;
        FakePlayer pl{&clk};
        FakeDialogs dl;
        FakeSpeaker sp;
        MainPresenter mp{MainPresenter::Services{pl, dl, sp, priority, nullptr, nullptr, &clk}};
        pl.files["/a.wav"] = 5.0;
        dl.openResults << "/a.wav";
        mp.execute(cmd::OpenMessageFile{});
        if (speech) {
            mp.execute(cmd::ChooseSpeechMode{});
            PresenterProbe::states(mp).get<SpeechState>().text = "Bonjour";
        }
        // Windows 1 and 3 open at 08:30, window 2 enabled but closed.
        PresenterProbe::states(mp).get<TimeWindowsState>().fields = {
            "08", "00", "00", "09", "00", "00", "20", "00", "00",
            "21", "00", "00", "22", "00", "00", "10", "00", "00"};
        // The boxes are set in the state directly rather than through EnableTimeWindow.
        PresenterProbe::states(mp).get<TimeWindowsState>().enabled = {true, true, true};
        const auto at = [&](int h, int m) {
            clk.t = QDateTime(QDate(2026, 12, 4), QTime(h, m, 0));
            mp.tick(TimeWindowsTick::Clock);
        };
        at(8, 30);
        ASSERT_EQ(startButtonPicture(PresenterProbe::states(mp).get<CycleState>()),
                  StartButtonPicture::Stop);
        mp.execute(cmd::ToggleCycle{});
        EXPECT_EQ(PresenterProbe::states(mp).get<TimeWindowsState>().enabled,
                  (std::array<bool, 3>{false, true, false}));
        for (int m = 31; m < 60; ++m)
            at(8, m);
        EXPECT_EQ(startButtonPicture(PresenterProbe::states(mp).get<CycleState>()),
                  StartButtonPicture::Play);
        // Whichever mode is used, exactly one start happened: either one play or one spoken line,
        // none during the minutes after the stop.
        EXPECT_EQ(pl.plays + static_cast<int>(sp.spoken.size()), 1);
    }
}

TEST_F(TriggerWindowsTest, OutsideEveryEnabledWindowACycleStartedByHandIsStopped) {
    window(0, "08:00:00", "09:00:00");
    // The clock is set before the toggle so the cycle is started by hand at 14:00, outside window
    // 0.
    clock.t = QDateTime(QDate(2026, 12, 4), QTime(14, 0, 0));
    p.execute(cmd::ToggleCycle{});
    ASSERT_TRUE(running());
    // With a window enabled but none open, the next tick stops a hand-started cycle and its
    // countdown.
    tickAt(14, 0, 1);
    EXPECT_FALSE(running());
    EXPECT_FALSE(f.get<CycleState>().fileCountdown.enabled);
    EXPECT_FALSE(player.playing);

    // Speech too: left counting, it would speak again once the window was
    // unchecked.
    speechMode("Bonjour");
    p.execute(cmd::ToggleCycle{});
    ASSERT_TRUE(running());
    // Marks the speech as under way, so the stop at the next tick must stop the speaker too.
    speaker.started();
    tickAt(14, 0, 2);
    EXPECT_FALSE(running());
    EXPECT_FALSE(f.get<CycleState>().speechCountdown.enabled);
    EXPECT_GE(speaker.stops, 1);

    // Stopped at every tick, whoever started the cycle.
    p.execute(cmd::ToggleCycle{});
    ASSERT_TRUE(running());
    tickAt(14, 0, 3);
    EXPECT_FALSE(running());
}

TEST_F(TriggerWindowsTest, DisabledWindowsDoNothing) {
    window(0, "08:00:00", "09:00:00");
    window(2, "13:00:00", "15:00:00");
    // With both windows disabled, a tick inside their times starts nothing and a hand-started
    // cycle survives outside them.
    p.execute(cmd::EnableTimeWindow{0, false});
    p.execute(cmd::EnableTimeWindow{2, false});
    tickAt(8, 30, 0);
    EXPECT_FALSE(running());
    p.execute(cmd::ToggleCycle{}); // by hand, outside every window
    tickAt(10, 0, 0);
    EXPECT_TRUE(running());
    // The clock label still follows the ticks when no window is enabled.
    EXPECT_EQ(f.get<TimeWindowsState>().clockLabel, "10:00:00");
    p.execute(cmd::ToggleCycle{});
    EXPECT_EQ(f.get<TimeWindowsState>().enabled, (std::array<bool, 3>{false, false, false}));
}

TEST_F(TriggerWindowsTest, CheckBoxMakesStartingAvailableAgain) {
    // startBlocked is set by hand; ticking a box must bring back the Play picture with an empty
    // tooltip.
    PresenterProbe::states(p).get<CycleState>().startBlocked = true;
    p.execute(cmd::EnableTimeWindow{1, true});
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Play);
    EXPECT_TRUE(startButtonToolTip(f.get<CycleState>()).isEmpty());
    EXPECT_TRUE(f.get<TimeWindowsState>().enabled[1]);
    p.execute(cmd::EnableTimeWindow{1, false});
    EXPECT_FALSE(f.get<TimeWindowsState>().enabled[1]);
}

TEST_F(TriggerWindowsTest, PeriodTabsChooseTheWindowShown) {
    EXPECT_EQ(f.get<TimeWindowsState>().shownWindow, 0);
    p.execute(cmd::ShowTimeWindow{2});
    EXPECT_EQ(f.get<TimeWindowsState>().shownWindow, 2);
    p.execute(cmd::ShowTimeWindow{1});
    EXPECT_EQ(f.get<TimeWindowsState>().shownWindow, 1);
    // Showing the same tab twice changes nothing, and index 7, outside the three windows, is
    // ignored.
    p.execute(cmd::ShowTimeWindow{1});
    p.execute(cmd::ShowTimeWindow{7});
    EXPECT_EQ(f.get<TimeWindowsState>().shownWindow, 1);
}

TEST(TimeFieldRules, ChangeGotFocusAndLostFocus) {
    enum class Action { Change, GotFocus, LostFocus };
    struct Case {
        int kind; // kHour, kMinute, kSecond
        Action action;
        QString input;
        QString text;
        bool focusMoves; // to the next field of the same time
        bool shortcuts;  // RaccourcisActifs afterwards
    };
    // Case table: a change to an hour that is over range, empty or non-numeric gives 23, and one
    // to a minute gives 59; a two-digit hour or minute moves the focus on; a seconds field never
    // moves focus, a lone 7 there becomes 59 and empty stays empty; losing focus pads to two
    // digits, "" to "00", and turns shortcuts on; gaining focus keeps the text.
    const Case cases[] = {
        {kHour, Action::Change, "30", "23", true, false},
        {kHour, Action::Change, "", "23", true, false},
        {kHour, Action::Change, "x", "23", true, false},
        {kHour, Action::Change, "7", "7", false, false},
        {kHour, Action::Change, "12", "12", true, false},
        {kHour, Action::Change, "23", "23", true, false},
        {kMinute, Action::Change, "abc", "59", true, false},
        {kMinute, Action::Change, "60", "59", true, false},
        {kMinute, Action::Change, "", "59", true, false},
        {kMinute, Action::Change, "5", "5", false, false},
        {kMinute, Action::Change, "45", "45", true, false},
        {kSecond, Action::Change, "7", "59", false, false},
        {kSecond, Action::Change, "5", "5", false, false},
        {kSecond, Action::Change, "60", "59", false, false},
        {kSecond, Action::Change, "a", "59", false, false},
        {kSecond, Action::Change, "", "", false, false},
        {kSecond, Action::Change, "45", "45", false, false},
        {kMinute, Action::LostFocus, "5", "05", false, true},
        {kHour, Action::LostFocus, "7", "07", false, true},
        {kSecond, Action::LostFocus, "", "00", false, true},
        {kHour, Action::LostFocus, "12", "12", false, true},
        {kSecond, Action::GotFocus, "34", "34", false, false},
        {kHour, Action::GotFocus, "08", "08", false, false},
    };
    FakePlayer player;
    FakeDialogs dialogs;
    FakeSpeaker speaker;
    FakePriority priority;
    // Built with four services only, no clock, since these cases never tick.
    MainPresenter p{MainPresenter::Services{player, dialogs, speaker, priority}};
    PresenterProbe::States f = PresenterProbe::states(p);
    for (const Case& c : cases) {
        // Each case runs on window 1's start field and again on its end field.
        for (const bool end : {false, true}) {
            const int field = TriggerWindows::fieldIndex(1, end, c.kind);
            SCOPED_TRACE(testing::Message()
                         << "field " << field << " input \"" << c.input.toStdString() << "\"");
            const int focusSeq = f.get<TimeWindowsState>().focusSeq;
            const int selectSeq = f.get<TimeWindowsState>().selectSeq;
            switch (c.action) {
            case Action::Change:
                // Shortcuts are set as they would be at that moment, so the expectation below
                // shows what the command itself leaves.
                f.get<ShellState>().shortcutsActive = false; // the field has the focus
                p.execute(cmd::EditTimeField{field, c.input});
                break;
            case Action::GotFocus:
                f.get<ShellState>().shortcutsActive = true;
                f.get<TimeWindowsState>().fields[static_cast<size_t>(field)] = c.input;
                p.execute(cmd::TimeFieldFocused{field});
                // Gaining focus asks for the field's text to be selected: selectSeq goes up by one
                // and selectField names the field.
                EXPECT_EQ(f.get<TimeWindowsState>().selectSeq, selectSeq + 1);
                EXPECT_EQ(f.get<TimeWindowsState>().selectField, field);
                break;
            case Action::LostFocus:
                f.get<ShellState>().shortcutsActive = false;
                f.get<TimeWindowsState>().fields[static_cast<size_t>(field)] = c.input;
                p.execute(cmd::TimeFieldUnfocused{field});
                break;
            }
            EXPECT_EQ(f.get<TimeWindowsState>().fields[static_cast<size_t>(field)], c.text);
            // A focus move shows as a changed focusSeq, and its target is the next index, the
            // following part of the same time.
            EXPECT_EQ(f.get<TimeWindowsState>().focusSeq != focusSeq, c.focusMoves);
            if (c.focusMoves) {
                EXPECT_EQ(f.get<TimeWindowsState>().focusField, field + 1);
            }
            EXPECT_EQ(f.get<ShellState>().shortcutsActive, c.shortcuts);
        }
    }
}
