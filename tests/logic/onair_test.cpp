// What keeps a beacon on the air and its transmitter released: sendings that
// never overlap, failures of the engine or the sound output said once and
// never mistaken for a bad file, the keyed line's lead, tail and time-out.

#include "app/mainpresenter.h"
#include "support/fakeservices.h"
#include "support/presenterprobe.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ondrix;
using namespace ondrix::test;

namespace {

// Fixture that drives one MainPresenter built on the fakes it inherits (speaker, player, serial,
// clock, dialogs, devices), so each test acts on a fake and reads the presenter's states through
// f. The members depend on their declaration order: p must be constructed before f reads its
// states and before the subscription lambda is registered, so declaring p below them would use an
// unconstructed presenter.
class OnAirTest : public ::testing::Test, protected FakeServices {
protected:
    MainPresenter p{services()};
    PresenterProbe::States f = PresenterProbe::states(p);
    QStringList events;
    // Collects the text of every published event, which sendingsLogged filters. The handle is kept
    // so the destructor can unsubscribe before the members the lambda captures through this are
    // destroyed.
    int subscription = p.events().subscribe([this](const Event& e) { events << e.text; });

    OnAirTest() {
        // Ports 1 to 3 exist in the fake and port 1 is chosen, so every test starts with a serial
        // port that can key. No line is chosen, so keying uses the default RTS line, which keyed()
        // reads.
        serial.present = {1, 2, 3};
        p.execute(cmd::ChoosePort{"1"});
    }
    ~OnAirTest() override { p.events().unsubscribe(subscription); }

    // Mode, text and period in seconds are all set before ToggleCycle, so the cycle starts with
    // them.
    void speechCycle(const QString& text, int period) {
        p.execute(cmd::ChooseSpeechMode{});
        p.execute(cmd::EditMessage{text});
        p.execute(cmd::SetPeriod{period});
        p.execute(cmd::ToggleCycle{});
    }
    // Registers /balise.wav as a playable file of the given length and queues it as the open
    // dialog's answer. It then opens the file, sets the period and starts the cycle.
    void fileCycle(double seconds, int period) {
        player.files["/balise.wav"] = seconds;
        dialogs.openResults << "/balise.wav";
        p.execute(cmd::OpenMessageFile{});
        p.execute(cmd::SetPeriod{period});
        p.execute(cmd::ToggleCycle{});
    }
    // Whole seconds of countdown ticks, the clock moved first.
    void runSeconds(int seconds) {
        // Each second ticks only one countdown, and the file countdown wins if both are enabled.
        // If neither is enabled, the clock still moves and nothing is ticked. Across these tests a
        // period of N seconds ends after N+1 ticks: with a 7 s period, runSeconds(8) reaches the
        // next sending.
        for (int i = 0; i < seconds; ++i) {
            clock.advanceMs(1000);
            if (f.get<CycleState>().fileCountdown.enabled)
                p.tick(CycleTick::FileCountdown);
            else if (f.get<CycleState>().speechCountdown.enabled)
                p.tick(CycleTick::SpeechCountdown);
        }
    }
    // The fixture keys on the default RTS line, so the RTS level stands for whether the
    // transmitter is keyed.
    bool keyed() const { return serial.rts; }
    QStringList sendingsLogged() const {
        // The pattern is anchored at the start, so only events that begin with one of these two
        // texts count as sendings. Failure events such as "Message : Erreur de synthèse vocale …"
        // never match.
        return events.filter(QRegularExpression("^(Synthèse vocale|Émission du fichier)"));
    }
};

} // namespace

TEST_F(OnAirTest, ASpokenMessageLongerThanThePeriodSkipsSendingsAndIsReleasedAtItsEnd) {
    // A 40-second text with a 30 s period. speaker.started() is what reports the sending under
    // way, and the line is keyed by then.
    speechCycle("Un message de quarante secondes", 30);
    speaker.started();
    ASSERT_TRUE(keyed());
    // Two periods end while it still sounds: nothing is appended to it, and
    // the operator is told once.
    runSeconds(62);
    // Still one spoken request: neither of the two period ends within the 62 ticks queued another
    // sending while the first still sounded.
    EXPECT_EQ(speaker.spoken.size(), 1);
    EXPECT_EQ(dialogs.notices, QStringList{"Message plus long que la période : envoi sauté"});
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Stop);
    speaker.finished();
    EXPECT_FALSE(keyed()) << "released at the end of the sending";

    // The next period sends again; the message still too long is not said
    // again at each of its sendings.
    runSeconds(31);
    // 31 ticks after the release reach the next period end, which speaks the message a second
    // time.
    ASSERT_EQ(speaker.spoken.size(), 2);
    speaker.started();
    runSeconds(31);
    EXPECT_EQ(speaker.spoken.size(), 2);
    speaker.finished();
    // Still a single notice: the skip during the second sending is not news, because the overrun
    // was already reported in this run.
    EXPECT_EQ(dialogs.notices.size(), 1);
    // Shortened: two periods go by without a skip; a later overrun is news.
    for (int sent = 3; sent <= 4; ++sent) {
        runSeconds(31);
        ASSERT_EQ(speaker.spoken.size(), sent);
        speaker.started();
        speaker.finished();
    }
    // After two sendings without a skip, the fifth overruns again. This one is reported, so the
    // notice count rises to 2.
    runSeconds(31);
    ASSERT_EQ(speaker.spoken.size(), 5);
    speaker.started();
    runSeconds(31);
    EXPECT_EQ(speaker.spoken.size(), 5);
    EXPECT_EQ(dialogs.notices.size(), 2);
}

TEST_F(OnAirTest, SpeechFailuresAreSaidOncePerRunAndNeverLoggedAsSendings) {
    speechCycle("Bonjour", 10);
    const QString noDevice = "aucun périphérique de sortie audio";
    // The start's first sending fails on output. The 11 ticks then pass the 10 s period, so the
    // cycle asks the speaker again, which makes two requests.
    speaker.failed(SpeechFailure::Output, noDevice);
    runSeconds(11);
    ASSERT_EQ(speaker.spoken.size(), 2) << "the station keeps trying at each period";
    speaker.failed(SpeechFailure::Output, noDevice);
    // Two output failures in a row give one notice, built from the failure's own text.
    EXPECT_EQ(dialogs.notices, QStringList{"Sortie audio indisponible : " + noDevice});

    runSeconds(11);
    speaker.failed(SpeechFailure::Synthesis, "panne simulée");
    runSeconds(11);
    speaker.failed(SpeechFailure::Synthesis, "panne simulée");
    // A synthesis failure is a different kind and gets its own single notice, even though it
    // happens twice.
    EXPECT_EQ(dialogs.notices.size(), 2);
    EXPECT_EQ(dialogs.notices.last(), "Erreur de synthèse vocale : panne simulée");
    // The failure is also published as a "Message :" event, which sendingsLogged does not count as
    // a sending.
    EXPECT_TRUE(events.contains("Message : Erreur de synthèse vocale : panne simulée"));
    EXPECT_TRUE(sendingsLogged().isEmpty()) << sendingsLogged().join("\n").toStdString();
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Stop);
    EXPECT_FALSE(keyed());
    EXPECT_TRUE(dialogs.messages.empty());

    // Heard whole once: the next failure is news again.
    runSeconds(11);
    speaker.started();
    speaker.finished();
    // Only the sending heard from started() to finished() is logged, with its spoken text.
    EXPECT_EQ(sendingsLogged(), QStringList{"Synthèse vocale : Bonjour"});
    runSeconds(11);
    speaker.failed(SpeechFailure::Synthesis, "panne simulée");
    EXPECT_EQ(dialogs.notices.size(), 3);
}

TEST_F(OnAirTest, NoSoundOutputIsNotABadFileAndTheCycleKeepsTrying) {
    player.noOutput = "aucun périphérique de sortie audio";
    // With no sound output the cycle still runs (Stop picture). The lack of output is a single
    // notice, and no bad-file box or extra open dialog appears.
    fileCycle(2.0, 7);
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Stop);
    EXPECT_EQ(dialogs.notices,
              QStringList{"Sortie audio indisponible : aucun périphérique de sortie audio"});
    EXPECT_TRUE(dialogs.messages.empty()) << "no \"bad file\" box";
    EXPECT_TRUE(dialogs.openRequests.size() == 1) << "no open dialog for a file that is fine";
    EXPECT_FALSE(keyed());
    runSeconds(16);
    // 16 ticks are two period ends of 7 s. With the try at the start, that makes three failed
    // plays, and still only one notice.
    EXPECT_EQ(player.failedPlays, 3);
    EXPECT_EQ(dialogs.notices.size(), 1);
    EXPECT_TRUE(sendingsLogged().isEmpty());

    // The sound server comes up: the next period goes out, keyed.
    player.noOutput.clear();
    // 8 ticks are one 7 s period, so the next sending goes out with the output back, and it is
    // keyed.
    runSeconds(8);
    EXPECT_EQ(player.plays, 1);
    EXPECT_TRUE(keyed());
    // Heard to its end: the output works again, and a later failure mid-play
    // is news (released, and said).
    player.onFinished();
    runSeconds(8);
    ASSERT_EQ(player.plays, 2);
    player.noOutput = "la sortie audio a cessé de fonctionner";
    // A failure during a play releases the line at once. A whole play was heard since the last
    // failure, so this one gives a second notice.
    player.onOutputFailed();
    EXPECT_FALSE(keyed());
    EXPECT_EQ(dialogs.notices.last(),
              "Sortie audio indisponible : la sortie audio a cessé de fonctionner");
    EXPECT_EQ(dialogs.notices.size(), 2);
}

TEST_F(OnAirTest, AFailedEngineShowsTheProblemFrameAndRefusesASpeechCycle) {
    QTemporaryDir dir;
    QFile ini(dir.filePath("parametres.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Settings read by start(): with these stored values the presenter comes up in speech mode
    // with the problem frame shown in place of the speech frame, as the checks below show.
    ini.write("[Params]\r\nParam25=2\r\nParam27=Bonjour\r\nParam47=Erreur\r\n");
    ini.close();
    p.setAppDir(dir.path());
    p.start();
    EXPECT_EQ(f.get<CycleState>().mode, MessageMode::Speech);
    EXPECT_TRUE(f.get<CycleState>().speechProblemFrameVisible);
    EXPECT_FALSE(f.get<CycleState>().speechFrameVisible);
    // A start refused for the engine is shown as a message box, not a notice, and nothing is
    // spoken.
    p.execute(cmd::ToggleCycle{});
    EXPECT_FALSE(f.get<CycleState>().running);
    EXPECT_TRUE(speaker.spoken.isEmpty());
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.messages.back().text.startsWith("Synthèse vocale indisponible : "))
        << dialogs.messages.back().text.toStdString();

    // An engine that cannot be created gives its own reason.
    speaker.created = false;
    p.execute(cmd::ToggleCycle{});
    EXPECT_EQ(dialogs.messages.back().text, "Synthèse vocale indisponible : moteur absent");
    EXPECT_FALSE(f.get<CycleState>().running);
}

TEST_F(OnAirTest, TheEngineSpeaksAtTheSpeedTheSliderShows) {
    struct Case {
        const char* stored;
        int engineSpeed;
        const char* label;
    };
    // The engine starts at its own 175; 60 is below what it takes.
    const Case cases[] = {{"", 150, "150 mot(s)/min."},
                          {"120", 120, "120 mot(s)/min."},
                          {"60", 175, "60 mot(s)/min. (refusée)"}};
    // Each case builds its own fakes and presenter, so a speed set by one start does not carry
    // into the next. The stored value in Param30 is either applied or refused. An empty value
    // gives 150, and a refused 60 leaves the engine at its 175 while the label still shows 60
    // marked refused.
    for (const Case& c : cases) {
        FakeServices s;
        s.speaker.speed = 175;
        MainPresenter mp{s.services()};
        QTemporaryDir dir;
        QFile ini(dir.filePath("parametres.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QByteArray("[Params]\r\nParam30=") + c.stored + "\r\n");
        ini.close();
        mp.setAppDir(dir.path());
        mp.start();
        EXPECT_EQ(s.speaker.speed, c.engineSpeed) << c.stored;
        EXPECT_EQ(mp.state<SpeechState>().speedLabel.toStdString(), c.label);
    }
}

TEST_F(OnAirTest, APortSearchOpensThePadlockAndShowsReleasedFirst) {
    p.execute(cmd::TogglePttLock{});
    ASSERT_TRUE(f.get<RadioLinkState>().keyed && f.get<RadioLinkState>().pttLocked);
    serial.log.clear();
    QStringList serialAtRelease{"not released"};
    // Copies the serial log at the Released event. If the search had opened any port before
    // releasing, an "open" entry would already be in the copy.
    const int watch = p.events().subscribe([&](const Event& e) {
        if (e.kind == EventKind::Released)
            serialAtRelease = serial.log;
    });
    p.execute(cmd::RefreshPorts{});
    p.events().unsubscribe(watch);
    // The search opens the padlock as well as releasing the line.
    EXPECT_FALSE(f.get<RadioLinkState>().pttLocked);
    EXPECT_FALSE(f.get<RadioLinkState>().keyed);
    EXPECT_TRUE(serialAtRelease.filter("open").isEmpty())
        << "released before the search: " << serialAtRelease.join(", ").toStdString();
}

TEST_F(OnAirTest, ShutDownReleasesASpeakingTransmitterBeforeWritingTheSettings) {
    QTemporaryDir dir;
    p.setAppDir(dir.path());
    p.start();
    p.execute(cmd::ChoosePort{"1"});
    speechCycle("Bonjour", 30);
    speaker.started();
    ASSERT_TRUE(keyed());
    const QString ini = dir.filePath("parametres.ini");
    // The ini is removed first, so its existence at the Released event shows whether the settings
    // were written before the release.
    QFile::remove(ini);
    bool writtenAtRelease = true;
    const int watch = p.events().subscribe([&](const Event& e) {
        if (e.kind == EventKind::Released)
            writtenAtRelease = QFile::exists(ini);
    });
    // Form_Unload releases the keyed line and then writes the settings. The file exists
    // afterwards, but it did not exist yet at the release.
    p.Form_Unload();
    p.events().unsubscribe(watch);
    EXPECT_FALSE(writtenAtRelease) << "still keyed while the settings were written";
    EXPECT_TRUE(QFile::exists(ini));
    EXPECT_FALSE(keyed());
}

// ------------------------------------------------------------ PTT timing

TEST_F(OnAirTest, TheLeadIsSilenceBeforeEverySendingKeyedOnALine) {
    p.execute(cmd::SetPttLead{200});
    fileCycle(2.0, 7);
    // The player and the speaker each get the 200 ms of silence before a sending keyed on a serial
    // line.
    EXPECT_EQ(player.leadMs, 200);
    p.execute(cmd::ToggleCycle{});
    speechCycle("Bonjour", 7);
    EXPECT_EQ(speaker.leadMs, 200);
    p.execute(cmd::ToggleCycle{});
    // The padlock holds the line up already; VOX keys on the audio itself.
    p.execute(cmd::TogglePttLock{});
    p.execute(cmd::ToggleCycle{});
    // With the padlock already keyed, no lead is asked for.
    EXPECT_EQ(speaker.leadMs, 0);
    p.execute(cmd::ToggleCycle{});
    p.execute(cmd::TogglePttLock{});
    // VOX keying likewise asks for no lead.
    p.execute(cmd::KeyByVox{});
    p.execute(cmd::ToggleCycle{});
    EXPECT_EQ(speaker.leadMs, 0);
}

TEST_F(OnAirTest, TheTailKeepsTheLineUpAfterTheLastSample) {
    p.execute(cmd::SetPttTail{300});
    fileCycle(2.0, 7);
    ASSERT_TRUE(keyed());
    // The file's end does not release. It arms the tail timer at the 300 ms set, and only the
    // PttTail tick releases and stops the timer.
    player.onFinished();
    EXPECT_TRUE(keyed());
    ASSERT_TRUE(f.get<RadioLinkState>().pttTailTimer.enabled);
    EXPECT_EQ(f.get<RadioLinkState>().pttTailTimer.interval, 300);
    p.tick(RadioTick::PttTail);
    EXPECT_FALSE(keyed());
    EXPECT_FALSE(f.get<RadioLinkState>().pttTailTimer.enabled);

    // A sending that starts within the tail keeps the line up through it.
    runSeconds(8);
    player.onFinished();
    ASSERT_TRUE(f.get<RadioLinkState>().pttTailTimer.enabled);
    // Pressing test during the tail stops the tail timer, so the PttTail tick that follows finds
    // nothing to release.
    p.execute(cmd::PressTest{});
    EXPECT_FALSE(f.get<RadioLinkState>().pttTailTimer.enabled);
    p.tick(RadioTick::PttTail);
    EXPECT_TRUE(keyed()) << "a tail tick that was cancelled releases nothing";
    p.execute(cmd::ReleaseTest{});
    EXPECT_FALSE(keyed()) << "the test button has no tail";

    // Speech too.
    speechCycle("Bonjour", 7);
    speaker.started();
    speaker.finished();
    EXPECT_TRUE(keyed());
    // The end of a spoken sending arms the same tail, and one tick releases.
    p.tick(RadioTick::PttTail);
    EXPECT_FALSE(keyed());
}

TEST_F(OnAirTest, TheTransmitterIsCutAfterTheLongestKeying) {
    // A 10-second limit. Each case keys in a different way, and each must leave the limit timer
    // running.
    p.execute(cmd::SetTransmitLimit{10});
    struct Case {
        const char* what;
        std::function<void()> key;
    };
    const Case cases[] = {
        {"padlock", [&] { p.execute(cmd::TogglePttLock{}); }},
        {"test button", [&] { p.execute(cmd::PressTest{}); }},
        {"a file longer than the limit", [&] { fileCycle(15.0, 20); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.notices.clear();
        c.key();
        ASSERT_TRUE(keyed());
        ASSERT_TRUE(f.get<RadioLinkState>().transmitLimitTimer.enabled);
        // At 9000 ms after keying, the limit tick leaves the line up. At 10000 ms it drops the
        // line, clears keyed, padlock and test hold, stops the cycle and gives exactly one notice.
        clock.advanceMs(9000);
        p.tick(RadioTick::TransmitLimit);
        EXPECT_TRUE(keyed());
        clock.advanceMs(1000);
        p.tick(RadioTick::TransmitLimit);
        EXPECT_FALSE(keyed());
        EXPECT_FALSE(f.get<RadioLinkState>().keyed || f.get<RadioLinkState>().pttLocked ||
                     f.get<RadioLinkState>().testHeld);
        EXPECT_FALSE(f.get<CycleState>().running);
        EXPECT_EQ(dialogs.notices,
                  QStringList{"Durée maximale d'émission atteinte : émetteur relâché"});
        // Nothing keys it again behind the operator's back.
        runSeconds(30);
        EXPECT_FALSE(keyed());
        // Ends the test button's press so the next case begins released.
        p.execute(cmd::ReleaseTest{});
    }
}

TEST_F(OnAirTest, PttTimingIsStoredInTheStationSectionWithinItsRanges) {
    struct Case {
        const char* file;
        int lead, tail, limit;
    };
    // The rows trace the bounds on reading. Lead 5000 becomes 1000 and tail -4 becomes 0. A limit
    // of 5 becomes 10 and 99999 becomes 3600. Empty and non-numeric values read as 0.
    const Case cases[] = {
        {"", 0, 0, 0},
        {"DelaiPTT=250\r\nMaintienPTT=1500\r\nDureeMaxEmission=120\r\n", 250, 1500, 120},
        {"DelaiPTT=5000\r\nMaintienPTT=-4\r\nDureeMaxEmission=5\r\n", 1000, 0, 10},
        {"DelaiPTT=abc\r\nMaintienPTT=\r\nDureeMaxEmission=99999\r\n", 0, 0, 3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir dir;
        const QString path = dir.filePath("parametres.ini");
        {
            QFile ini(path);
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            // The keying line goes under [Params] and the timing keys under [Station]. The inner
            // scope closes the QFile, which flushes it before the presenter reads the file.
            ini.write(QByteArray("[Params]\r\nParam8=RTS\r\n[Station]\r\n") + c.file);
        }
        {
            FakeServices s;
            MainPresenter mp{s.services()};
            mp.setAppDir(dir.path());
            mp.start();
            EXPECT_EQ(mp.state<RadioLinkState>().pttLeadMs, c.lead);
            EXPECT_EQ(mp.state<RadioLinkState>().pttTailMs, c.tail);
            EXPECT_EQ(mp.state<RadioLinkState>().transmitLimitS, c.limit);
            // Form_Unload writes the settings back, so the second presenter reads what the first
            // stored. The values must come back bounded the same way after a restart.
            mp.Form_Unload();
        }
        FakeServices s;
        MainPresenter again{s.services()};
        again.setAppDir(dir.path());
        again.start();
        EXPECT_EQ(again.state<RadioLinkState>().pttLeadMs, c.lead) << "after a restart";
        EXPECT_EQ(again.state<RadioLinkState>().pttTailMs, c.tail);
        EXPECT_EQ(again.state<RadioLinkState>().transmitLimitS, c.limit);
    }
}

namespace {

TEST_F(OnAirTest, AChosenOutputAbsentSkipsSendingsUnkeyedUntilItIsBack) {
    // devices.onChanged() reports the device lists the way start-up reads them, and output index 0
    // is then chosen.
    devices.onChanged();             // the lists, as start-up reads them
    p.execute(cmd::ChooseOutput{0}); // "sortie_usb", the radio's card
    ASSERT_FALSE(devices.used.empty());
    ASSERT_EQ(devices.used.back(), "sortie_usb");
    // Unplugged: the station's sound would go to the room's speakers.
    devices.out.removeFirst();
    devices.onChanged();
    // Removing the chosen card never reroutes the sound to another output.
    EXPECT_EQ(devices.used.back(), "sortie_usb") << "never routed elsewhere";
    fileCycle(2.0, 7);
    // The cycle runs, but while the chosen output is absent nothing plays and nothing is keyed.
    // After two more period ends there is still one notice naming the missing card.
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Stop);
    EXPECT_EQ(player.plays, 0);
    EXPECT_FALSE(keyed());
    runSeconds(16);
    EXPECT_EQ(player.plays, 0);
    EXPECT_FALSE(keyed());
    EXPECT_EQ(dialogs.notices, QStringList{"Sortie audio « Carte USB » absente : envoi sauté"});

    // Spoken messages too.
    p.execute(cmd::ToggleCycle{});
    speechCycle("Balise d'essai", 7);
    runSeconds(8);
    EXPECT_TRUE(speaker.spoken.isEmpty());
    EXPECT_FALSE(keyed());
    p.execute(cmd::ToggleCycle{});

    // Plugged in again: the next period goes out, keyed, on that card.
    devices.out.prepend(SoundDevice{"sortie_usb", "Carte USB"});
    devices.onChanged();
    // File mode is chosen again because the speech cycle switched the mode. Starting then plays at
    // once, keyed, on the returned card.
    p.execute(cmd::ChooseFileMode{});
    p.execute(cmd::ToggleCycle{});
    EXPECT_EQ(player.plays, 1);
    EXPECT_TRUE(keyed());
    EXPECT_EQ(devices.used.back(), "sortie_usb");
    // Gone again later: said again, once.
    player.onFinished();
    devices.out.removeFirst();
    devices.onChanged();
    // 16 ticks span two 7 s period ends, both skipped. The card's second absence is reported once
    // more, so there are two notices in all.
    runSeconds(16);
    EXPECT_EQ(player.plays, 1);
    EXPECT_EQ(dialogs.notices.size(), 2);
}

} // namespace
