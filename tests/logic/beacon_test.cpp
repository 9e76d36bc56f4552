#include "app/mainpresenter.h"
#include "support/fakeservices.h"
#include "support/presenterprobe.h"

#include <gtest/gtest.h>

using namespace ondrix;
using namespace ondrix::test;

namespace {

class BeaconTest : public ::testing::Test, protected FakeServices {
protected:
    MainPresenter p{services()};
    PresenterProbe::States f = PresenterProbe::states(p);
    qint64 t0 = clock.now().toMSecsSinceEpoch();

    // Chooses a file through the open dialog, as the operator does.
    void choose(const QString& name, double seconds) {
        player.files[name] = seconds;
        dialogs.openResults << name;
        p.execute(cmd::OpenMessageFile{});
    }
    void setInterval(int ms) {
        p.execute(cmd::EditTickInterval{QString::number(ms)});
        p.execute(cmd::ApplyTickInterval{});
    }
    // One countdown tick of whichever timer runs, the clock moved first.
    void tick() {
        if (f.get<CycleState>().fileCountdown.enabled) {
            clock.advanceMs(f.get<CycleState>().fileCountdown.interval);
            p.tick(CycleTick::FileCountdown);
        } else if (f.get<CycleState>().speechCountdown.enabled) {
            clock.advanceMs(f.get<CycleState>().speechCountdown.interval);
            p.tick(CycleTick::SpeechCountdown);
        } else {
            clock.advanceMs(1000);
        }
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            tick();
    }
    double secondsSinceStart(qint64 ms) const { return (ms - t0) / 1000.0; }
    // The engine speaks what it was given, to its end.
    void hear() {
        speaker.started();
        speaker.finished();
    }
};

// A presenter of its own on a fresh clock, a 5 s file chosen and the period
// at 30 s: one table row, one station.
struct FileCycleRun : FakeServices {
    MainPresenter mp{services()};
    qint64 start = 0;

    explicit FileCycleRun(int intervalMs = 1000) {
        player.files["/msg.wav"] = 5.0;
        dialogs.openResults << "/msg.wav";
        mp.execute(cmd::OpenMessageFile{});
        mp.execute(cmd::EditTickInterval{QString::number(intervalMs)});
        mp.execute(cmd::ApplyTickInterval{});
        mp.execute(cmd::SetPeriod{30});
        start = clock.now().toMSecsSinceEpoch();
        mp.execute(cmd::ToggleCycle{});
    }
    qint64 at() const { return clock.now().toMSecsSinceEpoch() - start; }
    // When each sending went out, in seconds from the start.
    std::vector<double> sends() const {
        std::vector<double> got;
        for (qint64 ms : player.playTimesMs)
            got.push_back((ms - start) / 1000.0);
        return got;
    }
};

} // namespace

TEST_F(BeaconTest, FileCycleIsStartToStartWithOneTickToActOnTheEnd) {
    struct Case {
        int intervalMs;
        std::vector<double> sends;
    };
    const Case cases[] = {{1000, {0, 31, 62}}, {250, {0, 30.25, 60.5}}, {500, {0, 30.5, 61}}};
    for (const Case& c : cases) {
        FileCycleRun run(c.intervalMs);
        while (run.at() < 65000) {
            run.clock.advanceMs(c.intervalMs);
            run.mp.tick(CycleTick::FileCountdown);
        }
        EXPECT_EQ(run.sends(), c.sends) << "tick " << c.intervalMs << " ms";
    }
}

TEST_F(BeaconTest, SpeechCycleResendsWhateverTheMessageLength) {
    p.execute(cmd::ChooseSpeechMode{});
    PresenterProbe::states(p).get<SpeechState>().text = "Ici la balise";
    p.execute(cmd::SetPeriod{30});
    p.execute(cmd::ToggleCycle{});
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Stop);
    hear();
    ticks(31);
    EXPECT_EQ(speaker.spoken, QStringList({"Ici la balise", "Ici la balise"}));
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Stop);
    hear();
    ticks(31);
    EXPECT_EQ(speaker.spoken.size(), 3);

    // In VOX mode the word "Vox" goes before each message; the stop click says it too.
    p.execute(cmd::ToggleCycle{});
    speaker.spoken.clear();
    p.execute(cmd::KeyByVox{});
    p.execute(cmd::ToggleCycle{});
    hear();
    ticks(31);
    EXPECT_EQ(speaker.spoken, QStringList({"Vox", "Ici la balise", "Vox", "Ici la balise"}));
    p.execute(cmd::ToggleCycle{});
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Play);
    EXPECT_FALSE(f.get<CycleState>().speechCountdown.enabled);
    EXPECT_GE(speaker.stops, 1);
}

TEST_F(BeaconTest, EmptySpeechMessageGetsThePromptAndStartsNothing) {
    p.execute(cmd::ChooseSpeechMode{});
    p.execute(cmd::ToggleCycle{});
    EXPECT_EQ(f.get<SpeechState>().text,
              "Tapez votre texte ici, puis cliquez sur le bouton 'Lecture'");
    EXPECT_EQ(p.params().get(27), f.get<SpeechState>().text);
    EXPECT_TRUE(speaker.spoken.isEmpty());
    EXPECT_FALSE(f.get<CycleState>().speechCountdown.enabled);
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Play);
}

// The countdown reads the clock, not the number of ticks: a loop held up by
// a port search, a modal box or a slow redraw does not stretch the period.
// Each case plays a file cycle (period 30 s, tick 1 s: start to start 31 s)
// with the timer driven as the station drives it, aimed at the next tick,
// and one stall of the event loop.
TEST_F(BeaconTest, AStalledLoopNeitherStretchesAPeriodNorSendsTwice) {
    struct Case {
        const char* what;
        qint64 stallAtMs;
        qint64 stallMs;
        std::vector<double> sends;
    };
    const Case cases[] = {
        {"2 s in the middle of a period", 10'000, 2'000, {0, 31, 62, 93}},
        {"over the moment of the second sending", 30'000, 3'500, {0, 33.5, 62, 93}},
        {"longer than a whole period", 20'000, 45'000, {0, 65, 96}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileCycleRun run;
        bool stalled = false;
        while (run.at() < 97'000) {
            const qint64 wait = PresenterProbe::get<Beacon>(run.mp).msToNextTick();
            if (!stalled && run.at() + wait > c.stallAtMs) {
                // The loop is held up: no tick runs until it is free again,
                // then the overdue one runs at once.
                run.clock.advanceMs(c.stallAtMs - run.at() + c.stallMs);
                stalled = true;
            } else {
                run.clock.advanceMs(wait);
            }
            run.mp.tick(CycleTick::FileCountdown);
        }
        EXPECT_EQ(run.sends(), c.sends);
    }
}

TEST_F(BeaconTest, CountdownDisplays) {
    choose("/msg.wav", 5.0);
    p.execute(cmd::SetPeriod{74});
    p.execute(cmd::ToggleCycle{});
    EXPECT_EQ(f.get<CycleState>().periodBar.value, 0.0f);
    player.fixedPosition = 65.4;
    ticks(9);
    EXPECT_EQ(f.get<CycleState>().timeLeftLabel, "1:05");
    EXPECT_EQ(f.get<CycleState>().filePositionLabel, "1:05");
    ticks(56);
    EXPECT_EQ(f.get<CycleState>().timeLeftLabel, "0:09");

    // The period bar: k = 9375 \ 74 = 126; the mask covers what is left.
    EXPECT_EQ(f.get<CycleState>().barCover.width, (74 - 65) * 126);
    EXPECT_EQ(f.get<CycleState>().barCover.left, 9375 - (74 - 65) * 126);
    EXPECT_EQ(f.get<CycleState>().barMessage.width, 5 * 126);
    ticks(9);
    EXPECT_EQ(f.get<CycleState>().timeLeftLabel, "0:00");
    tick(); // the end of the period is acted on here
    EXPECT_EQ(player.plays, 2);
    EXPECT_EQ(f.get<CycleState>().barCover.left, 0);
    EXPECT_EQ(f.get<CycleState>().barCover.width, 9375);
}

TEST_F(BeaconTest, SpeechCountdownShowsNoFilePosition) {
    p.execute(cmd::ChooseSpeechMode{});
    PresenterProbe::states(p).get<SpeechState>().text = "Bonjour";
    p.execute(cmd::ToggleCycle{});
    PresenterProbe::states(p).get<CycleState>().filePositionLabel = "9:99";
    tick();
    EXPECT_EQ(f.get<CycleState>().filePositionLabel, "0:00");
}

TEST_F(BeaconTest, PeriodChangeIdleAndDuringCycles) {
    choose("/msg.wav", 5.0);
    // Idle: the bar shows nothing left.
    p.execute(cmd::SetPeriod{45});
    EXPECT_EQ(f.get<CycleState>().periodBar.max, 45.0f);
    EXPECT_EQ(f.get<CycleState>().periodBar.value, 45.0f);
    EXPECT_EQ(f.get<CycleState>().timeLeftLabel, "0:00");
    EXPECT_EQ(f.get<CycleState>().periodLabel, "45 sec.");
    EXPECT_EQ(p.params().get(28), "45");

    // File cycle: the elapsed time is kept, only the period changes.
    p.execute(cmd::ToggleCycle{});
    ticks(10);
    p.execute(cmd::SetPeriod{60});
    EXPECT_EQ(f.get<CycleState>().periodBar.value, 10.0f);
    EXPECT_EQ(f.get<CycleState>().timeLeftLabel, "0:50");

    // Shortened below the elapsed time: the period ends, the message goes out at
    // the next tick and the cycle goes on.
    ticks(10);
    const int before = player.plays;
    p.execute(cmd::SetPeriod{15});
    EXPECT_EQ(f.get<CycleState>().periodBar.value, 15.0f);
    tick();
    EXPECT_EQ(player.plays, before + 1);
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Stop);
    ticks(16);
    EXPECT_EQ(player.plays, before + 2);
    p.execute(cmd::ToggleCycle{});

    // Speech cycle: the bar jumps to its end, so the next tick sends again.
    p.execute(cmd::ChooseSpeechMode{});
    PresenterProbe::states(p).get<SpeechState>().text = "Bonjour";
    p.execute(cmd::ToggleCycle{});
    hear();
    ticks(3);
    p.execute(cmd::SetPeriod{40});
    EXPECT_EQ(f.get<CycleState>().periodBar.value, 40.0f);
    tick();
    EXPECT_EQ(speaker.spoken.size(), 2);
}

TEST_F(BeaconTest, TicksWhoseIntervalDoesNotDivideASecondNeverOverrunThePeriod) {
    choose("/msg.wav", 5.0);
    setInterval(300);
    p.execute(cmd::SetPeriod{30});
    p.execute(cmd::ToggleCycle{});
    int n = 0;
    while (player.plays < 2 && n < 200) {
        tick();
        ++n;
        ASSERT_LE(f.get<CycleState>().periodBar.value, f.get<CycleState>().periodBar.max);
    }
    EXPECT_EQ(player.plays, 2);
    // 100 ticks reach 30 s, one more acts on the end (a shortened step may add one).
    EXPECT_GE(n, 101);
    EXPECT_LE(n, 102);
}

TEST_F(BeaconTest, RecentFilesKeepTheEightNewestFirst) {
    for (int i = 1; i <= 9; ++i)
        choose(QString("/m/f%1.wav").arg(i), 2.0);
    QStringList expected;
    for (int i = 9; i >= 2; --i)
        expected << QString("/m/f%1.wav").arg(i);
    EXPECT_EQ(f.get<FileMessageState>().recentFiles.items, expected);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p.params().get(i), expected[i]);
    EXPECT_EQ(f.get<FileMessageState>().recentFiles.index, 0);
    EXPECT_EQ(f.get<FileMessageState>().recentFiles.text, "/m/f9.wav");
    EXPECT_EQ(f.get<FileMessageState>().recentFiles.toolTip, "/m/f9.wav");

    // Opening a file already listed lists it twice.
    choose("/m/f8.wav", 2.0);
    EXPECT_EQ(f.get<FileMessageState>().recentFiles.items.mid(0, 3),
              QStringList({"/m/f8.wav", "/m/f9.wav", "/m/f8.wav"}));

    // A cancelled dialog only stops the playback.
    p.execute(cmd::ToggleCycle{});
    ASSERT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Stop);
    p.execute(cmd::OpenMessageFile{});
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Play);
    EXPECT_EQ(p.params().get(0), "/m/f8.wav");
    ASSERT_FALSE(dialogs.openRequests.empty());
    EXPECT_EQ(dialogs.openRequests.back().first, "Ouvrir");
    EXPECT_EQ(dialogs.openRequests.back().second,
              "Fichiers WAV (*.wav)|*.wav|Fichiers MP3 (*.mp3)|*.mp3");
}

TEST_F(BeaconTest, FileLengthSetsTheShortestPeriod) {
    choose("/long é.mp3", 95.0);
    EXPECT_EQ(f.get<FileMessageState>().durationLabel, "Durée du fichier : 1:35");
    EXPECT_EQ(f.get<CycleState>().periodSlider.min, 100);
    EXPECT_EQ(f.get<CycleState>().periodSlider.value, 100); // no period stored yet
    EXPECT_EQ(f.get<CycleState>().periodLabel, "100 sec.");
    EXPECT_EQ(p.params().get(28), "100");

    // A stored longer period is kept.
    p.execute(cmd::SetPeriod{300});
    choose("/short.wav", 3.0);
    EXPECT_EQ(f.get<CycleState>().periodSlider.min, 8);
    EXPECT_EQ(f.get<CycleState>().periodSlider.value, 300);

    // A message longer than the longest period widens the range instead of
    // leaving no valid period.
    choose("/hour.wav", 3600.0);
    EXPECT_EQ(f.get<CycleState>().periodSlider.min, 3605);
    EXPECT_GE(f.get<CycleState>().periodSlider.max, 3605);
    EXPECT_EQ(f.get<CycleState>().periodSlider.value, 3605);
}

TEST_F(BeaconTest, VolumeAndMute) {
    const std::pair<int, const char*> cases[] = {{-1250, "Volume : 50%"},
                                                 {0, "Volume : 100%"},
                                                 {-2500, "Volume : 0%"},
                                                 {-625, "Volume : 75%"}};
    for (auto [v, text] : cases) {
        p.execute(cmd::SetFileVolume{v});
        EXPECT_EQ(f.get<FileMessageState>().volumeLabel, text);
        EXPECT_EQ(player.vol, v);
        EXPECT_EQ(p.params().get(9), QString::number(v));
    }
    p.execute(cmd::SetMute{true});
    EXPECT_TRUE(player.muted);
    EXPECT_EQ(p.params().get(10), "Mute");
    p.execute(cmd::SetMute{false});
    EXPECT_FALSE(player.muted);
    EXPECT_EQ(p.params().get(10), "NoMute");

    // Opening a file applies the slider's volume to it.
    p.execute(cmd::SetFileVolume{-300});
    player.vol = 0;
    choose("/a.wav", 2.0);
    EXPECT_EQ(player.vol, -300);
}

TEST_F(BeaconTest, UnplayableFileAsksForAnotherAndStartsNothing) {
    // A name in the list whose file has gone.
    choose("/gone.wav", 2.0);
    player.files.clear();
    dialogs.answers = {MsgAnswer::Ok};
    dialogs.openResults << "/new.wav";
    player.files["/new.wav"] = 4.0;
    p.execute(cmd::ToggleCycle{});

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              "Fichier ou nom de fichier nom vailde\nOuvrez un nouveau fichier");
    EXPECT_EQ(dialogs.messages[0].buttons, MsgButtons::OkCancel);
    EXPECT_TRUE(dialogs.messages[0].title.isEmpty());
    EXPECT_FALSE(f.get<CycleState>().fileCountdown.enabled);
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Play);
    EXPECT_TRUE(f.get<CycleState>().fileCycleOn);
    // OK opened the dialog, and the new file is now the choice.
    EXPECT_EQ(f.get<FileMessageState>().recentFiles.text, "/new.wav");

    // Cancel: nothing more.
    player.files.clear();
    p.execute(cmd::ToggleCycle{});
    EXPECT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.openRequests.size(), 2u);
    EXPECT_FALSE(f.get<CycleState>().fileCountdown.enabled);
}

TEST_F(BeaconTest, StartNeedsAPttLineWhenKeyingBySerial) {
    struct Case {
        bool speech;
        bool vox;
        bool refused;
    };
    const Case cases[] = {
        {false, false, true}, {false, true, false}, {true, false, true}, {true, true, true}};
    for (const Case& c : cases) {
        FakeDialogs dl;
        FakeSpeaker sp;
        MainPresenter mp{
            MainPresenter::Services{player, dl, sp, priority, nullptr, nullptr, &clock}};
        player.files["/a.wav"] = 2.0;
        dl.openResults << "/a.wav";
        mp.execute(cmd::OpenMessageFile{});
        PresenterProbe::states(mp).get<RadioLinkState>().pttLine.text.clear();
        PresenterProbe::states(mp).get<RadioLinkState>().pttLine.index = -1;
        PresenterProbe::states(mp).get<SpeechState>().text = "Bonjour";
        if (c.vox)
            mp.execute(cmd::KeyByVox{});
        if (c.speech)
            mp.execute(cmd::ChooseSpeechMode{});
        mp.execute(cmd::ToggleCycle{});
        const bool refused = !dl.messages.empty() &&
                             dl.messages.back().text == "Sélectionner un mode pour le port COM";
        EXPECT_EQ(refused, c.refused) << c.speech << c.vox;
        EXPECT_EQ(startButtonPicture(PresenterProbe::states(mp).get<CycleState>()) ==
                      StartButtonPicture::Stop,
                  !c.refused)
            << c.speech << c.vox;
    }
}

TEST_F(BeaconTest, StartAndStopTheFileCycle) {
    choose("/a.wav", 2.0);
    // Window 1 open now (14:05), windows 2 and 3 enabled but closed.
    PresenterProbe::states(p).get<TimeWindowsState>().fields[0] = "14";
    PresenterProbe::states(p).get<TimeWindowsState>().fields[3] = "15";
    PresenterProbe::states(p).get<TimeWindowsState>().enabled = {true, true, true};
    p.execute(cmd::ToggleCycle{});
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Stop);
    EXPECT_TRUE(startButtonToolTip(f.get<CycleState>()).isEmpty());
    EXPECT_TRUE(f.get<CycleState>().fileCountdown.enabled);
    EXPECT_TRUE(f.get<CycleState>().fileCycleOn);
    EXPECT_TRUE(f.get<CycleState>().running) << "the frames lock while a cycle runs";
    EXPECT_EQ(player.openName, "/a.wav");
    ticks(5);

    p.execute(cmd::ToggleCycle{});
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Play);
    EXPECT_FALSE(f.get<CycleState>().fileCountdown.enabled);
    EXPECT_FALSE(f.get<CycleState>().fileCycleOn);
    EXPECT_FALSE(player.playing);
    EXPECT_EQ(f.get<CycleState>().periodBar.value, 0.0f);
    EXPECT_FALSE(f.get<CycleState>().running);
    EXPECT_EQ(f.get<CycleState>().barCover.left, 0);
    EXPECT_EQ(f.get<CycleState>().barCover.width, 9375);
    // The operator's stop unchecks the open window only.
    EXPECT_EQ(f.get<TimeWindowsState>().enabled, (std::array<bool, 3>{false, true, true}));
}

TEST_F(BeaconTest, OperatorStopUnchecksEveryOpenEnabledWindow) {
    struct Case {
        std::array<bool, 3> enabled, open, after;
    };
    const Case cases[] = {
        {{true, true, true}, {true, false, true}, {false, true, false}},
        {{true, false, true}, {false, true, false}, {true, false, true}},
        {{false, true, false}, {true, true, true}, {false, false, false}},
    };
    choose("/a.wav", 2.0);
    for (const Case& c : cases) {
        // An open window runs from 14:00 to 15:00 around the clock's 14:05.
        for (size_t w = 0; w < 3; ++w) {
            PresenterProbe::states(p).get<TimeWindowsState>().fields[w * 6] =
                c.open[w] ? "14" : "20";
            PresenterProbe::states(p).get<TimeWindowsState>().fields[w * 6 + 3] =
                c.open[w] ? "15" : "21";
        }
        PresenterProbe::states(p).get<TimeWindowsState>().enabled = c.enabled;
        p.execute(cmd::ToggleCycle{});
        ASSERT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Stop);
        p.execute(cmd::ToggleCycle{});
        EXPECT_EQ(f.get<TimeWindowsState>().enabled, c.after);
        // Only a stop does it.
        PresenterProbe::states(p).get<TimeWindowsState>().enabled = c.enabled;
        p.execute(cmd::ToggleCycle{});
        EXPECT_EQ(f.get<TimeWindowsState>().enabled, c.enabled);
        p.execute(cmd::ToggleCycle{});
    }
}

TEST_F(BeaconTest, EmptyChoiceDisablesStarting) {
    choose("/a.wav", 2.0);
    PresenterProbe::states(p).get<FileMessageState>().recentFiles.items << "";
    p.execute(cmd::ChooseRecentFile{1});
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::PlayDisabled);
    EXPECT_EQ(startButtonToolTip(f.get<CycleState>()), "Désactiver le mode de Déclenchement Auto");
    p.execute(cmd::ToggleCycle{});
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::PlayDisabled);
    EXPECT_EQ(player.plays, 0);
    p.execute(cmd::ChooseRecentFile{0});
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Play);
    EXPECT_TRUE(startButtonToolTip(f.get<CycleState>()).isEmpty());
    EXPECT_EQ(f.get<FileMessageState>().durationLabel, "Durée du fichier : 0:02");
}

TEST_F(BeaconTest, ModeTabs) {
    p.execute(cmd::ChooseSpeechMode{});
    EXPECT_EQ(f.get<CycleState>().mode, MessageMode::Speech);
    EXPECT_EQ(f.get<CycleState>().mode, MessageMode::Speech);
    EXPECT_TRUE(f.get<CycleState>().speechFrameVisible);
    EXPECT_FALSE(f.get<CycleState>().fileFrameVisible ||
                 f.get<CycleState>().speechProblemFrameVisible);
    EXPECT_EQ(p.params().get(25), "2");
    EXPECT_FALSE(f.get<FileMessageState>().volumeSlider.enabled);
    EXPECT_TRUE(f.get<SpeechState>().volumeSlider.enabled);

    // A click on the selected tab does nothing.
    PresenterProbe::params(p).set(25, "x");
    p.execute(cmd::ChooseSpeechMode{});
    EXPECT_EQ(p.params().get(25), "x");

    p.execute(cmd::ChooseFileMode{});
    EXPECT_EQ(f.get<CycleState>().mode, MessageMode::File);
    EXPECT_TRUE(f.get<CycleState>().fileFrameVisible);
    EXPECT_FALSE(f.get<CycleState>().speechFrameVisible ||
                 f.get<CycleState>().speechProblemFrameVisible);
    EXPECT_EQ(p.params().get(25), "1");
    EXPECT_TRUE(f.get<FileMessageState>().volumeSlider.enabled);
    EXPECT_FALSE(f.get<SpeechState>().volumeSlider.enabled);

    // A failed speech engine shows only the repair frame.
    PresenterProbe::states(p).get<SpeechState>().engineFailed = true;
    p.execute(cmd::ChooseSpeechMode{});
    EXPECT_TRUE(f.get<CycleState>().speechProblemFrameVisible);
    EXPECT_FALSE(f.get<CycleState>().speechFrameVisible || f.get<CycleState>().fileFrameVisible);
    EXPECT_EQ(p.params().get(25), "1");
}

TEST_F(BeaconTest, ModeCannotChangeUnderARunningCycle) {
    choose("/a.wav", 2.0);
    p.execute(cmd::ToggleCycle{});
    p.execute(cmd::ChooseSpeechMode{});
    EXPECT_EQ(f.get<CycleState>().mode, MessageMode::File);
    // So the button still stops the file cycle.
    p.execute(cmd::ToggleCycle{});
    EXPECT_FALSE(f.get<CycleState>().fileCountdown.enabled);
    EXPECT_FALSE(player.playing);
}

TEST_F(BeaconTest, PageTabs) {
    for (int page : {3, 1, 4, 0, 2}) {
        p.execute(cmd::ShowPage{page});
        EXPECT_EQ(f.get<ShellState>().currentPage, page);
    }
}

TEST_F(BeaconTest, RecordBetweenTransmissions) {
    p.execute(cmd::SetRecordBetweenSendings{true});
    EXPECT_TRUE(f.get<RecorderState>().open);
    EXPECT_TRUE(f.get<RecorderState>().listening);
    EXPECT_EQ(input.starts, 1);
    EXPECT_EQ(p.params().get(35), "REC ON");
    EXPECT_EQ(f.get<OptionsState>().priorityIndex, 0);
    EXPECT_EQ(priority.set_.back(), 0);
    EXPECT_EQ(p.params().get(33), "0");
    EXPECT_EQ(f.get<ShellState>().currentPage, 2);

    p.execute(cmd::SetRecordBetweenSendings{false});
    EXPECT_FALSE(f.get<RecorderState>().open);
    EXPECT_FALSE(input.isRunning());
    EXPECT_EQ(p.params().get(35), "REC OFF");
    EXPECT_EQ(f.get<OptionsState>().priorityIndex, 2);
    EXPECT_EQ(f.get<ShellState>().currentPage, 0);

    // Starting the beacon opens the recorder when recording is asked for,
    // and leaves an open one listening as it was.
    choose("/a.wav", 2.0);
    PresenterProbe::states(p).get<OptionsState>().recordBetweenSendings = true;
    p.execute(cmd::ToggleCycle{});
    EXPECT_TRUE(f.get<RecorderState>().listening);
    EXPECT_EQ(input.starts, 2);
    p.execute(cmd::ToggleCycle{});
    p.execute(cmd::ToggleCycle{});
    EXPECT_TRUE(f.get<RecorderState>().listening);
    EXPECT_EQ(input.starts, 2);

    // A refused priority is stored all the same; an index out of range is not applied.
    priority.refuse = true;
    priority.set_.clear();
    p.execute(cmd::SetPriority{1});
    EXPECT_EQ(p.params().get(33), "1");
    p.execute(cmd::SetPriority{7});
    EXPECT_EQ(priority.set_, std::vector<int>({1}));
    EXPECT_EQ(p.params().get(33), "7");
}

TEST_F(BeaconTest, ARefusedPriorityIsSaidOnItsPageAndTheListShowsTheOneInForce) {
    const QString refusedHigh = "Le système a refusé « Priorité Haute » : la priorité en "
                                "vigueur reste « Priorité Normale ».";
    priority.refuse = true;
    p.execute(cmd::SetPriority{0});
    EXPECT_EQ(priority.set_, std::vector<int>({0}));
    EXPECT_EQ(f.get<OptionsState>().priorityIndex, 2);
    EXPECT_EQ(f.get<OptionsState>().priorityRefusal, refusedHigh);
    EXPECT_EQ(p.params().get(33), "0"); // asked for again at the next start
    // Recording asks for the high priority again: the same line, no box.
    p.execute(cmd::SetRecordBetweenSendings{true});
    EXPECT_EQ(f.get<OptionsState>().priorityIndex, 2);
    EXPECT_EQ(f.get<OptionsState>().priorityRefusal, refusedHigh);
    EXPECT_TRUE(dialogs.messages.empty());

    // Granted: the list shows it and the line goes.
    priority.refuse = false;
    p.execute(cmd::SetPriority{3});
    EXPECT_EQ(f.get<OptionsState>().priorityIndex, 3);
    EXPECT_TRUE(f.get<OptionsState>().priorityRefusal.isEmpty());
    // Refused from there, the one in force is named.
    priority.refuse = true;
    p.execute(cmd::SetPriority{1});
    EXPECT_EQ(f.get<OptionsState>().priorityIndex, 3);
    EXPECT_EQ(f.get<OptionsState>().priorityRefusal,
              "Le système a refusé « Priorité Sup a la normale » : la priorité en vigueur reste "
              "« Priorité Inf. à la normale! ».");
}

TEST_F(BeaconTest, IntervalAndMaximumInputRules) {
    const std::pair<const char*, const char*> interval[] = {
        {"abc", "250"}, {"", "250"}, {"70000", "65535"}, {"500", "500"}, {"65535", "65535"}};
    for (auto [in, out] : interval) {
        p.execute(cmd::EditTickInterval{in});
        EXPECT_EQ(f.get<CycleState>().tickIntervalText, out) << in;
    }
    // Only confirming (Enter) applies it, to both countdowns.
    p.execute(cmd::EditTickInterval{"500"});
    EXPECT_EQ(f.get<CycleState>().fileCountdown.interval, 1000);
    p.execute(cmd::EditLongestPeriod{"900"});
    EXPECT_EQ(f.get<CycleState>().fileCountdown.interval, 1000);
    p.execute(cmd::ApplyTickInterval{});
    EXPECT_EQ(f.get<CycleState>().fileCountdown.interval, 500);
    EXPECT_EQ(f.get<CycleState>().speechCountdown.interval, 500);
    // A zero tick would never count the period down.
    p.execute(cmd::EditTickInterval{"0"});
    p.execute(cmd::ApplyTickInterval{});
    EXPECT_EQ(f.get<CycleState>().fileCountdown.interval, 10);

    p.execute(cmd::EditLongestPeriod{"beaucoup"});
    EXPECT_EQ(f.get<CycleState>().longestPeriodText, "1800");
    p.execute(cmd::EditLongestPeriod{"3600"});
    EXPECT_EQ(f.get<CycleState>().longestPeriodText, "3600");

    p.execute(cmd::PointAtPeriod{});
    EXPECT_EQ(f.get<CycleState>().periodSlider.toolTip, "Max : 30 min.");
}

TEST_F(BeaconTest, PlayerDurationNotificationRedrawsThePeriodBar) {
    choose("/a.wav", 2.0);
    p.execute(cmd::SetPeriod{30});
    ASSERT_EQ(f.get<CycleState>().barMessage.width, 2 * 312);
    // The player learns a different length later (a late notification).
    player.files["/a.wav"] = 4.0;
    player.onDurationKnown();
    EXPECT_EQ(f.get<CycleState>().barMessage.width, 4 * 312);
}
