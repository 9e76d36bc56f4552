// The settings file through the whole start-up and shut-down: what a missing,
// full, odd or corrupt file gives, the order settings are applied in, and what
// is written back.

#include "app/mainpresenter.h"
#include "support/fakeservices.h"
#include "support/presenterprobe.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace ondrix;
using namespace ondrix::test;

namespace {

// Records each fixed wait with the loading caption and progress shown then.
class PanelSleeper : public Sleeper {
public:
    // Program sets this to the shell state, which must happen before the first sleep.
    const ShellState* form = nullptr;
    struct Wait {
        QString caption;
        float progress;
        int ms;
        bool operator==(const Wait&) const = default;
    };
    std::vector<Wait> waits;
    // Records instead of sleeping, so pauses cost no time, and keeps the caption and progress
    // shown at that moment.
    void sleepMs(int ms) override {
        waits.push_back({form->loadingCaption, form->loadingProgress.value, ms});
    }
};

// One run of the program on the application directory `dir`, with fakes.
struct Program : FakeServices {
    // Declared before p so it already exists when services(&panel) hands it to the presenter. f
    // then probes p, so this member order is required.
    PanelSleeper panel;
    MainPresenter p{services(&panel)};
    PresenterProbe::States f = PresenterProbe::states(p);
    QStringList reactions;

    // The fakes are filled and the reaction recorder attached before setAppDir. start is left to
    // each test, so a test can change fakes or declare keys first.
    explicit Program(const QString& dir) {
        panel.form = &p.state<ShellState>();
        // Two playable files, two voices and serial ports 1 to 3 are present for every run.
        player.files = {{"/audio/a.wav", 3.0}, {"/audio/b.wav", 8.0}};
        speaker.voices = {{"Anna", 1, 0x40C}, {"Paul", 2, 0x40C}};
        serial.present = {1, 2, 3};
        PresenterProbe::settings(p).onReaction = [this](const QString& c) { reactions << c; };
        p.setAppDir(dir);
    }
};

// A missing or unreadable file reads as empty, and tests compare that like any other content.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT only leaves this helper; the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The keys of the file in the order they are written, section by section.
QStringList keysInOrder(const QByteArray& bytes) {
    QStringList keys;
    for (const QString& line : QString::fromUtf8(bytes).split(QRegularExpression("\r?\n"))) {
        if (line.startsWith('['))
            keys << line;
        else if (line.contains('='))
            keys << line.section('=', 0, 0);
    }
    return keys;
}

// The sections the Windows version knows, every key in its written order.
QStringList windowsKeysInOrder() {
    // Gives "[Params]", then Param0 up to Params::kCount − 1, then "[Informations OM]" and
    // ParamOM0 up to Params::kOmCount − 1.
    QStringList keys{"[Params]"};
    for (int i = 0; i < Params::kCount; ++i)
        keys << QString("Param%1").arg(i);
    keys << "[Informations OM]";
    for (int i = 0; i < Params::kOmCount; ++i)
        keys << QString("ParamOM%1").arg(i);
    return keys;
}

// Every key the program writes, in its written order: the Windows sections,
// then the [Station] keys of the features.
QStringList everyKeyInOrder() {
    // The [Station] keys follow in the order they are written. A test that declares more keys
    // appends them after these.
    return windowsKeysInOrder() << "[Station]"
                                << "PortSerie"
                                << "DelaiPTT"
                                << "MaintienPTT"
                                << "DureeMaxEmission"
                                << "EntreeAudio"
                                << "SortieAudio"
                                << "FrequenceEnreg"
                                << "StereoEnreg"
                                << "EnregMaxMo"
                                << "EnregMaxJours";
}

// Writes "[Params]" and one CRLF line per pair, then extra as given: {{8, "DTR"}} gives
// "[Params]\r\nParam8=DTR\r\n". An empty list gives the section header alone.
QByteArray paramsFile(const std::vector<std::pair<int, QString>>& values,
                      const QString& extra = QString()) {
    QString s = "[Params]\r\n";
    for (const auto& [i, v] : values)
        s += QString("Param%1=%2\r\n").arg(i).arg(v);
    return (s + extra).toUtf8();
}

class SettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The settings file of the application directory given to Program.
    QString path() const { return dir.filePath("parametres.ini"); }
};

} // namespace

// With no file, every form starts on its defaults. Nothing is asked of the serial port or the
// priority, and no dialog shows. The file appears only at unload, holding every key in
// everyKeyInOrder's order.
TEST_F(SettingsTest, NoFileStartsOnDefaultsAndTheFirstSaveWritesEveryKeyInOrder) {
    Program r(dir.path());
    r.p.start();
    // Index 2 of OptionsState::kPriorities is "Priorité Normale".
    EXPECT_EQ(r.f.get<OptionsState>().priorityIndex, 2);
    EXPECT_EQ(OptionsState::kPriorities.value(r.f.get<OptionsState>().priorityIndex),
              "Priorité Normale");
    EXPECT_EQ(r.p.params().get(42), "32");
    EXPECT_EQ(r.f.get<RadioLinkState>().pttLine.index, 0);
    EXPECT_EQ(r.f.get<RadioLinkState>().carrierLine.index, 0);
    EXPECT_FALSE(r.f.get<RadioLinkState>().carrierLine.enabled);
    EXPECT_EQ(r.f.get<CycleState>().mode, MessageMode::File);
    EXPECT_TRUE(r.f.get<RadioLinkState>().serialKeying());
    EXPECT_EQ(r.reactions.join(",").toStdString(), "");
    EXPECT_EQ(r.f.get<CycleState>().longestPeriodText, "1800");
    EXPECT_EQ(r.f.get<CycleState>().tickIntervalText, "1000");
    EXPECT_EQ(r.f.get<CycleState>().fileCountdown.interval, 1000);
    EXPECT_EQ(r.f.get<CycleState>().speechCountdown.interval, 1000);
    EXPECT_TRUE(r.serial.log.isEmpty()) << "no keying mode saved: no port opened nor searched";
    EXPECT_TRUE(r.priority.set_.empty());
    EXPECT_TRUE(r.dialogs.messages.empty());
    EXPECT_FALSE(r.f.get<ShellState>().loadingVisible);
    EXPECT_EQ(r.f.get<TimeWindowsState>().clockLabel, "14:05:00")
        << "the clock shows before its first tick";
    // Reading alone must not create the file.
    EXPECT_FALSE(QFile::exists(path())) << "reading never creates the file";

    r.p.Form_Unload();
    // Form_Unload writes the file, and its keys must come out complete and in order.
    EXPECT_EQ(keysInOrder(readAll(path())), everyKeyInOrder());
}

// Every choice made through commands in one run must be found after a restart, by a second Program
// on the same folder.
TEST_F(SettingsTest, EverySettingSurvivesSaveAndRestart) {
    {
        Program r(dir.path());
        r.p.start();
        // Nine files opened: the oldest drops out of the eight remembered.
        for (int i = 0; i < 9; ++i) {
            const QString name = QString("/audio/f%1.wav").arg(i);
            // Each file is made known to the fake player and queued as the dialog's answer before
            // the open command.
            r.player.files[name] = 2.0;
            r.dialogs.openResults << name;
            r.p.execute(cmd::OpenMessageFile{});
        }
        r.p.execute(cmd::SetFileVolume{-1200});
        r.p.execute(cmd::SetMute{true});
        r.p.execute(cmd::ChoosePttLine{1});
        r.p.execute(cmd::SetCarrierDetect{true});
        r.p.execute(cmd::ChooseCarrierLine{2});
        r.p.execute(cmd::ChoosePort{"3"});
        r.p.execute(cmd::EditLongestPeriod{"900"});
        r.p.execute(cmd::EditTickInterval{"500"});
        r.p.execute(cmd::AllowSeveralCopies{true});
        // The colours have no command: they are set straight into the state and must still be
        // saved.
        PresenterProbe::states(r.p).get<CycleState>().waitingColour = 0x123456;
        PresenterProbe::states(r.p).get<CycleState>().playingColour = 0x654321;
        r.p.execute(cmd::EnableTimeWindow{1, true});
        const QStringList times{"08", "15", "30", "09", "45", "00"};
        // Fields 6 to 11 get the six texts in turn, so field 6 is "08" and field 10 is "45".
        for (int i = 0; i < 6; ++i)
            r.p.execute(cmd::EditTimeField{6 + i, times[i]});
        r.p.execute(cmd::ChooseSpeechMode{});
        r.p.execute(cmd::EditMessage{"Ici [Indicatif OM/YL], il est [Heure:Minute]"});
        r.p.execute(cmd::SetPeriod{120});
        r.p.execute(cmd::SetVoiceSpeed{180});
        r.p.execute(cmd::SetPriority{3});
        r.p.execute(cmd::ChooseVoice{1});
        r.p.execute(cmd::EditOperatorField{0, "Jean"});
        r.p.execute(cmd::EditOperatorField{1, "F4ABC"});
        r.p.execute(cmd::KeyByVox{});
        r.p.Form_Unload();
    }
    Program r(dir.path());
    r.p.start();
    const PresenterProbe::States& f = r.f;
    EXPECT_EQ(f.get<FileMessageState>().recentFiles.items.size(), 8);
    // Newest first: f8 at the top and f1 last, with f0 dropped.
    EXPECT_EQ(f.get<FileMessageState>().recentFiles.items.first(), "/audio/f8.wav");
    EXPECT_EQ(f.get<FileMessageState>().recentFiles.items.last(), "/audio/f1.wav");
    EXPECT_EQ(f.get<FileMessageState>().recentFiles.text, "/audio/f8.wav");
    EXPECT_EQ(f.get<FileMessageState>().volumeSlider.value, -1200);
    EXPECT_TRUE(f.get<FileMessageState>().mute);
    EXPECT_EQ(f.get<RadioLinkState>().pttLine.text, "DTR");
    EXPECT_TRUE(f.get<RadioLinkState>().carrierDetectOn);
    EXPECT_EQ(f.get<RadioLinkState>().carrierLine.text, "DCD");
    EXPECT_TRUE(f.get<RadioLinkState>().carrierLine.enabled);
    EXPECT_EQ(f.get<CycleState>().longestPeriodText, "900");
    EXPECT_EQ(f.get<CycleState>().periodSlider.max, 900);
    EXPECT_EQ(f.get<CycleState>().tickIntervalText, "500");
    EXPECT_EQ(f.get<CycleState>().fileCountdown.interval, 500);
    EXPECT_EQ(f.get<CycleState>().speechCountdown.interval, 500);
    EXPECT_TRUE(f.get<OptionsState>().allowSeveralCopies);
    // The waiting colour is read back on barTotal and the playing colour on barMessage.
    EXPECT_EQ(f.get<CycleState>().barTotal.backColour, 0x123456u);
    EXPECT_EQ(f.get<CycleState>().barMessage.backColour, 0x654321u);
    EXPECT_EQ(f.get<TimeWindowsState>().enabled, (std::array<bool, 3>{false, true, false}));
    EXPECT_EQ(f.get<TimeWindowsState>().fields[6], "08");
    EXPECT_EQ(f.get<TimeWindowsState>().fields[10], "45");
    EXPECT_EQ(f.get<CycleState>().mode, MessageMode::Speech);
    EXPECT_TRUE(f.get<CycleState>().speechFrameVisible);
    EXPECT_EQ(f.get<SpeechState>().text, "Ici [Indicatif OM/YL], il est [Heure:Minute]");
    EXPECT_EQ(f.get<CycleState>().periodSlider.value, 120);
    EXPECT_EQ(f.get<SpeechState>().speedSlider.value, 180);
    EXPECT_EQ(f.get<OptionsState>().priorityIndex, 3);
    // The saved priority is applied once at start-up.
    EXPECT_EQ(r.priority.set_, std::vector<int>{3});
    EXPECT_EQ(f.get<SpeechState>().voiceList.index, 1);
    EXPECT_EQ(r.p.params().getOM(0), "Jean");
    EXPECT_EQ(r.p.params().getOM(1), "F4ABC");
    EXPECT_TRUE(f.get<RadioLinkState>().voxKeying());
    // Param44 holds the port chosen by ChoosePort{"3"}.
    EXPECT_EQ(r.p.params().get(44), "3");
    EXPECT_TRUE(r.serial.log.isEmpty()) << "VOX: the port stays closed";
}

// Eighteen values are written. The reactions below show the order in which controls are applied,
// which is not the order of the Param numbers.
TEST_F(SettingsTest, SettingsApplyInTheirFixedOrderWithCaptionsProgressAndPauses) {
    writeFile(path(), paramsFile({{0, "/audio/b.wav"},
                                  {8, "DTR"},
                                  {9, "-500"},
                                  {10, "Mute"},
                                  {11, "600"},
                                  {12, "255"},
                                  {15, "400"},
                                  {16, "1"},
                                  {25, "2"},
                                  {27, "Bonjour"},
                                  {28, "60"},
                                  {30, "120"},
                                  {33, "3"},
                                  {34, "VOX ON"},
                                  {35, "REC ON"},
                                  {40, "RI"},
                                  {41, "COR ON"},
                                  {48, "07"}}));
    Program r(dir.path());
    r.p.start();
    EXPECT_EQ(r.reactions.join(",").toStdString(),
              "ComboFichierRecent,ComboModeCOMPTT,ComboModeCOMCOR,SliderVolWMP,CHKMute,OptVOX,"
              "chkRec,ChkCOR,TxtTpsMax,TxtInterval,ChkDecl,TextTimeOut,TabS12,TxtSynthese,"
              "SliderLireTemps,SliderVoixSpeed,ComboPriorite");
    // Recording between sendings raises the priority; the saved priority,
    // applied later, has the last word.
    EXPECT_EQ(r.priority.set_, (std::vector<int>{0, 3}));
    using W = PanelSleeper::Wait;
    // Each pause is taken with the caption and progress shown at that time: 100 ms for most, and
    // 150 ms for each of the two sound-card searches.
    EXPECT_EQ(r.panel.waits,
              (std::vector<W>{{"Lecture des paramètres...", 32, 100},
                              {"Application des paramètres...", 47, 100},
                              {"Application du style...", 62, 100},
                              {"Réglage de la synthèse vocale...", 82, 100},
                              {"Recherche des cartes son d'acquisition...\r\n2/2", 82, 150},
                              {"Recherche des cartes son de sortie audio...\r\n2/2", 82, 150},
                              {"Sélection des cartes son...\nEntrée", 100, 100}}));
    // After start-up the loading panel is hidden, and its last caption is left as is.
    EXPECT_EQ(r.f.get<ShellState>().loadingCaption, "Lancement...");
    EXPECT_FALSE(r.f.get<ShellState>().loadingVisible);
}

TEST_F(SettingsTest, OddValuesFallBackSafely) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, QString>> values;
        std::function<void(const Program&)> check;
    };
    // An out-of-range priority leaves the default index 2 and sets nothing, but Param33 is kept as
    // read, so it is written back unchanged. Non-numeric text falls back on each field's own rule:
    // "250" for the tick, "1800" for the longest period. A tick of 0 gives timers of 10 ms. In the
    // voice case, Param25 "2" selects speech, and 9 is beyond the two voices present.
    const std::vector<Case> cases{
        {"priority out of range: nothing selected, nothing set, value kept",
         {{33, "7"}},
         [](const Program& r) {
             EXPECT_EQ(r.f.get<OptionsState>().priorityIndex, 2);
             EXPECT_TRUE(r.priority.set_.empty());
             EXPECT_EQ(r.p.params().get(33), "7");
         }},
        {"mode not a number keeps the file tab",
         {{25, "abc"}},
         [](const Program& r) { EXPECT_EQ(r.f.get<CycleState>().mode, MessageMode::File); }},
        {"mode other than 1 selects speech",
         {{25, "3"}},
         [](const Program& r) { EXPECT_EQ(r.f.get<CycleState>().mode, MessageMode::Speech); }},
        {"volume outside the slider is skipped",
         {{9, "80"}},
         [](const Program& r) { EXPECT_EQ(r.f.get<FileMessageState>().volumeSlider.value, 0); }},
        {"tick not a number: the field's own rule, and the timers follow it",
         {{15, "vite"}},
         [](const Program& r) {
             EXPECT_EQ(r.f.get<CycleState>().tickIntervalText, "250");
             EXPECT_EQ(r.f.get<CycleState>().fileCountdown.interval, 250);
             EXPECT_EQ(r.f.get<CycleState>().speechCountdown.interval, 250);
         }},
        {"empty longest period: field by its own rule",
         {{11, ""}},
         [](const Program& r) { EXPECT_EQ(r.f.get<CycleState>().longestPeriodText, "1800"); }},
        {"tick of zero does not spin",
         {{15, "0"}},
         [](const Program& r) { EXPECT_EQ(r.f.get<CycleState>().fileCountdown.interval, 10); }},
        {"unknown PTT line: first entry",
         {{8, "XYZ"}},
         [](const Program& r) { EXPECT_EQ(r.f.get<RadioLinkState>().pttLine.text, "RTS"); }},
        {"colour not a number keeps the form's",
         {{12, "vert"}},
         [](const Program& r) { EXPECT_EQ(r.f.get<CycleState>().barTotal.backColour, 0x00C400u); }},
        {"voice beyond the installed ones selects none",
         {{26, "9"}, {25, "2"}},
         [](const Program& r) { EXPECT_EQ(r.f.get<SpeechState>().voiceList.index, -1); }},
        {"older files' serial keying opens the saved port",
         {{34, "VOX OFF"}, {44, "2"}},
         [](const Program& r) {
             EXPECT_TRUE(r.f.get<RadioLinkState>().serialKeying());
             EXPECT_EQ(r.serial.number, 2);
         }},
    };
    // Each case writes its own file in its own folder and starts a fresh Program, so no case sees
    // another's values.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir d;
        writeFile(d.filePath("parametres.ini"), paramsFile(c.values));
        Program r(d.path());
        r.p.start();
        c.check(r);
    }
}

TEST_F(SettingsTest, SerialPortAtStartUpFollowsTheKeyingMode) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, QString>> values;
        bool searched;
        int port;
    };
    // A search shows in the log as "open 1"; when no search runs, the port must never be opened.
    // chosenPort 0 means no port. "VOX OFF" and "Com" both read as serial keying, and a search
    // with nothing saved ends on port 1, listing the three ports present.
    const std::vector<Case> cases{
        {"serial keying with a saved port", {{34, "COM"}, {44, "2"}}, false, 2},
        {"serial keying with none saved: the search runs", {{34, "COM"}}, true, 1},
        {"older files' serial keying with a saved port", {{34, "VOX OFF"}, {44, "2"}}, false, 2},
        {"VOX: nothing touched", {{34, "VOX ON"}, {44, "2"}}, false, 0},
        // Serial keying is the window's default, and choosing it again writes
        // nothing: a fresh install's file has a port and no mode.
        {"no keying mode with a saved port: that port", {{44, "2"}}, false, 2},
        {"a keying mode the file does not know with a saved port: that port",
         {{34, "Com"}, {44, "2"}},
         false,
         2},
        {"no keying mode and no port: nothing touched", {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir d;
        writeFile(d.filePath("parametres.ini"), paramsFile(c.values));
        Program r(d.path());
        r.p.start();
        EXPECT_EQ(r.serial.log.contains("open 1"), c.searched);
        if (c.searched) {
            EXPECT_EQ(r.f.get<RadioLinkState>().portList.items, QStringList({"1", "2", "3"}));
        } else {
            EXPECT_FALSE(r.serial.opened);
        }
        EXPECT_EQ(PresenterProbe::get<RadioLink>(r.p).chosenPort(), c.port);
    }
}

// The operator of a fresh install finds and chooses a port: after a restart
// the transmitter is keyed on it.
TEST_F(SettingsTest, APortChosenOnAFreshInstallIsKeyedAfterARestart) {
    {
        Program r(dir.path());
        r.p.start();
        // The refresh searches the ports. Choosing 3 then makes it the saved port, and the mode is
        // written as COM.
        r.p.execute(cmd::RefreshPorts{});
        r.p.execute(cmd::ChoosePort{"3"});
        r.p.Form_Unload();
    }
    // Saved lines end in CRLF.
    const QByteArray written = readAll(path());
    EXPECT_TRUE(written.contains("Param34=COM\r\n")) << written.toStdString();
    EXPECT_TRUE(written.contains("Param44=3\r\n"));

    Program r(dir.path());
    r.p.start();
    EXPECT_EQ(PresenterProbe::get<RadioLink>(r.p).chosenPort(), 3);
    // The test button keys on port 3. The default PTT line is the first entry, "RTS", so RTS goes
    // high.
    r.p.execute(cmd::PressTest{});
    EXPECT_TRUE(r.serial.log.contains("open 3")) << r.serial.log.join(", ").toStdString();
    EXPECT_TRUE(r.serial.rts);
    EXPECT_TRUE(r.f.get<RadioLinkState>().keyed);
}

// Param34 is written from the keying chosen, whatever the file held, in the
// texts the Windows version reads.
TEST_F(SettingsTest, KeyingModeIsWrittenAtEverySave) {
    // Param34 is written as "COM" or "VOX ON". "VOX OFF", the lower-case "vox on" and no value at
    // all come back as COM, while "VOX ON" stays. The two commands switch it either way.
    struct Case {
        const char* what;
        std::vector<std::pair<int, QString>> values;
        bool chooseVox;
        bool chooseSerial;
        const char* written;
    };
    const std::vector<Case> cases{
        {"no file, nothing chosen", {}, false, false, "Param34=COM\r\n"},
        {"older files' serial keying", {{34, "VOX OFF"}}, false, false, "Param34=COM\r\n"},
        {"an unknown mode reads as serial keying",
         {{34, "vox on"}},
         false,
         false,
         "Param34=COM\r\n"},
        {"VOX kept", {{34, "VOX ON"}}, false, false, "Param34=VOX ON\r\n"},
        {"VOX chosen", {}, true, false, "Param34=VOX ON\r\n"},
        {"serial keying chosen again after VOX", {{34, "VOX ON"}}, false, true, "Param34=COM\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir d;
        if (!c.values.empty())
            writeFile(d.filePath("parametres.ini"), paramsFile(c.values));
        Program r(d.path());
        r.p.start();
        if (c.chooseVox)
            r.p.execute(cmd::KeyByVox{});
        if (c.chooseSerial)
            r.p.execute(cmd::KeyBySerialPort{});
        // SaveSettings writes at once, without unloading.
        r.p.execute(cmd::SaveSettings{});
        const QByteArray written = readAll(d.filePath("parametres.ini"));
        EXPECT_TRUE(written.contains(c.written)) << written.toStdString();
    }
}

namespace {

// Two device paths under /dev/serial/by-id, each naming one adapter. kAbsentA is the full message
// said when the first is missing at start-up.
const QString kAdapterA = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9XK2L-if00-port0";
const QString kAdapterB = "/dev/serial/by-id/usb-Prolific_PL2303-if00-port0";
const QString kAbsentA =
    "Adaptateur série absent : " + kAdapterA +
    ". L'émetteur ne sera commandé sur aucun autre port : rebranchez l'adaptateur ou "
    "choisissez un port.";

// Returns the text after "key=" on the first line that starts with it, or "(absent)" when no line
// does. Lines are split on CRLF only, as the program writes them.
QString writtenValue(const QString& path, const QString& key) {
    for (const QString& line : QString::fromUtf8(readAll(path)).split("\r\n")) {
        if (line.startsWith(key + "="))
            return line.mid(key.size() + 1);
    }
    return "(absent)";
}

} // namespace

// Port numbers follow the devices present; the device chosen is remembered and
// found again at start-up, and never silently replaced by another.
TEST_F(SettingsTest, TheRememberedSerialDeviceWinsAtStartUp) {
    // remembered is PortSerie in [Station], and is null for a file without that section. devices
    // maps the port numbers present to device paths. The last two fields are the Param44 and
    // PortSerie values written at unload.
    struct Case {
        const char* what;
        std::vector<std::pair<int, QString>> values;
        QString remembered;
        // The devices present now, by number.
        std::map<int, QString> devices;
        int port;
        QStringList shown;
        QStringList said;
        QString port44Written;
        QString rememberedWritten;
    };
    // Trace of "moved": Param44 saves 3, but the remembered adapter is now at 1, so port 1 is
    // chosen, shown and written back, with a message naming both numbers. With the adapter absent,
    // no port is chosen and both saved values are written unchanged. A file with no PortSerie
    // keeps port 3 and from then on remembers the device found there.
    const std::vector<Case> cases{
        {"at its saved number",
         {{34, "COM"}, {44, "3"}},
         kAdapterA,
         {{3, kAdapterA}},
         3,
         {"3"},
         {},
         "3",
         kAdapterA},
        {"moved: its number now is chosen, shown and saved",
         {{34, "COM"}, {44, "3"}},
         kAdapterA,
         {{1, kAdapterA}, {3, kAdapterB}},
         1,
         {"1"},
         {"Adaptateur série " + kAdapterA + " : port 1 (port 3 enregistré)."},
         "1",
         kAdapterA},
        {"absent, another adapter at its number: nothing chosen, said, both kept",
         {{34, "COM"}, {44, "3"}},
         kAdapterA,
         {{3, kAdapterB}},
         0,
         {},
         {kAbsentA},
         "3",
         kAdapterA},
        {"absent with no port saved: no search either",
         {{34, "COM"}},
         kAdapterA,
         {},
         0,
         {},
         {kAbsentA},
         "",
         kAdapterA},
        {"remembered with no port saved: found without a search",
         {{34, "COM"}},
         kAdapterA,
         {{2, kAdapterA}},
         2,
         {"2"},
         {"Adaptateur série " + kAdapterA + " : port 2."},
         "2",
         kAdapterA},
        {"a file from before: the saved number, its device remembered from now on",
         {{34, "COM"}, {44, "3"}},
         {},
         {{3, kAdapterB}},
         3,
         {"3"},
         {},
         "3",
         kAdapterB},
        {"VOX: nothing touched, nothing said",
         {{34, "VOX ON"}, {44, "3"}},
         kAdapterA,
         {},
         0,
         {},
         {},
         "3",
         kAdapterA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir d;
        const QString file = d.filePath("parametres.ini");
        // A null remembered writes no [Station] section at all.
        writeFile(file,
                  paramsFile(c.values, c.remembered.isNull()
                                           ? QString()
                                           : "[Station]\r\nPortSerie=" + c.remembered + "\r\n"));
        Program r(d.path());
        // The devices present are set before start, which looks them up.
        r.serial.identities = c.devices;
        QStringList said;
        // Only Info and Error events are kept, in publication order.
        r.p.events().subscribe([&said](const Event& e) {
            if (e.kind == EventKind::Info || e.kind == EventKind::Error)
                said << e.text;
        });
        r.p.start();
        EXPECT_EQ(PresenterProbe::get<RadioLink>(r.p).chosenPort(), c.port);
        EXPECT_EQ(r.f.get<RadioLinkState>().portList.items, c.shown);
        EXPECT_EQ(r.f.get<RadioLinkState>().portList.text, c.shown.value(0));
        EXPECT_EQ(said.join("\n").toStdString(), c.said.join("\n").toStdString());
        // When the adapter is absent, the notice shows only the part of its path after the last
        // '/', and the list's tool tip shows the full path.
        const bool absent = c.said.contains(kAbsentA);
        EXPECT_EQ(r.f.get<RadioLinkState>().portNotice.toStdString(),
                  absent ? "Adaptateur série absent : "
                           "usb-FTDI_FT232R_USB_UART_A9XK2L-if00-port0"
                         : "");
        if (absent) {
            EXPECT_EQ(r.f.get<RadioLinkState>().portList.toolTip, kAdapterA);
        }
        // Start-up never runs a port search in any case.
        EXPECT_FALSE(r.serial.log.contains("open 1")) << "no search";

        // The test button keys the device chosen, or nothing.
        r.serial.log.clear();
        // PressTest keys only when a port was chosen, and no other present port number may be
        // opened.
        r.p.execute(cmd::PressTest{});
        EXPECT_EQ(r.f.get<RadioLinkState>().keyed, c.port != 0);
        for (int n = 1; n <= 3; ++n) {
            if (n != c.port) {
                EXPECT_FALSE(r.serial.log.contains(QString("open %1").arg(n))) << n;
            }
        }
        r.p.execute(cmd::ReleaseTest{});

        r.p.Form_Unload();
        // writtenValue gives "" for a line that is present with no value, so "" differs from
        // "(absent)".
        EXPECT_EQ(writtenValue(file, "Param44").toStdString(), c.port44Written.toStdString());
        EXPECT_EQ(writtenValue(file, "PortSerie").toStdString(), c.rememberedWritten.toStdString());
    }
}

// The adapter absent at start-up is taken up at the first keying after it is
// plugged in again, without a restart.
TEST_F(SettingsTest, AnAbsentAdapterIsTakenUpWhenItComesBack) {
    // The remembered adapter is absent and another one sits at its saved number 3, so start-up
    // chooses nothing and says so.
    writeFile(path(),
              paramsFile({{34, "COM"}, {44, "3"}}, "[Station]\r\nPortSerie=" + kAdapterA + "\r\n"));
    Program r(dir.path());
    r.serial.identities = {{3, kAdapterB}};
    QStringList said;
    r.p.events().subscribe([&said](const Event& e) {
        if (e.kind == EventKind::Info || e.kind == EventKind::Error)
            said << e.text;
    });
    r.p.start();
    ASSERT_EQ(said, QStringList{kAbsentA});
    r.p.execute(cmd::PressTest{});
    r.p.execute(cmd::ReleaseTest{});
    // Keying while the adapter is absent leaves the other adapter's port 3 untouched.
    EXPECT_FALSE(r.serial.log.contains("open 3"));
    said.clear();

    // The adapter now appears at 2. The next keying finds it there, opens port 2 first, says it
    // was found, shows only "2" and clears the notice.
    r.serial.identities = {{2, kAdapterA}, {3, kAdapterB}};
    r.serial.log.clear();
    r.p.execute(cmd::PressTest{});
    EXPECT_TRUE(r.f.get<RadioLinkState>().keyed);
    EXPECT_EQ(r.serial.log.value(0), "open 2");
    EXPECT_EQ(said, QStringList{"Adaptateur série retrouvé : " + kAdapterA + ", port 2."});
    EXPECT_EQ(r.f.get<RadioLinkState>().portList.items, QStringList{"2"});
    EXPECT_EQ(r.f.get<RadioLinkState>().portList.text, "2");
    EXPECT_TRUE(r.f.get<RadioLinkState>().portNotice.isEmpty());
    r.p.execute(cmd::ReleaseTest{});
    r.p.Form_Unload();
    // Unloading saves the new number together with the remembered device.
    EXPECT_EQ(writtenValue(path(), "Param44"), "2");
    EXPECT_EQ(writtenValue(path(), "PortSerie"), kAdapterA);
}

// The file's accented letters are single bytes, not UTF-8 sequences, and must read as the accented
// text expected. The restart checks that the value written back reads the same.
TEST_F(SettingsTest, AccentsOfAWindowsFileAreRead) {
    writeFile(path(), "[Params]\r\nParam27=Priorit\xe9 \xe0 la balise\r\n"
                      "[Informations OM]\r\nParamOM0=J\xe9r\xf4me\r\nParamOM2=Rom\xe9o\r\n");
    Program r(dir.path());
    r.p.start();
    EXPECT_EQ(r.f.get<SpeechState>().text, "Priorité à la balise");
    EXPECT_EQ(r.p.params().getOM(0), "Jérôme");
    EXPECT_EQ(r.p.params().getOM(2), "Roméo");
    r.p.Form_Unload();
    Program again(dir.path());
    again.p.start();
    EXPECT_EQ(again.p.params().getOM(2), "Roméo");
}

TEST_F(SettingsTest, ACorruptFileIsKeptAsideAndTheProgramStartsOnDefaults) {
    // The length is given because the bytes hold NULs, which would end a C string early.
    QByteArray junk("\x7f"
                    "ELF\x02\x01\x01\0\0\0garbage",
                    18);
    writeFile(path(), junk);
    Program r(dir.path());
    r.p.start();
    // One dialog says the file is unreadable ("illisible") and names where it went,
    // parametres.ini.bad, which holds the bytes unchanged.
    ASSERT_EQ(r.dialogs.messages.size(), 1u);
    EXPECT_TRUE(r.dialogs.messages[0].text.contains("illisible"));
    EXPECT_TRUE(r.dialogs.messages[0].text.contains("parametres.ini.bad"));
    EXPECT_EQ(readAll(path() + ".bad"), junk);
    EXPECT_EQ(r.f.get<OptionsState>().priorityIndex, 2);
    r.p.Form_Unload();
    // The save after a corrupt start writes a complete file in its place.
    EXPECT_EQ(keysInOrder(readAll(path())), everyKeyInOrder());
    EXPECT_EQ(readAll(path() + ".bad"), junk) << "the kept file is never overwritten";
}

// A line without '=' does not make the file corrupt: there is no dialog and no .bad file, every
// other value is read, and Param42 keeps its default "32".
TEST_F(SettingsTest, AHandEditedLineWithoutEqualsSignLosesNoSetting) {
    // The port count edited by hand, its "=" forgotten.
    writeFile(path(), paramsFile({{0, "/audio/b.wav"},
                                  {16, "1"},
                                  {27, "Bonjour"},
                                  {34, "COM"},
                                  {44, "2"},
                                  {48, "08"},
                                  {51, "09"}},
                                 "Param42 16\r\n"
                                 "[Informations OM]\r\nParamOM0=Jean\r\nParamOM1=F4ABC\r\n"));
    {
        Program r(dir.path());
        r.p.start();
        EXPECT_TRUE(r.dialogs.messages.empty());
        EXPECT_FALSE(QFile::exists(path() + ".bad"));
        EXPECT_EQ(r.f.get<FileMessageState>().recentFiles.items, QStringList({"/audio/b.wav"}));
        EXPECT_EQ(r.f.get<SpeechState>().text, "Bonjour");
        // Param16 "1" enables the first time window, and Param48 and Param51 land in fields 0 and
        // 3.
        EXPECT_EQ(r.f.get<TimeWindowsState>().enabled, (std::array<bool, 3>{true, false, false}));
        EXPECT_EQ(r.f.get<TimeWindowsState>().fields[0], "08");
        EXPECT_EQ(r.f.get<TimeWindowsState>().fields[3], "09");
        EXPECT_EQ(r.p.params().getOM(0), "Jean");
        EXPECT_EQ(r.p.params().getOM(1), "F4ABC");
        EXPECT_EQ(PresenterProbe::get<RadioLink>(r.p).chosenPort(), 2);
        EXPECT_EQ(r.p.params().get(42), "32"); // the line itself is not read
        r.p.Form_Unload();
    }
    // The line is still there for the operator to mend, where it was, as a
    // comment that both programs pass over.
    const QByteArray written = readAll(path());
    EXPECT_TRUE(written.contains("Param27=Bonjour\r\n")) << written.toStdString();
    // The line is written back where it stood, before [Informations OM], prefixed with ';'.
    EXPECT_TRUE(written.contains("\r\n;Param42 16\r\n[Informations OM]\r\n"))
        << written.toStdString();
    // The second start also reads the file without complaint.
    Program again(dir.path());
    again.p.start();
    EXPECT_TRUE(again.dialogs.messages.empty());
    EXPECT_EQ(again.f.get<SpeechState>().text, "Bonjour");
}

// Autosave writes on the 601st tick after start or after the last save: 600 ticks leave no file,
// and the next one writes it.
TEST_F(SettingsTest, AutosaveComesEvery601TicksCountedFromTheLastSave) {
    Program r(dir.path());
    r.p.start();
    for (int i = 0; i < 600; ++i)
        r.p.tick(ShellTick::Autosave);
    EXPECT_FALSE(QFile::exists(path()));
    r.p.tick(ShellTick::Autosave);
    EXPECT_TRUE(QFile::exists(path()));
    QFile::remove(path());
    // A save by hand at tick 300 restarts the count, so 600 further ticks still write nothing and
    // the 601st does.
    for (int i = 0; i < 300; ++i)
        r.p.tick(ShellTick::Autosave);
    r.p.execute(cmd::SaveSettings{}); // a save by hand restarts the count
    QFile::remove(path());
    for (int i = 0; i < 600; ++i)
        r.p.tick(ShellTick::Autosave);
    EXPECT_FALSE(QFile::exists(path()));
    r.p.tick(ShellTick::Autosave);
    EXPECT_TRUE(QFile::exists(path()));
}

// The lock keeps the transmitter keyed until unload. Unload must release every line, close the
// port last and call beforeUnload before writing the file. It must also stop the timers, leave the
// closing caption at 100% and drop the lock. A second Form_Unload does nothing: no serial activity
// and no second hook call.
TEST_F(SettingsTest, ShutDownReleasesTheTransmitterWritesAndClosesOnce) {
    writeFile(path(), paramsFile({{34, "COM"}, {44, "1"}}));
    Program r(dir.path());
    r.p.start();
    r.p.execute(cmd::TogglePttLock{}); // held keyed by the lock
    ASSERT_TRUE(r.serial.rts);
    const QByteArray before = readAll(path());
    std::vector<QString> order;
    // beforeUnload records "asked" while the file still holds its start-up bytes, or "late" if the
    // file has already been rewritten.
    r.p.beforeUnload = [&] { order.push_back(readAll(path()) == before ? "asked" : "late"); };
    r.p.Form_Unload();
    EXPECT_FALSE(r.serial.rts || r.serial.dtr || r.serial.opened);
    EXPECT_EQ(r.serial.log.last(), "close");
    EXPECT_EQ(order, std::vector<QString>{"asked"});
    EXPECT_EQ(r.f.get<ShellState>().loadingCaption, "Fermeture...");
    EXPECT_EQ(r.f.get<ShellState>().loadingProgress.value, 100.0f);
    EXPECT_TRUE(r.f.get<ShellState>().loadingVisible);
    EXPECT_FALSE(r.f.get<TimeWindowsState>().clockTimer.enabled ||
                 r.f.get<OptionsState>().autosaveTimer.enabled);
    EXPECT_FALSE(r.f.get<RadioLinkState>().pttLocked);
    const QByteArray written = readAll(path());
    EXPECT_TRUE(written.contains("Param44=1"));
    const int logSize = static_cast<int>(r.serial.log.size());
    r.p.Form_Unload();
    EXPECT_EQ(r.serial.log.size(), logSize);
    EXPECT_EQ(order.size(), 1u);
}

// Params with no feature behind them yet go through a start and an unload unchanged, and read the
// same in a second run.
TEST_F(SettingsTest, KeysOfFeaturesStillToComeSurviveASaveAsRead) {
    const std::vector<std::pair<int, QString>> kept{
        {19, "réservé"}, {23, "2"},   {24, "-1"}, {29, "1"},         {31, "Lyon"},
        {32, "x"},       {36, "-30"}, {37, "50"}, {39, "enreg.wav"}, {43, "Racc ON"}};
    writeFile(path(), paramsFile(kept));
    Program first(dir.path());
    first.p.start();
    first.p.Form_Unload();
    Program again(dir.path());
    again.p.start();
    for (const auto& [i, v] : kept)
        EXPECT_EQ(again.p.params().get(i), v) << "Param" << i;
}

namespace {

// Validator for the "Niveau" key: it accepts whatever SettingsApplying::integer accepts.
bool isInteger(const QString& text) {
    return SettingsApplying::integer(text).has_value();
}

// Two [Station] keys, as a feature would declare them: a number with a
// default, and a device name kept as any text.
void declareStationKeys(Program& r) {
    PresenterProbe::settings(r.p)
        .registry()
        .owner("test")
        .key(SettingKey::station("Niveau"), "7", isInteger)
        .key(SettingKey::station("CarteTest"), "Par défaut");
}

} // namespace

// Section and key names match in any case. A value failing its check gives the default, while an
// empty value for a key without a check stays empty. The corrupt file holds a NUL and a control
// byte after a valid Niveau=3, yet gives the defaults, so nothing in it is used.
TEST_F(SettingsTest, StationKeysReadTheirValueOrTheirDefault) {
    struct Case {
        const char* what;
        QByteArray file;
        QString niveau;
        QString entree;
    };
    // The corrupt case's length of 23 keeps the trailing NUL and \x01 in the array.
    const std::vector<Case> cases{
        {"no file", {}, "7", "Par défaut"},
        {"no [Station] section: a Windows file", paramsFile({{8, "DTR"}}), "7", "Par défaut"},
        {"both found, names in another case", "[station]\r\nniveau=12\r\nCARTETEST=Carte USB\r\n",
         "12", "Carte USB"},
        {"a number that is none: its default; an emptied name stays empty",
         "[Station]\r\nNiveau=douze\r\nCarteTest=\r\n", "7", ""},
        {"a corrupt file: defaults", QByteArray("[Station]\r\nNiveau=3\r\n\0\x01", 23), "7",
         "Par défaut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir d;
        // A null file means no file is written at all.
        if (!c.file.isNull())
            writeFile(d.filePath("parametres.ini"), c.file);
        Program r(d.path());
        declareStationKeys(r);
        r.p.start();
        EXPECT_EQ(PresenterProbe::params(r.p).station.value("Niveau").toStdString(),
                  c.niveau.toStdString());
        EXPECT_EQ(PresenterProbe::params(r.p).station.value("CarteTest").toStdString(),
                  c.entree.toStdString());
    }
}

// Station keys come after every built-in key, in the order declared. The untouched "CarteTest" is
// written with its default, and the changed "Niveau" is read back after a restart.
TEST_F(SettingsTest, StationKeysAreWrittenAfterTheWindowsSectionsAndSurviveARestart) {
    {
        Program r(dir.path());
        declareStationKeys(r);
        r.p.start();
        PresenterProbe::params(r.p).station["Niveau"] = "12";
        r.p.Form_Unload();
    }
    QStringList expected = everyKeyInOrder();
    expected << "Niveau"
             << "CarteTest";
    EXPECT_EQ(keysInOrder(readAll(path())), expected);

    Program r(dir.path());
    declareStationKeys(r);
    r.p.start();
    EXPECT_EQ(PresenterProbe::params(r.p).station.value("Niveau"), "12");
    EXPECT_EQ(PresenterProbe::params(r.p).station.value("CarteTest"), "Par défaut");
}

// An existing [Station] section keeps its place at the top and its keys their order and spelling:
// "niveau" stays lower case and takes the new value 5. Built-in keys not yet in it are appended
// after them. Comments, unknown keys and unknown sections are written back.
TEST_F(SettingsTest, UnknownStationKeysAndSectionsSurviveASave) {
    writeFile(path(), "[Station]\r\nVersionFuture=3\r\nniveau=4\r\n; une note\r\n"
                      "Autre=garde\r\n[Params]\r\nParam8=DTR\r\n[Touches Raccourcis]\r\n"
                      "CbRacc0=65\r\n[Inconnue]\r\nX=1\r\n");
    Program r(dir.path());
    declareStationKeys(r);
    r.p.start();
    PresenterProbe::params(r.p).station["Niveau"] = "5";
    r.p.Form_Unload();
    const QByteArray written = readAll(path());
    for (const char* line : {"VersionFuture=3", "niveau=5", "; une note", "Autre=garde",
                             "CbRacc0=65", "[Inconnue]", "X=1", "Param8=DTR"})
        EXPECT_TRUE(written.contains(line)) << line << "\n" << written.toStdString();
    const QStringList keys = keysInOrder(written);
    EXPECT_EQ(keys.mid(0, 6), (QStringList{"[Station]", "VersionFuture", "niveau", "Autre",
                                           "PortSerie", "DelaiPTT"}))
        << "the section keeps its place and its keys their order and spelling";
    EXPECT_TRUE(keys.contains("CarteTest"));
    // Exactly one spelling of the key remains.
    EXPECT_EQ(keys.count("niveau") + keys.count("Niveau"), 1);
}

// A writable application directory reports a save at unload. The directory "gone/away" was never
// made, so it cannot receive the file, and savedAtUnload is false.
TEST_F(SettingsTest, AFailedWriteAtShutDownIsKnown) {
    Program ok(dir.path());
    ok.p.start();
    ok.p.Form_Unload();
    EXPECT_TRUE(ok.p.savedAtUnload());
    Program lost(dir.filePath("gone/away"));
    lost.p.start();
    lost.p.Form_Unload();
    EXPECT_FALSE(lost.p.savedAtUnload());
}
