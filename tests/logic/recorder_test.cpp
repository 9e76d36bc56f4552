#include "app/mainpresenter.h"
#include "support/fakeservices.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    const RecorderState& r = p.state().recorder;

    RecorderTest() {
        p.setAppDir(dir.path());
        // The filter would bend a constant block; levels here are the values'.
        p.execute(cmd::ChkFiltre_Click{false});
    }

    void listen() {
        p.execute(cmd::chkRec_Click{true});
        ASSERT_TRUE(r.listening);
    }
    // `n` blocks of constant value, each heard at its own 60 ms poll.
    void hear(qint16 v, int n = 1) {
        for (int i = 0; i < n; ++i) {
            input.pushBlock(v);
            clock.advanceMs(60);
            p.tick(Tick::RecorderPoll);
        }
    }
    // Seconds of blocks, with the squelch's 2 s check at each boundary.
    void hearSeconds(qint16 v, int seconds) {
        for (int i = 0; i < seconds * 1000 / 60; ++i) {
            hear(v);
            if (clock.mono % 2000 < 60 && r.squelchTimer.enabled)
                p.tick(Tick::SquelchClose);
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
    EXPECT_EQ(p.recorder().OctetsEcrits(), kBlockBytes);

    // Speech with pauses: one loud block between two checks keeps it open.
    for (int check = 0; check < 3; ++check) {
        hear(kQuiet, 30);
        hear(kLoud);
        p.tick(Tick::SquelchClose);
        EXPECT_TRUE(r.recording) << check;
    }
    // A whole check below the threshold closes it.
    hear(kQuiet, 34);
    p.tick(Tick::SquelchClose);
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
    p.execute(cmd::ChkEnr_Click{true});
    ASSERT_TRUE(r.recording);
    hear(kLoud, 3);
    EXPECT_FALSE(r.squelchTimer.enabled);
    hear(kQuiet, 40);
    p.tick(Tick::SquelchClose);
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
        p.execute(cmd::SliderSquelch_Change{c.threshold});
        listen();
        hear(c.value);
        EXPECT_EQ(r.recording, c.opens) << c.threshold << " " << c.value;
        p.execute(cmd::chkRec_Click{false});
    }
}

TEST_F(RecorderTest, WhatTheStationSendsIsNeitherRecordedNorOpensTheSquelch) {
    listen();
    p.state().radio.keyed = true;
    hear(kLoud, 10);
    EXPECT_FALSE(r.recording);
    EXPECT_TRUE(wavs().isEmpty());

    // A recording open when the station goes on the air holds nothing of
    // it, and closes at the next check.
    // What follows the sending closely may still be its end.
    p.state().radio.keyed = false;
    hear(kLoud, 8);
    EXPECT_FALSE(r.recording);
    hear(kLoud);
    ASSERT_TRUE(r.recording);
    p.state().cycle.speaking = true;
    hear(kLoud, 20);
    EXPECT_EQ(p.recorder().OctetsEcrits(), kBlockBytes);
    p.tick(Tick::SquelchClose);
    EXPECT_FALSE(r.recording);
}

TEST_F(RecorderTest, CarrierDetectTakesOverFromTheSquelch) {
    serial.present = {1};
    p.execute(cmd::PortComList_Change{"1"});
    p.execute(cmd::ChkCOR_Click{true});
    listen();
    // The squelch is off while the monitor is on.
    hear(kLoud, 5);
    EXPECT_FALSE(r.recording);

    serial.cts = 1;
    p.tick(Tick::Carrier);
    EXPECT_TRUE(r.recording);
    // The operator's untick stands while the carrier stays.
    p.execute(cmd::ChkEnr_Click{false});
    p.tick(Tick::Carrier);
    p.tick(Tick::Carrier);
    EXPECT_FALSE(r.recordChecked);
    // Its loss, then its return, act again.
    serial.cts = 0;
    p.tick(Tick::Carrier);
    serial.cts = 1;
    p.tick(Tick::Carrier);
    EXPECT_TRUE(r.recording);
    serial.cts = 0;
    p.tick(Tick::Carrier);
    EXPECT_FALSE(r.recording);
    EXPECT_EQ(wavs(), QStringList({"Enr001.wav", "Enr002.wav"}));
}

TEST_F(RecorderTest, CarrierReadingsAreIgnoredWhileNotListening) {
    serial.present = {1};
    p.execute(cmd::PortComList_Change{"1"});
    p.execute(cmd::ChkCOR_Click{true});
    serial.cts = 1;
    p.tick(Tick::Carrier);
    EXPECT_FALSE(r.recordChecked);
    EXPECT_TRUE(wavs().isEmpty());
}

TEST_F(RecorderTest, ALongRecordingMovesToTheNextNumberEvery600Seconds) {
    p.execute(cmd::ChkCOR_Click{true}); // no squelch: the operator's recording
    listen();
    p.execute(cmd::ChkEnr_Click{true});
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
        {{"R9.wav"}, "R#.wav", "", true},
        {{"Enr999.wav"}, "Enr###.wav", "", true},
    };
    for (const Case& c : cases) {
        QTemporaryDir d;
        p.recorder().setAppDir(d.path());
        for (const QString& n : c.present) {
            QFile f(d.filePath(n));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        const RecordingName n = p.recorder().NomFichierSuivant(c.nameTemplate);
        EXPECT_EQ(n.exhausted, c.exhausted) << c.nameTemplate.toStdString();
        if (!c.exhausted) {
            EXPECT_EQ(n.name, c.next) << c.nameTemplate.toStdString();
        }
    }
}

TEST_F(RecorderTest, ExhaustedNumbersStopTheRecordingWithAMessage) {
    makeFile("R9.wav", 10);
    listen();
    p.execute(cmd::txtNomFichier_Change{"R#.wav"});
    p.execute(cmd::ChkEnr_Click{true});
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
    p.execute(cmd::txtNomFichier_Change{"Rec.mp3"});
    p.execute(cmd::ChkEnr_Click{true});
    EXPECT_EQ(r.fileLabel, "Nom invariant !!");
    hear(kQuiet, 3);
    p.execute(cmd::ChkEnr_Click{false});
    p.execute(cmd::ChkEnr_Click{true});
    hear(kQuiet, 1);
    p.execute(cmd::ChkEnr_Click{false});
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
        p.execute(cmd::txtNomFichier_Change{t});
        p.execute(cmd::ChkEnr_Click{true});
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
    p.params().set(0, dir.filePath("annonce.wav"));
    listen(); // the panel's load purges
    EXPECT_EQ(wavs(), QStringList({"Enr003.wav", "annonce.wav", "autre.wav"}));

    // A single small recording is kept.
    QFile::remove(dir.filePath("Enr003.wav"));
    makeFile("Enr004.wav", 10);
    p.tick(Tick::SmallFilePurge);
    EXPECT_TRUE(wavs().contains("Enr004.wav"));
}

TEST_F(RecorderTest, DeletingNeverTouchesTheFileBeingRecorded) {
    makeFile("Enr001.wav", 1000);
    listen();
    p.execute(cmd::ChkEnr_Click{true});
    ASSERT_EQ(wavs(), QStringList({"Enr001.wav", "Enr002.wav"}));
    p.execute(cmd::CMDSuppr_Click{});
    EXPECT_EQ(wavs(), QStringList({"Enr001.wav", "Enr002.wav"}));
    EXPECT_EQ(dialogs.notices.size(), 1);
    p.execute(cmd::ChkEnr_Click{false});
    p.execute(cmd::File1_KeyDown{46});
    EXPECT_EQ(wavs(), QStringList{"Enr001.wav"});
    EXPECT_EQ(r.selectedFile, 0);
    p.execute(cmd::File1_DblClick{0});
    EXPECT_EQ(launcher.opened, std::vector<QString>{dir.filePath("Enr001.wav")});
}

TEST_F(RecorderTest, ALostInputEndsTheRecordingSaysSoOnceAndIsTriedAgain) {
    listen();
    hear(kLoud);
    ASSERT_TRUE(r.recording);
    input.lost = true;
    input.why = "le serveur de son s'est arrêté";
    p.tick(Tick::RecorderPoll);
    EXPECT_FALSE(r.recording);
    EXPECT_FALSE(r.listening);
    EXPECT_TRUE(r.open);
    EXPECT_TRUE(p.state().options.recordBetweenSendings);
    EXPECT_EQ(dialogs.notices,
              QStringList{"Entrée audio indisponible : le serveur de son s'est arrêté"});
    EXPECT_TRUE(dialogs.messages.empty());
    // The file written so far is whole.
    EXPECT_EQ(sizeOf("Enr001.wav"), 46 + kBlockBytes);

    input.refuse = true;
    for (int i = 0; i < 3; ++i)
        p.tick(Tick::InputRetry);
    EXPECT_EQ(dialogs.notices.size(), 1);
    input.refuse = false;
    p.tick(Tick::InputRetry);
    EXPECT_TRUE(r.listening);
    EXPECT_FALSE(r.inputRetryTimer.enabled);
    // The level heard before the loss opens nothing on the new capture.
    for (int i = 0; i < 5; ++i)
        p.tick(Tick::RecorderPoll);
    EXPECT_FALSE(r.recording);
    hear(kLoud);
    EXPECT_TRUE(r.recording);
}

TEST_F(RecorderTest, AnInputThatCannotBeOpenedKeepsTheChoice) {
    input.refuse = true;
    p.execute(cmd::chkRec_Click{true});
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
        EXPECT_EQ(Recorder::levelText(c.db), c.text) << c.db;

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
    p.execute(cmd::RecorderMeter_Click{});
    EXPECT_FALSE(r.saturationMark);

    // Late blocks: the meter goes to the last level and stays there.
    hear(kLoud);
    shown.clear();
    for (int i = 0; i < 10; ++i)
        p.tick(Tick::RecorderPoll);
    for (double db : shown) {
        EXPECT_LE(db, -10.0);
        EXPECT_GE(db, -75.0);
    }
    EXPECT_NEAR(shown.back(), -10.3, 0.1);
}

TEST_F(RecorderTest, BlocksComeOutWholeAndInOrderAfterAStall) {
    listen();
    p.execute(cmd::ChkEnr_Click{true});
    // A second's blocks at one poll, plus a part block kept for the next.
    for (int i = 0; i < 16; ++i)
        input.pushBlock(static_cast<qint16>(i));
    input.push(500, 99);
    p.tick(Tick::RecorderPoll);
    EXPECT_EQ(p.recorder().OctetsEcrits(), 16 * kBlockBytes);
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
    p.tick(Tick::RecorderPoll);
    EXPECT_EQ(errors, std::vector<QString>{"Capture en retard : 2000 échantillons perdus"});
}

TEST_F(RecorderTest, ClosingThePanelAsks) {
    listen();
    dialogs.answers = {MsgAnswer::No};
    p.execute(cmd::RecorderClose_Click{});
    EXPECT_EQ(dialogs.messages.back().text, "Voulez-vous arrêter l'enregistrement ?");
    EXPECT_FALSE(r.visible);
    EXPECT_TRUE(r.listening);

    dialogs.answers = {MsgAnswer::Yes};
    p.execute(cmd::RecorderClose_Click{});
    EXPECT_FALSE(r.open);
    EXPECT_FALSE(r.listening);
    EXPECT_FALSE(p.state().options.recordBetweenSendings);
    EXPECT_EQ(p.params().get(35), "REC OFF");
    // Unticking the main window's box closes it without a question.
    listen();
    const auto asked = dialogs.messages.size();
    p.execute(cmd::chkRec_Click{false});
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
        const RecorderState& s = q.state().recorder;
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
    p.execute(cmd::txtNomFichier_Change{"Rec.wav"});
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
    p.execute(cmd::SliderGain_Change{30});
    EXPECT_EQ(r.gainLabel, "Pré-gain : 1,50 dB");
    EXPECT_EQ(p.params().get(37), "30");
    p.execute(cmd::SliderGain_Change{-5});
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
    const Case cases[] = {
        {"1", "", 1},  {"0", "interne", 1}, {"1", "carte_usb", 0},   {"-1", "", -1},
        {"7", "", -1}, {"abc", "", -1},     {"0", "debranchee", -1},
    };
    for (const Case& c : cases) {
        auto q = startWith("Param23=" + c.param + "\nParam24=" + c.param,
                           c.id.isEmpty() ? QString() : "EntreeAudio=" + c.id);
        EXPECT_EQ(q->state().devices.input.index, c.index)
            << c.param.toStdString() << " " << c.id.toStdString();
        // The stored texts survive a run that could not use them.
        ASSERT_TRUE(q->settings().EcrireINI());
        QSettings ini(dir.filePath("parametres.ini"), QSettings::IniFormat);
        EXPECT_EQ(ini.value("Params/Param23").toString(), c.param);
        EXPECT_EQ(ini.value("Station/EntreeAudio").toString(), c.id);
    }
}

TEST_F(SoundDevicesTest, ListsAndChoices) {
    auto q = startWith("");
    const SoundDevicesState& d = q->state().devices;
    EXPECT_EQ(d.input.items, QStringList({"Carte USB", "Audio interne"}));
    EXPECT_EQ(d.output.items, QStringList({"Carte USB", "Haut-parleurs"}));
    EXPECT_TRUE(d.mixerButtonsVisible);

    q->execute(cmd::ComboAudioIN_Change{1});
    EXPECT_EQ(d.inputLabel, "Sélectionner l'entrée audio : 1");
    EXPECT_EQ(q->params().get(23), "1");
    EXPECT_EQ(q->params().station.value("EntreeAudio"), "interne");
    q->execute(cmd::ComboAudioOUT_Change{1});
    EXPECT_EQ(d.outputLabel, "Sélectionner la sortie audio : 1");
    EXPECT_EQ(devices.used.back(), "hp");
    EXPECT_TRUE(dialogs.messages.empty());

    // The capture uses the input chosen.
    q->execute(cmd::chkRec_Click{true});
    EXPECT_EQ(input.device, "interne");

    q->execute(cmd::ImgParamIN_Click{});
    q->execute(cmd::ImgParamOUT_Click{});
    EXPECT_EQ(launcher.mixers, std::vector<Launcher::MixerPage>(
                                   {Launcher::MixerPage::Inputs, Launcher::MixerPage::Outputs}));
}

TEST_F(SoundDevicesTest, ACardPluggedInIsListedAndTheChoiceFollowsItsId) {
    auto q = startWith("", "SortieAudio=hp");
    EXPECT_EQ(q->state().devices.output.index, 1);
    devices.out.prepend(SoundDevice{"hdmi", "HDMI"});
    devices.onChanged();
    EXPECT_EQ(q->state().devices.output.items.size(), 3);
    EXPECT_EQ(q->state().devices.output.index, 2);
    EXPECT_EQ(devices.used.back(), "hp");
}

TEST_F(SoundDevicesTest, LoadingCaptionsCountTheDevices) {
    // The captions as they stand at each pause of the loading.
    struct CaptionSleeper : Sleeper {
        const MainPresenter* q = nullptr;
        QStringList seen;
        void sleepMs(int) override { seen << q->state().shell.loadingCaption; }
    } waits;
    devices.in.append(SoundDevice{"trois", "Troisième"});
    MainPresenter q{services(&waits)};
    waits.q = &q;
    q.setAppDir(dir.path());
    q.start();
    EXPECT_TRUE(waits.seen.contains("Recherche des cartes son de sortie audio...\r\n2/2"))
        << waits.seen.join(" | ").toStdString();
    EXPECT_EQ(q.state().devices.input.items.size(), 3);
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
    p.execute(cmd::ChkSpectre_Click{false});
    hear(kLoud, 2);
    EXPECT_EQ(curves, 4);
}
