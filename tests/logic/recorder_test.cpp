#include "app/mainpresenter.h"
#include "support/fakeservices.h"
#include "support/presenterprobe.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>

using namespace ondrix;
using namespace ondrix::test;

namespace {

// A 22050 Hz mono block is 1323 values, 2646 bytes.
constexpr qint64 kBlockBytes = 2646;
// Peak 10000: about −10.3 dB; peak 100: about −50.3 dB.
constexpr qint16 kLoud = 10000;
constexpr qint16 kQuiet = 100;

class RecorderTest : public ::testing::Test, protected FakeServices {
protected:
    QTemporaryDir dir;
    MainPresenter p{services()};
    const RecorderState& r = PresenterProbe::states(p).get<RecorderState>();

    RecorderTest() {
        p.setAppDir(dir.path());
        // The filter would bend a constant block; levels here are the values'.
        p.execute(cmd::SetFilter{false});
    }

    void listen() {
        p.execute(cmd::SetRecordBetweenSendings{true});
        ASSERT_TRUE(r.listening);
    }
    // `n` blocks of constant value, each heard at its own 60 ms poll.
    void hear(qint16 v, int n = 1) {
        for (int i = 0; i < n; ++i) {
            input.pushBlock(v);
            clock.advanceMs(60);
            p.tick(RecorderTick::Poll);
        }
    }
    // Seconds of blocks, with the squelch's 2 s check at each boundary.
    void hearSeconds(qint16 v, int seconds) {
        for (int i = 0; i < seconds * 1000 / 60; ++i) {
            hear(v);
            if (clock.mono % 2000 < 60 && r.squelchTimer.enabled)
                p.tick(RecorderTick::SquelchClose);
        }
    }
    QStringList wavs() const {
        return QDir(dir.path()).entryList({"*.wav"}, QDir::Files, QDir::Name);
    }
    qint64 sizeOf(const QString& name) const { return QFileInfo(dir.filePath(name)).size(); }
    void makeFile(const QString& name, qint64 bytes) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, '\0'));
    }
    QStringList events() { return eventLines; }
    QStringList eventLines;
    void watchEvents() {
        p.events().subscribe([this](const Event& e) {
            if (e.kind == EventKind::RecordingStarted || e.kind == EventKind::RecordingEnded)
                eventLines << e.text;
        });
    }
};

TEST_F(RecorderTest, TheSquelchMakesOneFileOfATransmissionPausesIncluded) {
    watchEvents();
    listen();
    hear(kQuiet, 5);
    EXPECT_FALSE(r.recordChecked);
    EXPECT_TRUE(wavs().isEmpty());

    // The first loud block opens the squelch, ticks "Enregistrer ici", and
    // is the file's first block.
    hear(kLoud);
    EXPECT_TRUE(r.recordChecked);
    EXPECT_TRUE(r.recording);
    EXPECT_TRUE(r.squelchTimer.enabled);
    EXPECT_EQ(wavs(), QStringList{"Enr001.wav"});
    EXPECT_EQ(PresenterProbe::get<Recorder>(p).file().dataBytes(), kBlockBytes);

    // Speech with pauses: one loud block between two checks keeps it open.
    for (int check = 0; check < 3; ++check) {
        hear(kQuiet, 30);
        hear(kLoud);
        p.tick(RecorderTick::SquelchClose);
        EXPECT_TRUE(r.recording) << check;
    }
    // A whole check below the threshold closes it.
    hear(kQuiet, 34);
    p.tick(RecorderTick::SquelchClose);
    EXPECT_FALSE(r.recording);
    EXPECT_FALSE(r.recordChecked);
    EXPECT_FALSE(r.squelchTimer.enabled);
    EXPECT_EQ(wavs(), QStringList{"Enr001.wav"});
    EXPECT_EQ(sizeOf("Enr001.wav"), 46 + (1 + 3 * 31 + 34) * kBlockBytes);
    EXPECT_EQ(events(), QStringList({"Enregistrement : début « Enr001.wav »",
                                     "Enregistrement : fin « Enr001.wav » (7 s)"}));
}

TEST_F(RecorderTest, TheSquelchClosesOnlyWhatItOpenedAndNeverOpensOverTheOperator) {
    listen();
    p.execute(cmd::SetRecording{true});
    ASSERT_TRUE(r.recording);
    hear(kLoud, 3);
    EXPECT_FALSE(r.squelchTimer.enabled);
    hear(kQuiet, 40);
    p.tick(RecorderTick::SquelchClose);
    EXPECT_TRUE(r.recording);
    EXPECT_EQ(wavs(), QStringList{"Enr001.wav"});
}

TEST_F(RecorderTest, ThresholdEdges) {
    struct Case {
        int threshold;
        qint16 value; // the block's peak
        bool opens;
    };
    // floor(level) against the threshold: 10000 reads −10.3 (floor −11).
    const Case cases[] = {{-12, kLoud, true},  {-11, kLoud, true}, {-10, kLoud, false},
                          {-75, kQuiet, true}, {0, 32767, false},  {0, -32768, true}};
    for (const Case& c : cases) {
        p.execute(cmd::SetSquelch{c.threshold});
        listen();
        hear(c.value);
        EXPECT_EQ(r.recording, c.opens) << c.threshold << " " << c.value;
        p.execute(cmd::SetRecordBetweenSendings{false});
    }
}

TEST_F(RecorderTest, WhatTheStationSendsIsNeitherRecordedNorOpensTheSquelch) {
    listen();
    // The station's steps note when it goes on the air; here the state is
    // set by hand, so noted by hand.
    const auto setOnAir = [this](bool& flag, bool on) {
        flag = on;
        PresenterProbe::get<Recorder>(p).noteOnAir();
    };
    setOnAir(PresenterProbe::states(p).get<RadioLinkState>().keyed, true);
    hear(kLoud, 10);
    EXPECT_FALSE(r.recording);
    EXPECT_TRUE(wavs().isEmpty());

    // A recording open when the station goes on the air holds nothing of
    // it, and closes at the next check.
    // What follows the sending closely may still be its end.
    setOnAir(PresenterProbe::states(p).get<RadioLinkState>().keyed, false);
    // Blocks heard within 500 ms of the release: 0, 60, ... 480 ms.
    hear(kLoud, 9);
    EXPECT_FALSE(r.recording);
    hear(kLoud);
    ASSERT_TRUE(r.recording);
    setOnAir(PresenterProbe::states(p).get<CycleState>().speaking, true);
    hear(kLoud, 20);
    EXPECT_EQ(PresenterProbe::get<Recorder>(p).file().dataBytes(), kBlockBytes);
    p.tick(RecorderTick::SquelchClose);
    EXPECT_FALSE(r.recording);
}

TEST_F(RecorderTest, TheStationsOwnTonesAreNotRecordedEvenUnderVox) {
    p.execute(cmd::KeyByVox{});
    listen();
    // Nothing is keyed: the tone output sounding is what puts the station on
    // the air.
    tones.playing = true;
    PresenterProbe::get<Recorder>(p).noteOnAir();
    hear(kLoud, 10);
    EXPECT_FALSE(r.recording);
    EXPECT_TRUE(wavs().isEmpty());
    tones.playing = false;
    PresenterProbe::get<Recorder>(p).noteOnAir();
    hear(kLoud, 9);
    EXPECT_FALSE(r.recording) << "within 500 ms of the last tone";
    hear(kLoud);
    EXPECT_TRUE(r.recording);
}

TEST_F(RecorderTest, CarrierDetectTakesOverFromTheSquelch) {
    serial.present = {1};
    p.execute(cmd::ChoosePort{"1"});
    p.execute(cmd::SetCarrierDetect{true});
    listen();
    // The squelch is off while the monitor is on.
    hear(kLoud, 5);
    EXPECT_FALSE(r.recording);

    serial.cts = 1;
    p.tick(RadioTick::Carrier);
    EXPECT_TRUE(r.recording);
    // The operator's untick stands while the carrier stays.
    p.execute(cmd::SetRecording{false});
    p.tick(RadioTick::Carrier);
    p.tick(RadioTick::Carrier);
    EXPECT_FALSE(r.recordChecked);
    // Its loss, then its return, act again.
    serial.cts = 0;
    p.tick(RadioTick::Carrier);
    serial.cts = 1;
    p.tick(RadioTick::Carrier);
    EXPECT_TRUE(r.recording);
    serial.cts = 0;
    p.tick(RadioTick::Carrier);
    EXPECT_FALSE(r.recording);
    EXPECT_EQ(wavs(), QStringList({"Enr001.wav", "Enr002.wav"}));
}

TEST_F(RecorderTest, CarrierReadingsAreIgnoredWhileNotListening) {
    serial.present = {1};
    p.execute(cmd::ChoosePort{"1"});
    p.execute(cmd::SetCarrierDetect{true});
    serial.cts = 1;
    p.tick(RadioTick::Carrier);
    EXPECT_FALSE(r.recordChecked);
    EXPECT_TRUE(wavs().isEmpty());
}

TEST_F(RecorderTest, ALongRecordingMovesToTheNextNumberEvery600Seconds) {
    p.execute(cmd::SetCarrierDetect{true}); // no squelch: the operator's recording
    listen();
    p.execute(cmd::SetRecording{true});
    // 1250 s of blocks, polled as they come.
    for (int i = 0; i < 1250 * 1000 / 60; ++i)
        hear(kQuiet);
    EXPECT_EQ(wavs(), QStringList({"Enr001.wav", "Enr002.wav", "Enr003.wav"}));
    // Nothing lost at the boundaries: every block is in one of the files.
    const qint64 total = sizeOf("Enr001.wav") + sizeOf("Enr002.wav") + sizeOf("Enr003.wav");
    EXPECT_EQ(total, 3 * 46 + (1250 * 1000 / 60) * kBlockBytes);
    EXPECT_NEAR(sizeOf("Enr001.wav"), 46 + 600.0 * 44100, 2 * kBlockBytes);
}

TEST_F(RecorderTest, NamesGoOnFromTheHighestNumberPresent) {
    struct Case {
        QStringList present;
        QString nameTemplate;
        QString next;   // empty: none
        bool exhausted; // every number taken
    };
    const Case cases[] = {
        {{"Enr001.wav", "Enr002.wav"}, "Enr###.wav", "Enr003.wav", false},
        {{"Enr001.wav", "enr007.WAV"}, "Enr###.wav", "Enr008.wav", false},
        {{"Enr005.wav"}, "Enr###.wav", "Enr006.wav", false},
        {{}, "Rec", "Rec001.wav", false},
        {{}, "Rec.mp3", "Rec.wav", false},
        {{}, "Rec.WAV", "Rec.WAV", false},
        // Past the field's end, the lowest free number: one stray file does
        // not stop the squelch.
        {{"R9.wav"}, "R#.wav", "R1.wav", false},
        {{"Enr999.wav"}, "Enr###.wav", "Enr001.wav", false},
        {{"Enr001.wav", "Enr002.wav", "Enr004.wav", "Enr999.wav"},
         "Enr###.wav",
         "Enr003.wav",
         false},
        {{"R1.wav", "R2.wav", "R3.wav", "R4.wav", "R5.wav", "R6.wav", "R7.wav", "R8.wav", "R9.wav"},
         "R#.wav",
         "",
         true},
    };
    for (const Case& c : cases) {
        QTemporaryDir d;
        PresenterProbe::get<Recorder>(p).setAppDir(d.path());
        for (const QString& n : c.present) {
            QFile f(d.filePath(n));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        const audio::RecordingName n =
            PresenterProbe::get<Recorder>(p).file().nextName(c.nameTemplate);
        EXPECT_EQ(n.exhausted, c.exhausted) << c.nameTemplate.toStdString();
        if (!c.exhausted) {
            EXPECT_EQ(n.name, c.next) << c.nameTemplate.toStdString();
        }
    }
}

TEST_F(RecorderTest, ExhaustedNumbersStopTheRecordingWithAMessage) {
    for (int i = 1; i <= 9; ++i)
        makeFile(QStringLiteral("R%1.wav").arg(i), 10);
    listen();
    p.execute(cmd::SetFileNameTemplate{"R#.wav"});
    p.execute(cmd::SetRecording{true});
    EXPECT_FALSE(r.recordChecked);
    EXPECT_FALSE(r.recording);
    ASSERT_FALSE(dialogs.notices.isEmpty());
    EXPECT_EQ(dialogs.notices.last(),
              "Plus de numéro libre pour « R#.wav » : enregistrement arrêté.");
    // The squelch does not retry it every block.
    hear(kLoud, 20);
    EXPECT_EQ(dialogs.notices.size(), 1);
}

TEST_F(RecorderTest, AFixedNameIsSaidAndReplacedAtEachRecording) {
    listen();
    p.execute(cmd::SetFileNameTemplate{"Rec.mp3"});
    p.execute(cmd::SetRecording{true});
    EXPECT_EQ(r.fileLabel, "Nom invariant !!");
    hear(kQuiet, 3);
    p.execute(cmd::SetRecording{false});
    p.execute(cmd::SetRecording{true});
    hear(kQuiet, 1);
    p.execute(cmd::SetRecording{false});
    EXPECT_EQ(wavs(), QStringList{"Rec.wav"});
    EXPECT_EQ(sizeOf("Rec.wav"), 46 + kBlockBytes);
}

TEST_F(RecorderTest, TemplatesOutsideTheDirectoryAreInvalidNames) {
    const QString cases[] = {"../Enr###.wav",
                             "sub/Enr###.wav",
                             "/tmp/Enr###.wav",
                             "a\\b###.wav",
                             "Enr\x01###.wav",
                             QString(256, 'x') + ".wav",
                             ".."};
    listen();
    for (const QString& t : cases) {
        dialogs.notices.clear();
        const int focus = r.nameFocusRequests;
        p.execute(cmd::SetFileNameTemplate{t});
        p.execute(cmd::SetRecording{true});
        EXPECT_FALSE(r.recordChecked) << t.left(20).toStdString();
        EXPECT_TRUE(r.nameEnabled);
        EXPECT_EQ(r.nameFocusRequests, focus + 1);
        EXPECT_EQ(dialogs.notices, QStringList{"Nom de fichier invalide."});
    }
    EXPECT_TRUE(QDir(dir.path() + "/..").entryList({"Enr*.wav"}).isEmpty());
    EXPECT_TRUE(wavs().isEmpty());
}

TEST_F(RecorderTest, ThePurgeKeepsTheRecordingTheMessagesAndOtherFiles) {
    makeFile("Enr001.wav", 1000);
    makeFile("ENR002.WAV", 1000);
    makeFile("Enr003.wav", 300 * 1024);
    makeFile("annonce.wav", 1000);
    makeFile("autre.wav", 1000);
    PresenterProbe::params(p).set(0, dir.filePath("annonce.wav"));
    listen(); // the panel's load purges
    EXPECT_EQ(wavs(), QStringList({"Enr003.wav", "annonce.wav", "autre.wav"}));

    // A single small recording is kept.
    QFile::remove(dir.filePath("Enr003.wav"));
    makeFile("Enr004.wav", 10);
    p.tick(RecorderTick::SmallFilePurge);
    EXPECT_TRUE(wavs().contains("Enr004.wav"));
}

TEST_F(RecorderTest, DeletingNeverTouchesTheFileBeingRecorded) {
    makeFile("Enr001.wav", 1000);
    listen();
    p.execute(cmd::SetRecording{true});
    ASSERT_EQ(wavs(), QStringList({"Enr001.wav", "Enr002.wav"}));
    p.execute(cmd::DeleteRecording{});
    EXPECT_EQ(wavs(), QStringList({"Enr001.wav", "Enr002.wav"}));
    EXPECT_EQ(dialogs.notices.size(), 1);
    p.execute(cmd::SetRecording{false});
    p.execute(cmd::DeleteRecordingFromList{});
    EXPECT_EQ(wavs(), QStringList{"Enr001.wav"});
    EXPECT_EQ(r.selectedFile, 0);
    p.execute(cmd::OpenRecording{0});
    EXPECT_EQ(launcher.opened, std::vector<QString>{dir.filePath("Enr001.wav")});
}

TEST_F(RecorderTest, ALostInputEndsTheRecordingSaysSoOnceAndIsTriedAgain) {
    listen();
    hear(kLoud);
    ASSERT_TRUE(r.recording);
    input.lost = true;
    input.why = "le serveur de son s'est arrêté";
    p.tick(RecorderTick::Poll);
    EXPECT_FALSE(r.recording);
    EXPECT_FALSE(r.listening);
    EXPECT_TRUE(r.open);
    EXPECT_TRUE(PresenterProbe::states(p).get<OptionsState>().recordBetweenSendings);
    EXPECT_EQ(dialogs.notices,
              QStringList{"Entrée audio indisponible : le serveur de son s'est arrêté"});
    EXPECT_TRUE(dialogs.messages.empty());
    // The file written so far is whole.
    EXPECT_EQ(sizeOf("Enr001.wav"), 46 + kBlockBytes);

    input.refuse = true;
    for (int i = 0; i < 3; ++i)
        p.tick(RecorderTick::InputRetry);
    EXPECT_EQ(dialogs.notices.size(), 1);
    input.refuse = false;
    p.tick(RecorderTick::InputRetry);
    EXPECT_TRUE(r.listening);
    EXPECT_FALSE(r.inputRetryTimer.enabled);
    // The level heard before the loss opens nothing on the new capture.
    for (int i = 0; i < 5; ++i)
        p.tick(RecorderTick::Poll);
    EXPECT_FALSE(r.recording);
    hear(kLoud);
    EXPECT_TRUE(r.recording);
}

TEST_F(RecorderTest, AnInputThatCannotBeOpenedKeepsTheChoice) {
    input.refuse = true;
    p.execute(cmd::SetRecordBetweenSendings{true});
    EXPECT_FALSE(r.listening);
    EXPECT_TRUE(r.inputRetryTimer.enabled);
    EXPECT_EQ(p.params().get(35), "REC ON");
    EXPECT_EQ(dialogs.notices,
              QStringList{"Entrée audio indisponible : aucun serveur de son ne répond"});
}

TEST_F(RecorderTest, MeterTextsAndSaturation) {
    struct Case {
        double db;
        const char* text;
    };
    const Case cases[] = {{-12.344, "-12,34"},
                          {-5.5, "-05,50"},
                          {-90.3089, "-90,31"},
                          {0.0001, "00,00"},
                          {-0.004, "00,00"}};
    for (const Case& c : cases)
        EXPECT_EQ(audio::MeterTaps::levelText(c.db), c.text) << c.db;

    listen();
    std::vector<double> shown;
    p.streams().level.connect([&](const LevelReading& l) { shown.push_back(l.db); });
    hear(kQuiet, 2); // the label is written every second block
    EXPECT_EQ(r.levelLabel, "-50,31 dB");
    hear(32767);
    EXPECT_TRUE(r.saturationMark);
    EXPECT_TRUE(r.saturationLabel);
    hear(kQuiet);
    EXPECT_FALSE(r.saturationLabel);
    EXPECT_TRUE(r.saturationMark);
    p.execute(cmd::ClearSaturation{});
    EXPECT_FALSE(r.saturationMark);

    // Late blocks: the meter goes to the last level and stays there.
    hear(kLoud);
    shown.clear();
    for (int i = 0; i < 10; ++i)
        p.tick(RecorderTick::Poll);
    for (double db : shown) {
        EXPECT_LE(db, -10.0);
        EXPECT_GE(db, -75.0);
    }
    EXPECT_NEAR(shown.back(), -10.3, 0.1);
}

TEST_F(RecorderTest, BlocksComeOutWholeAndInOrderAfterAStall) {
    listen();
    p.execute(cmd::SetRecording{true});
    // A second's blocks at one poll, plus a part block kept for the next.
    for (int i = 0; i < 16; ++i)
        input.pushBlock(static_cast<qint16>(i));
    input.push(500, 99);
    p.tick(RecorderTick::Poll);
    EXPECT_EQ(PresenterProbe::get<Recorder>(p).file().dataBytes(), 16 * kBlockBytes);
    QFile f(dir.filePath("Enr001.wav"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll().mid(46);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(data[static_cast<int>(i * kBlockBytes)], static_cast<char>(i));
    // Overruns are said.
    std::vector<QString> errors;
    p.events().subscribe([&](const Event& e) {
        if (e.kind == EventKind::Error)
            errors.push_back(e.text);
    });
    input.dropped = 2000;
    p.tick(RecorderTick::Poll);
    EXPECT_EQ(errors, std::vector<QString>{"Capture en retard : 2000 échantillons perdus"});
}

TEST_F(RecorderTest, ClosingThePanelAsks) {
    listen();
    dialogs.answers = {MsgAnswer::No};
    p.execute(cmd::CloseRecorder{});
    EXPECT_EQ(dialogs.messages.back().text, "Voulez-vous arrêter l'enregistrement ?");
    EXPECT_FALSE(r.visible);
    EXPECT_TRUE(r.listening);

    dialogs.answers = {MsgAnswer::Yes};
    p.execute(cmd::CloseRecorder{});
    EXPECT_FALSE(r.open);
    EXPECT_FALSE(r.listening);
    EXPECT_FALSE(PresenterProbe::states(p).get<OptionsState>().recordBetweenSendings);
    EXPECT_EQ(p.params().get(35), "REC OFF");
    // Unticking the main window's box closes it without a question.
    listen();
    const auto asked = dialogs.messages.size();
    p.execute(cmd::SetRecordBetweenSendings{false});
    EXPECT_FALSE(r.open);
    EXPECT_EQ(dialogs.messages.size(), asked);
}

TEST_F(RecorderTest, TheRecorderSettings) {
    struct Case {
        QString squelch, gain, size, name;
        int squelchValue, gainValue, sizeValue;
        QString nameValue;
    };
    const Case cases[] = {
        {"-40", "-200", "50", "Rx###.wav", -40, -200, 50, "Rx###.wav"},
        {"10", "5", "", "", 0, 5, 200, "Enr###.wav"},
        {"-120", "abc", "xyz", "", -75, 0, 200, "Enr###.wav"},
        {"", "5000", "99999", "", -30, 0, 2000, "Enr###.wav"},
    };
    for (const Case& c : cases) {
        QTemporaryDir d;
        QFile f(d.filePath("parametres.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("[Params]\nParam35=REC ON\nParam36=" + c.squelch + "\nParam37=" + c.gain +
                 "\nParam38=" + c.size + "\nParam39=" + c.name + "\n")
                    .toUtf8());
        f.close();
        FakeServices fs;
        MainPresenter q{fs.services()};
        q.setAppDir(d.path());
        q.start();
        const RecorderState& s = PresenterProbe::states(q).get<RecorderState>();
        EXPECT_EQ(s.squelch.value, c.squelchValue) << c.squelch.toStdString();
        EXPECT_EQ(s.gain.value, c.gainValue) << c.gain.toStdString();
        EXPECT_EQ(s.minSize.value, c.sizeValue) << c.size.toStdString();
        EXPECT_EQ(s.nameTemplate, c.nameValue);
        // REC ON: listening once start-up is over, on the devices found.
        EXPECT_TRUE(s.listening);
        EXPECT_EQ(fs.input.starts, 1);
    }
}

TEST_F(RecorderTest, ShutDownEndsTheRecordingAndKeepsRecOn) {
    watchEvents();
    listen();
    hear(kLoud, 3);
    ASSERT_TRUE(r.recording);
    p.Form_Unload();
    EXPECT_FALSE(r.recording);
    EXPECT_FALSE(input.isRunning());
    EXPECT_EQ(events().last(), "Enregistrement : fin « Enr001.wav » (0 s)");
    QSettings ini(dir.filePath("parametres.ini"), QSettings::IniFormat);
    EXPECT_EQ(ini.value("Params/Param35").toString(), "REC ON");
    EXPECT_EQ(sizeOf("Enr001.wav"), 46 + 3 * kBlockBytes);
}

TEST_F(RecorderTest, AFileThatCannotBeWrittenIsSaidOnceAndNotRetriedAtEveryBlock) {
    // A name whose file takes nothing: the disk is full.
    ASSERT_TRUE(QFile::link("/dev/full", dir.filePath("Rec.wav")));
    listen();
    p.execute(cmd::SetFileNameTemplate{"Rec.wav"});
    hear(kLoud, 50);
    EXPECT_FALSE(r.recording);
    EXPECT_FALSE(r.recordChecked);
    ASSERT_EQ(dialogs.notices.size(), 1);
    EXPECT_TRUE(dialogs.notices[0].startsWith("Impossible de créer « Rec.wav » : "))
        << dialogs.notices[0].toStdString();
    // A minute later the squelch may try again.
    clock.advanceMs(60'000);
    hear(kLoud);
    EXPECT_EQ(dialogs.notices.size(), 1);
}

TEST_F(RecorderTest, GainLabelAndStoredValue) {
    listen();
    p.execute(cmd::SetGain{30});
    EXPECT_EQ(r.gainLabel, "Pré-gain : 1,50 dB");
    EXPECT_EQ(p.params().get(37), "30");
    p.execute(cmd::SetGain{-5});
    EXPECT_EQ(r.gainLabel, "Pré-gain : -0,25 dB");
}

// ---------------------------------------------------------------- devices

class SoundDevicesTest : public ::testing::Test, protected FakeServices {
protected:
    QTemporaryDir dir;

    // A station started on a settings file holding `lines` under [Params]
    // and `station` under [Station].
    std::unique_ptr<MainPresenter> startWith(const QString& lines, const QString& station = {}) {
        QFile f(dir.filePath("parametres.ini"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("[Params]\n" + lines + "\n[Station]\n" + station + "\n").toUtf8());
        f.close();
        auto q = std::make_unique<MainPresenter>(services());
        q->setAppDir(dir.path());
        q->start();
        return q;
    }
};

TEST_F(SoundDevicesTest, TheStoredDeviceIsFoundByItsIdOrElseItsPosition) {
    struct Case {
        QString param, id;
        int index;
    };
    // With no choice stored the list shows the system's default device
    // ("interne"), the one used; a card chosen but absent shows none.
    const Case cases[] = {
        {"1", "", 1}, {"0", "interne", 1}, {"1", "carte_usb", 0},   {"-1", "", 1},
        {"7", "", 1}, {"abc", "", 1},      {"0", "debranchee", -1},
    };
    for (const Case& c : cases) {
        auto q = startWith("Param23=" + c.param + "\nParam24=" + c.param,
                           c.id.isEmpty() ? QString() : "EntreeAudio=" + c.id);
        EXPECT_EQ(q->state<SoundDevicesState>().input.index, c.index)
            << c.param.toStdString() << " " << c.id.toStdString();
        // The stored texts survive a run that could not use them.
        ASSERT_TRUE(PresenterProbe::settings(*q).EcrireINI());
        QSettings ini(dir.filePath("parametres.ini"), QSettings::IniFormat);
        EXPECT_EQ(ini.value("Params/Param23").toString(), c.param);
        EXPECT_EQ(ini.value("Station/EntreeAudio").toString(), c.id);
    }
}

TEST_F(SoundDevicesTest, ListsAndChoices) {
    auto q = startWith("");
    const SoundDevicesState& d = q->state<SoundDevicesState>();
    EXPECT_EQ(d.input.items, QStringList({"Carte USB", "Audio interne"}));
    EXPECT_EQ(d.output.items, QStringList({"Carte USB", "Haut-parleurs"}));
    EXPECT_TRUE(d.mixerButtonsVisible);

    q->execute(cmd::ChooseInput{1});
    EXPECT_EQ(d.inputLabel, "Sélectionner l'entrée audio : 1");
    EXPECT_EQ(q->params().get(23), "1");
    EXPECT_EQ(PresenterProbe::params(*q).station.value("EntreeAudio"), "interne");
    q->execute(cmd::ChooseOutput{1});
    EXPECT_EQ(d.outputLabel, "Sélectionner la sortie audio : 1");
    EXPECT_EQ(devices.used.back(), "hp");
    EXPECT_TRUE(dialogs.messages.empty());

    // The capture uses the input chosen.
    q->execute(cmd::SetRecordBetweenSendings{true});
    EXPECT_EQ(input.device, "interne");

    q->execute(cmd::OpenInputMixer{});
    q->execute(cmd::OpenOutputMixer{});
    EXPECT_EQ(launcher.mixers, std::vector<Launcher::MixerPage>(
                                   {Launcher::MixerPage::Inputs, Launcher::MixerPage::Outputs}));
}

TEST_F(SoundDevicesTest, ACardPluggedInIsListedAndTheChoiceFollowsItsId) {
    auto q = startWith("", "SortieAudio=hp");
    EXPECT_EQ(q->state<SoundDevicesState>().output.index, 1);
    devices.out.prepend(SoundDevice{"hdmi", "HDMI"});
    devices.onChanged();
    EXPECT_EQ(q->state<SoundDevicesState>().output.items.size(), 3);
    EXPECT_EQ(q->state<SoundDevicesState>().output.index, 2);
    EXPECT_EQ(devices.used.back(), "hp");
}

TEST_F(SoundDevicesTest, LoadingCaptionsCountTheDevices) {
    // The captions as they stand at each pause of the loading.
    struct CaptionSleeper : Sleeper {
        const MainPresenter* q = nullptr;
        QStringList seen;
        void sleepMs(int) override { seen << q->state<ShellState>().loadingCaption; }
    } waits;
    devices.in.append(SoundDevice{"trois", "Troisième"});
    MainPresenter q{services(&waits)};
    waits.q = &q;
    q.setAppDir(dir.path());
    q.start();
    EXPECT_TRUE(waits.seen.contains("Recherche des cartes son de sortie audio...\r\n2/2"))
        << waits.seen.join(" | ").toStdString();
    EXPECT_EQ(PresenterProbe::states(q).get<SoundDevicesState>().input.items.size(), 3);
}

} // namespace

TEST_F(RecorderTest, TheSpectrumGoesOutOncePerBlockAndTheWaterfallEverySecond) {
    listen();
    hear(kQuiet, 2);
    // Nobody draws them: nothing is computed or pushed.
    int curves = 0, lines = 0;
    SpectrumLine last;
    p.streams().spectrum.connect([&](const SpectrumLine& l) {
        ++curves;
        last = l;
    });
    p.streams().waterfall.connect([&](const WaterfallLine&) { ++lines; });
    hear(kLoud, 4);
    EXPECT_EQ(curves, 4);
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(last.sampleRate, 22050);
    ASSERT_EQ(last.db.size(), static_cast<size_t>(audio::kSpectrumBins));
    // A constant block is all in the lowest bin.
    EXPECT_GT(last.db[0], 60.0f);
    p.execute(cmd::SetSpectrum{false});
    hear(kLoud, 2);
    EXPECT_EQ(curves, 4);
}

namespace {

TEST_F(RecorderTest, DeletingTakesTheSelectedRecordingAndNeverAMessage) {
    struct Case {
        const char* what;
        QStringList present;
        // Param0 and a recent file (Param3); empty: none.
        QString message, recent;
        int select; // -1: none selected
        bool byKey; // the Delete key rather than "Suppr."
        QString deleted;
        QString refusal; // the notice's end, empty when something was deleted
    };
    const Case cases[] = {
        {"message sorting last",
         {"Enr001.wav", "Enr002.wav", "message.wav"},
         "message.wav",
         {},
         -1,
         false,
         {},
         "« message.wav » est un message de la balise : il n'est pas supprimé."},
        {"foreign file sorting last",
         {"Enr001.wav", "Enr002.wav", "Zbalise.wav"},
         {},
         {},
         -1,
         true,
         {},
         "« Zbalise.wav » n'est pas un enregistrement « Enr###.wav » : il n'est pas "
         "supprimé."},
        {"message sorting first",
         {"Aannonce.wav", "Enr001.wav", "Enr002.wav"},
         "Aannonce.wav",
         {},
         -1,
         false,
         "Enr002.wav",
         {}},
        {"a selected row",
         {"Enr001.wav", "Enr002.wav", "Enr003.wav"},
         {},
         {},
         0,
         true,
         "Enr001.wav",
         {}},
        {"a recent file selected",
         {"Enr001.wav", "Enr002.wav"},
         {},
         "Enr001.wav",
         0,
         false,
         {},
         "« Enr001.wav » est un message de la balise : il n'est pas supprimé."},
        {"a recording of another width",
         {"Enr001.wav", "Enr12.wav"},
         {},
         {},
         1,
         false,
         {},
         "« Enr12.wav » n'est pas un enregistrement « Enr###.wav » : il n'est pas supprimé."},
    };
    listen();
    for (const Case& c : cases) {
        QTemporaryDir d;
        PresenterProbe::get<Recorder>(p).setAppDir(d.path());
        for (const QString& n : c.present) {
            QFile f(d.filePath(n));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(400 * 1024, '\0'));
        }
        PresenterProbe::params(p).set(0, c.message.isEmpty() ? QString() : d.filePath(c.message));
        PresenterProbe::params(p).set(3, c.recent.isEmpty() ? QString() : d.filePath(c.recent));
        dialogs.notices.clear();
        p.tick(RecorderTick::SmallFilePurge); // the list read again
        if (c.select >= 0)
            p.execute(cmd::SelectRecording{c.select});
        if (c.byKey)
            p.execute(cmd::DeleteRecordingFromList{});
        else
            p.execute(cmd::DeleteRecording{});
        QStringList left = c.present;
        left.removeAll(c.deleted);
        EXPECT_EQ(QDir(d.path()).entryList({"*.wav"}, QDir::Files, QDir::Name).join(" "),
                  left.join(" "))
            << c.what;
        EXPECT_EQ(dialogs.notices.join(" | "), c.refusal) << c.what;
        EXPECT_TRUE(dialogs.messages.empty()) << "no box: " << c.what;
    }
}

TEST_F(RecorderTest, TheOperatorsRowStaysSelectedWhileRecordingsCome) {
    makeFile("Enr001.wav", 400 * 1024);
    makeFile("Enr002.wav", 400 * 1024);
    listen();
    p.execute(cmd::SelectRecording{0});
    // A transmission is recorded meanwhile; the squelch's checks select the
    // last row only when the operator has chosen none.
    hear(kLoud, 3);
    p.tick(RecorderTick::SquelchClose);
    ASSERT_EQ(r.files.size(), 3);
    EXPECT_EQ(r.selectedFile, 0);
    p.execute(cmd::DeleteRecording{});
    EXPECT_EQ(wavs(), QStringList({"Enr002.wav", "Enr003.wav"}));
    // Nothing chosen any more: "Suppr." takes the last row, not the file
    // being recorded.
    p.execute(cmd::DeleteRecording{});
    EXPECT_EQ(wavs(), QStringList({"Enr002.wav", "Enr003.wav"}));
    EXPECT_EQ(dialogs.notices.last(),
              "« Enr003.wav » est en cours d'enregistrement : il n'est pas supprimé.");
}

TEST_F(RecorderTest, TheSquelchOpensOnlyOnBlocksHeardSinceItsLastDecision) {
    p.execute(cmd::SetSmallFileSize{0}); // short files are kept
    listen();
    hear(kLoud);
    ASSERT_TRUE(r.recording);
    // The operator stops it in the middle of the signal; no block comes for
    // a while (the input stalls): nothing reopens on the block already
    // judged.
    p.execute(cmd::SetRecording{false});
    for (int i = 0; i < 10; ++i) {
        clock.advanceMs(20);
        p.tick(RecorderTick::Poll);
    }
    EXPECT_FALSE(r.recording);
    EXPECT_EQ(wavs(), QStringList{"Enr001.wav"});
    // The next block heard opens it, and starts the new file.
    hear(kLoud);
    ASSERT_TRUE(r.recording);
    EXPECT_EQ(PresenterProbe::get<Recorder>(p).file().dataBytes(), kBlockBytes);

    // A stalled input after a loud block: the check closes the squelch, and
    // it stays closed rather than making a file every 2 s.
    p.tick(RecorderTick::SquelchClose);
    EXPECT_FALSE(r.recording);
    for (int i = 0; i < 200; ++i) {
        clock.advanceMs(20);
        p.tick(RecorderTick::Poll);
        if (i % 100 == 99)
            p.tick(RecorderTick::SquelchClose);
    }
    EXPECT_EQ(wavs(), QStringList({"Enr001.wav", "Enr002.wav"}));
}

// A DTMF pair for `ms`, then as much silence, as 22050 Hz values.
std::vector<qint16> tonePair(double low, double high, int ms) {
    constexpr double kRate = 22050.0;
    const int n = static_cast<int>(kRate * ms / 1000);
    std::vector<qint16> v(static_cast<size_t>(2 * n), 0);
    for (int i = 0; i < n; ++i) {
        const double t = i / kRate;
        v[static_cast<size_t>(i)] = static_cast<qint16>(
            8000.0 * (std::sin(2 * M_PI * low * t) + std::sin(2 * M_PI * high * t)));
    }
    return v;
}

TEST_F(RecorderTest, OwnSendingIsJudgedByWhenABlockWasHeardNotWhenItIsRead) {
    p.execute(cmd::SetCarrierDetect{true}); // the operator's recording: every block heard is kept
    p.execute(cmd::SetDtmfDecoding{true});
    listen();
    p.execute(cmd::SetRecording{true});
    serial.present = {1};
    p.execute(cmd::ChoosePort{"1"});
    const auto pushHeard = [this](const std::vector<qint16>& v) {
        // Heard now, at the input's pace; nobody reads it yet (the event
        // loop is held up).
        for (size_t i = 0; i < v.size(); i += 1323) {
            const size_t n = std::min<size_t>(1323, v.size() - i);
            for (size_t k = 0; k < n; ++k)
                input.push(1, v[i + k], clock.mono + static_cast<qint64>(k) * 1000 / 22050);
            clock.advanceMs(60);
        }
    };
    // The channel: a "5" (770 + 1336 Hz) heard just before keying.
    pushHeard(tonePair(770, 1336, 120));
    pushHeard(std::vector<qint16>(1323 * 2, 0));
    const qint64 channelBytes = static_cast<qint64>(input.fifo.size()) * 2;
    // The station keys (TEST held) and sends a "1" of its own, released,
    // then its tail; the channel comes back with a "9" after the guard.
    p.execute(cmd::PressTest{});
    ASSERT_TRUE(PresenterProbe::states(p).get<RadioLinkState>().keyed);
    pushHeard(tonePair(697, 1209, 300));
    p.execute(cmd::ReleaseTest{});
    ASSERT_FALSE(PresenterProbe::states(p).get<RadioLinkState>().keyed);
    // The end of the station's sound is still heard within the guard.
    pushHeard(tonePair(697, 1209, 240));
    pushHeard(std::vector<qint16>(1323, 0));
    const size_t before = input.fifo.size();
    pushHeard(std::vector<qint16>(1323, 0));
    pushHeard(tonePair(852, 1477, 120));
    const qint64 laterBytes = static_cast<qint64>(input.fifo.size() - before) * 2;
    // The loop runs again: the whole backlog in one poll.
    p.tick(RecorderTick::Poll);
    EXPECT_EQ(input.fifo.size(), 0u);
    EXPECT_EQ(PresenterProbe::states(p).get<DtmfLogState>().digits.join(""), "59");
    EXPECT_EQ(PresenterProbe::get<Recorder>(p).file().dataBytes(), channelBytes + laterBytes);
}

TEST_F(RecorderTest, AFullDiskLeavesNoEmptyFileAndAManualStartSaysWhy) {
    // Files may grow to their header and no further: the disk is full.
    struct FileSizeLimit {
        rlimit old{};
        explicit FileSizeLimit(rlim_t bytes) {
            std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &old);
            rlimit l = old;
            l.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &l);
        }
        ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
    };
    listen();
    {
        FileSizeLimit full(46);
        hear(kLoud);
        EXPECT_FALSE(r.recording);
        EXPECT_TRUE(wavs().isEmpty()) << "no 46-byte file left";
        ASSERT_EQ(dialogs.notices.size(), 1);
        EXPECT_TRUE(dialogs.notices[0].startsWith("Écriture impossible dans « Enr001.wav » : "))
            << dialogs.notices[0].toStdString();
        // The squelch tries again a minute later: said once per run of
        // failures, and no file left either.
        for (int i = 0; i < 3; ++i) {
            clock.advanceMs(60'000);
            hear(kLoud);
        }
        EXPECT_TRUE(wavs().isEmpty());
        EXPECT_EQ(dialogs.notices.size(), 1);
        // The operator ticks "Enregistrer ici" himself: told why it stops.
        p.execute(cmd::SetRecording{true});
        hear(kQuiet);
        EXPECT_FALSE(r.recordChecked);
        EXPECT_EQ(dialogs.notices.size(), 2);
        EXPECT_TRUE(wavs().isEmpty());
    }
    // Room again: the next transmission is recorded.
    clock.advanceMs(60'000);
    hear(kLoud);
    EXPECT_TRUE(r.recording);
    hear(kLoud);
    EXPECT_EQ(PresenterProbe::get<Recorder>(p).file().dataBytes(), 2 * kBlockBytes);
}

TEST_F(RecorderTest, EachFileSaysItsOwnLength) {
    watchEvents();
    p.execute(cmd::SetCarrierDetect{true});
    listen();
    p.execute(cmd::SetRecording{true});
    for (int i = 0; i < 1250 * 1000 / 60; ++i)
        hear(kQuiet);
    p.execute(cmd::SetRecording{false});
    EXPECT_EQ(events().filter("fin"), QStringList({"Enregistrement : fin « Enr001.wav » (600 s)",
                                                   "Enregistrement : fin « Enr002.wav » (600 s)",
                                                   "Enregistrement : fin « Enr003.wav » (49 s)"}));
}

TEST_F(RecorderTest, AFixedNameNeverWritesOverAMessage) {
    makeFile("message.wav", 5000);
    makeFile("balise.wav", 5000);
    PresenterProbe::params(p).set(0, dir.filePath("message.wav"));
    PresenterProbe::params(p).set(6, dir.filePath("balise.wav"));
    listen();
    for (const QString t : {"message.wav", "balise.mp3", "balise"}) {
        dialogs.notices.clear();
        p.execute(cmd::SetFileNameTemplate{t});
        p.execute(cmd::SetRecording{true});
        if (t == QLatin1String("balise")) {
            // Numbered: "balise001.wav", a name of its own.
            EXPECT_TRUE(r.recording);
            p.execute(cmd::SetRecording{false});
            continue;
        }
        EXPECT_FALSE(r.recordChecked) << t.toStdString();
        EXPECT_EQ(dialogs.notices, QStringList{"Nom de fichier invalide."}) << t.toStdString();
    }
    EXPECT_EQ(sizeOf("message.wav"), 5000);
    EXPECT_EQ(sizeOf("balise.wav"), 5000);
}

TEST_F(RecorderTest, APanelHiddenByNoCanBeShownAgain) {
    listen();
    dialogs.answers = {MsgAnswer::No};
    p.execute(cmd::CloseRecorder{});
    ASSERT_FALSE(r.visible);
    hear(kLoud);
    EXPECT_TRUE(r.recording);
    p.execute(cmd::ShowRecorder{});
    EXPECT_TRUE(r.visible);
    EXPECT_TRUE(r.listening);
    EXPECT_TRUE(r.recording);
}

TEST_F(SoundDevicesTest, AChosenInputAbsentIsWaitedForNeverReplaced) {
    auto q = startWith("Param35=REC ON\nParam23=0", "EntreeAudio=usb_radio");
    std::vector<QString> infos;
    q->events().subscribe([&](const Event& e) {
        if (e.kind == EventKind::Info)
            infos.push_back(e.text);
    });
    EXPECT_FALSE(q->state<RecorderState>().listening);
    EXPECT_EQ(input.starts, 0) << "no other card opened";
    EXPECT_EQ(dialogs.notices,
              QStringList{"Entrée audio « usb_radio » absente : écoute en attente"});
    q->tick(RecorderTick::InputRetry);
    EXPECT_EQ(dialogs.notices.size(), 1);

    // Plugged in: listened to at once, and said.
    devices.in.append(SoundDevice{"usb_radio", "Interface radio"});
    devices.onChanged();
    EXPECT_TRUE(q->state<RecorderState>().listening);
    EXPECT_EQ(input.device, "usb_radio");
    EXPECT_EQ(infos, std::vector<QString>{"Entrée audio rétablie"});
    EXPECT_EQ(q->state<SoundDevicesState>().input.text, "Interface radio");

    // Another card plugged in while listening: listed, the capture stays.
    devices.in.prepend(SoundDevice{"hdmi", "HDMI"});
    devices.onChanged();
    EXPECT_EQ(q->state<SoundDevicesState>().input.items.size(), 4);
    EXPECT_EQ(q->state<SoundDevicesState>().input.text, "Interface radio");
    EXPECT_EQ(input.starts, 1);

    // Unplugged while listening: lost, then waited for by name.
    devices.in.removeLast();
    input.lost = true;
    input.why = "le périphérique d'entrée a disparu";
    q->tick(RecorderTick::Poll);
    devices.onChanged();
    q->tick(RecorderTick::InputRetry);
    EXPECT_FALSE(q->state<RecorderState>().listening);
    EXPECT_EQ(input.starts, 1);
    EXPECT_EQ(dialogs.notices.last(),
              "Entrée audio « Interface radio » absente : écoute en attente");
}

TEST_F(SoundDevicesTest, WithNoChoiceTheDefaultDevicesAreShownAndUsed) {
    auto q = startWith("Param35=REC ON\nParam23=-1\nParam24=-1");
    EXPECT_EQ(q->state<SoundDevicesState>().input.text, "Audio interne");
    EXPECT_EQ(q->state<SoundDevicesState>().output.text, "Haut-parleurs");
    EXPECT_EQ(input.device, "") << "the system's default, which follows its changes";
    EXPECT_EQ(devices.used.back(), "");
    // Nothing was chosen: nothing is stored.
    ASSERT_TRUE(PresenterProbe::settings(*q).EcrireINI());
    QSettings ini(dir.filePath("parametres.ini"), QSettings::IniFormat);
    EXPECT_EQ(ini.value("Params/Param23").toString(), "-1");
    EXPECT_EQ(ini.value("Station/EntreeAudio").toString(), "");
}

} // namespace

namespace {

TEST_F(RecorderTest, EndingARecordingDeletesTheOldestPastTheLimits) {
    // Three old recordings of 400 kB, a message file bigger than them all,
    // and a foreign file; the limit 1 MB.
    const QDateTime now = clock.t;
    const struct {
        const char* name;
        qint64 bytes;
        int daysOld;
    } files[] = {{"Enr001.wav", 400'000, 3},
                 {"Enr002.wav", 400'000, 2},
                 {"Enr003.wav", 400'000, 1},
                 {"message.wav", 3'000'000, 9},
                 {"autre.wav", 3'000'000, 9}};
    for (const auto& f : files) {
        makeFile(f.name, f.bytes);
        QFile file(dir.filePath(f.name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(now.addDays(-f.daysOld), QFileDevice::FileModificationTime));
    }
    PresenterProbe::params(p).set(0, dir.filePath("message.wav"));
    PresenterProbe::params(p).station.insert("EnregMaxMo", "1");
    QStringList said;
    p.events().subscribe([&](const Event& e) {
        if (e.text.startsWith("Enregistrement supprimé"))
            said << e.text;
    });
    listen();
    p.execute(cmd::SetSmallFileSize{0});
    hear(kLoud, 20);
    ASSERT_TRUE(r.recording);
    p.execute(cmd::SetRecording{false});
    EXPECT_EQ(wavs(),
              QStringList({"Enr002.wav", "Enr003.wav", "Enr004.wav", "autre.wav", "message.wav"}));
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains("« Enr001.wav »")) << said[0].toStdString();

    // By age too: a day's limit takes the two older ones, in that order.
    PresenterProbe::params(p).station.insert("EnregMaxJours", "1");
    said.clear();
    p.tick(RecorderTick::SmallFilePurge);
    EXPECT_EQ(wavs(), QStringList({"Enr004.wav", "autre.wav", "message.wav"}));
    ASSERT_EQ(said.size(), 2);
    EXPECT_TRUE(said[0].contains("« Enr002.wav »"));
    EXPECT_TRUE(said[1].contains("« Enr003.wav »"));
}

TEST_F(RecorderTest, ALowDiskEndsTheRecordingCleanlyAndNoneStartsUntilThereIsRoom) {
    QStringList errors;
    p.events().subscribe([&](const Event& e) {
        if (e.text.contains("Disque presque plein") || e.text.contains("enregistrement repris"))
            errors << e.text;
    });
    listen();
    hear(kLoud, 3);
    ASSERT_TRUE(r.recording);
    freeSpace.bytes = 150'000'000;
    clock.advanceMs(1000);
    hear(kLoud, 2);
    EXPECT_FALSE(r.recording);
    EXPECT_FALSE(r.recordChecked);
    const qint64 size = sizeOf("Enr001.wav");
    EXPECT_GT(size, 46);
    ASSERT_EQ(dialogs.notices.size(), 1);
    EXPECT_TRUE(dialogs.notices[0].startsWith("Disque presque plein"))
        << dialogs.notices[0].toStdString();
    // Loud signals meanwhile start nothing, and say nothing more.
    for (int i = 0; i < 3; ++i) {
        clock.advanceMs(60'000);
        hear(kLoud, 2);
        p.tick(RecorderTick::SmallFilePurge);
    }
    EXPECT_EQ(wavs(), QStringList{"Enr001.wav"});
    EXPECT_EQ(sizeOf("Enr001.wav"), size);
    EXPECT_EQ(dialogs.notices.size(), 1);
    // Room again: said, and the next transmission is recorded.
    freeSpace.bytes = 300'000'000;
    clock.advanceMs(1000);
    p.tick(RecorderTick::SmallFilePurge);
    hear(kLoud);
    EXPECT_TRUE(r.recording);
    EXPECT_EQ(errors, QStringList({"Disque presque plein (150 Mo libres) : enregistrement suspendu",
                                   "Message : Disque presque plein (150 Mo libres) : "
                                   "enregistrement suspendu",
                                   "Espace disque disponible (300 Mo libres) : enregistrement "
                                   "repris"}))
        << errors.join(" | ").toStdString();
}

} // namespace
