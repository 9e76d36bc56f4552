/*
 * Tests how RadioLink and MainPresenter key the transmitter over a serial line, on fake serial,
 * player, dialog and sleeper services whose record of port operations the tests check. The fixture
 * builds the presenter on the fakes and gets a view of its states and a reference to its
 * RadioLink. take() empties the serial log after each step, so every check sees only the
 * operations that step caused. The tests cover the order of line changes when keying, the padlock,
 * port and line changes that wait for the next keying, and changes refused while a cycle runs.
 * They also cover port text parsing, the remembered device, the port search with its limits and
 * retries, carrier detect, and recovery when a cable is pulled or a port is held.
 */
#include "app/mainpresenter.h"
#include "support/fakeservices.h"
#include "support/presenterprobe.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace ondrix;
using namespace ondrix::test;

namespace {

// dir is declared before p, so the temporary app directory is created before the presenter and
// outlives it. radio is a reference into p and stays valid as long as p. The constructor makes
// ports 1 to 3 present but chooses none; each test chooses its own port.
class RadioLinkTest : public ::testing::Test, protected FakeServices {
protected:
    QTemporaryDir dir;
    MainPresenter p{services()};
    PresenterProbe::States f = PresenterProbe::states(p);
    RadioLink& radio = PresenterProbe::get<RadioLink>(p);

    RadioLinkTest() {
        serial.present = {1, 2, 3};
        p.setAppDir(dir.path());
    }

    void choosePort(const QString& text) { p.execute(cmd::ChoosePort{text}); }
    void chooseLine(const QString& line) {
        // The line is chosen by its index in the list the state offers. A name missing from the
        // list passes -1.
        p.execute(cmd::ChoosePttLine{
            static_cast<int>(f.get<RadioLinkState>().pttLine.items.indexOf(line))});
    }
    void chooseFile() {
        player.files["/a.wav"] = 2.0;
        dialogs.openResults << "/a.wav";
        p.execute(cmd::OpenMessageFile{});
    }
    // Returns the serial operations since the last call and empties the log, so the next check
    // starts fresh.
    QStringList take() {
        QStringList l = serial.log;
        serial.log.clear();
        return l;
    }
};

} // namespace

TEST_F(RadioLinkTest, KeyingOrderOfTheLines) {
    struct Case {
        const char* line;
        QStringList keyed;
    };
    const Case cases[] = {{"RTS", {"open 1", "DTR 0", "RTS 1"}},
                          {"DTR", {"open 1", "DTR 1", "RTS 0"}}};
    for (const Case& c : cases) {
        // Each case closes the port and clears the log, so the keying below has to open port 1
        // again.
        serial.close();
        serial.log.clear();
        choosePort("1");
        chooseLine(c.line);
        EXPECT_EQ(radio.ActiverPTT(), KeyResult::Ok);
        // Keying opens the port, then sets the unused line low and raises the chosen one: RTS
        // gives "DTR 0" then "RTS 1", and DTR gives "DTR 1" then "RTS 0". Release lowers both, DTR
        // first.
        EXPECT_EQ(take(), c.keyed) << c.line;
        EXPECT_TRUE(f.get<RadioLinkState>().keyed);
        EXPECT_TRUE(f.get<RadioLinkState>().keyed);
        EXPECT_EQ(radio.DesactiverPTT(), KeyResult::Ok);
        EXPECT_EQ(take(), QStringList({"DTR 0", "RTS 0"})) << c.line;
        EXPECT_FALSE(f.get<RadioLinkState>().keyed);
        EXPECT_FALSE(f.get<RadioLinkState>().keyed);
        EXPECT_TRUE(serial.isOpen()); // the port stays open between keyings
    }
}

TEST_F(RadioLinkTest, LockHoldsTheTransmitterUntilOpened) {
    choosePort("1");
    p.execute(cmd::TogglePttLock{});
    EXPECT_TRUE(f.get<RadioLinkState>().pttLocked);
    // The tooltip names what the next click does. While locked, it offers to unlock.
    EXPECT_EQ(pttLockToolTip(f.get<RadioLinkState>()), "Déverrouillé le PTT");
    EXPECT_TRUE(serial.rts);
    take();
    // The end of a sending and the test button's release leave it keyed.
    radio.releaseAtEnd();
    p.execute(cmd::PressTest{});
    p.execute(cmd::ReleaseTest{});
    EXPECT_TRUE(serial.rts);
    EXPECT_TRUE(f.get<RadioLinkState>().keyed);
    take();
    // Only the padlock's second toggle lowers both lines and clears keyed.
    p.execute(cmd::TogglePttLock{});
    EXPECT_FALSE(f.get<RadioLinkState>().pttLocked);
    EXPECT_EQ(pttLockToolTip(f.get<RadioLinkState>()), "Verrouillé le PTT");
    EXPECT_EQ(take(), QStringList({"DTR 0", "RTS 0"}));
    EXPECT_FALSE(f.get<RadioLinkState>().keyed);
}

TEST_F(RadioLinkTest, LineAndPortChangesTakeEffectAtTheNextKeying) {
    choosePort("1");
    ASSERT_EQ(radio.ActiverPTT(), KeyResult::Ok);
    take();
    chooseLine("DTR");
    choosePort("3");
    EXPECT_TRUE(take().isEmpty()); // nothing moves while keyed
    EXPECT_TRUE(serial.rts);
    // Both choices are stored at once, even though the port is not touched.
    EXPECT_EQ(p.params().get(Params::kPTTLine), "DTR");
    EXPECT_EQ(p.params().get(Params::kPort), "3");
    ASSERT_EQ(radio.DesactiverPTT(), KeyResult::Ok);
    take();
    ASSERT_EQ(radio.ActiverPTT(), KeyResult::Ok);
    // At the next keying the old port is closed, the new one is opened and the new DTR line is
    // raised.
    EXPECT_EQ(take(), QStringList({"close", "open 3", "DTR 1", "RTS 0"}));
}

// The interlock lives in the logic: a shortcut or the window-less front end
// asking for another keying under a running cycle is refused like the greyed
// options of the window.
TEST_F(RadioLinkTest, KeyingCannotChangeWhileACycleRuns) {
    // Port 3 exists, so a port change would go through if it were not refused.
    serial.present = {1, 3};
    choosePort("1");
    chooseFile();
    QStringList said;
    p.events().subscribe([&said](const Event& e) { said << e.text; });
    p.execute(cmd::ToggleCycle{});
    ASSERT_TRUE(f.get<CycleState>().running);
    take();
    // Every ask must leave serial keying on RTS and port 1, touch no port, and publish exactly one
    // event that begins with "Changement refusé".
    const struct {
        const char* what;
        std::function<void()> ask;
    } asks[] = {
        {"VOX", [this] { p.execute(cmd::KeyByVox{}); }},
        {"line", [this] { chooseLine("DTR"); }},
        {"port", [this] { choosePort("3"); }},
        {"search", [this] { p.execute(cmd::RefreshPorts{}); }},
    };
    for (const auto& a : asks) {
        SCOPED_TRACE(a.what);
        said.clear();
        a.ask();
        EXPECT_TRUE(f.get<RadioLinkState>().serialKeying());
        EXPECT_EQ(f.get<RadioLinkState>().pttLine.text, "RTS");
        EXPECT_EQ(radio.chosenPort(), 1);
        EXPECT_TRUE(take().isEmpty()) << "the port was touched";
        EXPECT_EQ(said.size(), 1);
        EXPECT_TRUE(said.value(0).startsWith("Changement refusé")) << said.value(0).toStdString();
    }
    // Stopped, the same changes go through.
    p.execute(cmd::ToggleCycle{});
    // With the cycle stopped, VOX is accepted.
    p.execute(cmd::KeyByVox{});
    EXPECT_TRUE(f.get<RadioLinkState>().voxKeying());
}

TEST_F(RadioLinkTest, PortListTexts) {
    // Numbers are read with or without a COM prefix. The texts with no usable number ("", "abc",
    // "COMx", "0") all give 3, which is also the port chosen before each of them.
    const std::pair<const char*, int> cases[] = {{"3", 3},   {"COM12", 12}, {"COM3", 3}, {"", 3},
                                                 {"abc", 3}, {"COMx", 3},   {"0", 3},    {"2", 2}};
    choosePort("3");
    for (auto [text, port] : cases) {
        choosePort(text);
        EXPECT_EQ(radio.chosenPort(), port) << text;
        EXPECT_EQ(serial.number, port) << text;
        // The text is stored exactly as typed, even when no port number was taken from it.
        EXPECT_EQ(p.params().get(Params::kPort), text);
    }
    // The tooltip shows the device path of the last port chosen, 2.
    EXPECT_EQ(f.get<RadioLinkState>().portList.toolTip, "/dev/fake2");
}

// The device behind the port chosen is remembered in [Station] PortSerie,
// whoever chooses: the operator, a search, the start-up. A choice that
// names no device leaves the one remembered.
TEST_F(RadioLinkTest, ChoosingAPortRemembersItsDevice) {
    const QString adapter = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9XK2L-if00-port0";
    serial.identities = {{3, adapter}};
    // "3" has a known identity and is remembered as the adapter. "", "abc" and "40" name no
    // device, so the adapter stays. "2" replaces it with the fake's path for port 2.
    const std::pair<const char*, QString> cases[] = {
        {"3", adapter}, {"", adapter}, {"abc", adapter}, {"40", adapter}, {"2", "/dev/fake2"},
    };
    for (const auto& [text, remembered] : cases) {
        choosePort(text);
        EXPECT_EQ(PresenterProbe::params(p).station.value("PortSerie"), remembered) << text;
    }
    serial.present = {3};
    // A search that finds only port 3 picks it and remembers the adapter again. A search that
    // finds nothing leaves the adapter in place.
    p.execute(cmd::RefreshPorts{});
    EXPECT_EQ(PresenterProbe::params(p).station.value("PortSerie"), adapter) << "the search's pick";
    serial.present = {};
    p.execute(cmd::RefreshPorts{});
    EXPECT_EQ(PresenterProbe::params(p).station.value("PortSerie"), adapter)
        << "a search finding nothing";
}

// The recovery after a pulled cable searches again and takes the first port
// found, as the operator is told; the adapter the operator chose stays the one
// remembered for the next start.
TEST_F(RadioLinkTest, ThePortSearchAfterAPulledCableKeepsTheRememberedDevice) {
    const QString adapter = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9XK2L-if00-port0";
    serial.identities = {{3, adapter}};
    choosePort("3");
    p.execute(cmd::ChooseSpeechMode{});
    PresenterProbe::states(p).get<SpeechState>().text = "Bonjour";
    p.execute(cmd::ToggleCycle{});
    ASSERT_TRUE(radio.keyForStart());
    // The cable is pulled: the port is marked removed, only port 1 remains and no identities are
    // left. The recovery that releaseAtEnd triggers can only choose port 1.
    serial.removed = true;
    serial.present = {1};
    serial.identities = {};
    radio.releaseAtEnd();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(radio.chosenPort(), 1);
    EXPECT_EQ(p.params().get(Params::kPort), "1");
    // Port 1 is now chosen and stored, yet PortSerie still names the adapter chosen earlier.
    EXPECT_EQ(PresenterProbe::params(p).station.value("PortSerie"), adapter);
}

TEST_F(RadioLinkTest, TestButtonKeysWhileHeldAndStopsTheFileCycle) {
    chooseFile();
    choosePort("1");
    p.execute(cmd::ToggleCycle{});
    ASSERT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Stop);
    // Pressing test stops the running file cycle (Play picture, countdown off) and keys the line.
    // Releasing it lowers both RTS and DTR.
    p.execute(cmd::PressTest{});
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Play);
    EXPECT_FALSE(f.get<CycleState>().fileCountdown.enabled);
    EXPECT_TRUE(f.get<RadioLinkState>().testHeld);
    EXPECT_EQ(f.get<RadioLinkState>().testToolTip, "ON");
    EXPECT_TRUE(serial.rts);
    p.execute(cmd::ReleaseTest{});
    EXPECT_FALSE(f.get<RadioLinkState>().testHeld);
    EXPECT_EQ(f.get<RadioLinkState>().testToolTip, "OFF");
    EXPECT_FALSE(serial.rts || serial.dtr);
}

TEST_F(RadioLinkTest, KeyingWithNoUsablePortLeavesTheIndicatorGreen) {
    choosePort("9"); // no device
    EXPECT_EQ(radio.ActiverPTT(), KeyResult::Unavailable);
    EXPECT_FALSE(f.get<RadioLinkState>().keyed);
    p.execute(cmd::TogglePttLock{}); // errors ignored, nothing crashes
    EXPECT_FALSE(f.get<RadioLinkState>().keyed);
}

TEST_F(RadioLinkTest, PortSearch) {
    serial.present = {1, 3};
    serial.held = {};
    // With no limit stored, the search tries 32 ports with a 150 ms wait after each, and stores
    // "32" as the limit. It lists the ports that answered, chooses the first, and leaves the port
    // closed with the search panel hidden.
    p.execute(cmd::RefreshPorts{});
    EXPECT_EQ(p.params().get(Params::kPortsToScan), "32");
    EXPECT_EQ(f.get<RadioLinkState>().portList.items, QStringList({"1", "3"}));
    EXPECT_EQ(f.get<RadioLinkState>().portList.text, "1");
    EXPECT_EQ(radio.chosenPort(), 1);
    EXPECT_FALSE(f.get<RadioLinkState>().searchRetryTimer.enabled);
    EXPECT_FALSE(f.get<RadioLinkState>().searchPanelVisible);
    EXPECT_TRUE(f.get<RadioLinkState>().portPanelVisible);
    EXPECT_EQ(f.get<RadioLinkState>().searchProgress.max, 32.0f);
    EXPECT_EQ(f.get<RadioLinkState>().searchProgress.value, 32.0f);
    EXPECT_EQ(sleeper.waits, std::vector<int>(32, 150));
    EXPECT_EQ(f.get<ShellState>().loadingCaption, "Détection des ports COM valide...\n32/32");
    EXPECT_EQ(f.get<RadioLinkState>().searchLabel, "Analyse du port COM32\nen cours...");
    EXPECT_FALSE(serial.isOpen());

    // A limit of 4, and a port held by another program: listed, not closed.
    PresenterProbe::params(p).set(Params::kPortsToScan, "4");
    serial.held = {2};
    sleeper.waits.clear();
    take();
    p.execute(cmd::RefreshPorts{});
    // The held port 2 is opened without a following close and is still listed, next to ports 1 and
    // 3.
    EXPECT_EQ(take(),
              QStringList({"open 1", "close", "open 2", "open 3", "close", "open 4", "close"}));
    EXPECT_EQ(f.get<RadioLinkState>().portList.items, QStringList({"1", "2", "3"}));
    // One wait for each port tried up to the limit of 4.
    EXPECT_EQ(sleeper.waits.size(), 4u);

    // Numbers beyond the devices present are tried without the wait.
    serial.mapSize = 2;
    sleeper.waits.clear();
    p.execute(cmd::RefreshPorts{});
    EXPECT_EQ(sleeper.waits.size(), 2u);
}

TEST_F(RadioLinkTest, PortSearchFindingNothing) {
    serial.present = {};
    struct Case {
        bool vox;
        const char* portsToScan;
        bool repeats;
        size_t tried;
    };
    // An empty limit tries 32 ports, "abc" and "-3" try none, and "100000" stops at 255 tries.
    // When nothing is found, the search repeats on a timer with its panel shown, except under VOX
    // keying.
    const Case cases[] = {{false, "", true, 32},
                          {true, "", false, 32},
                          {false, "abc", true, 0},
                          {false, "-3", true, 0},
                          {false, "100000", true, 255}};
    for (const Case& c : cases) {
        FakeSerial ser;
        FakeDialogs dl;
        RecordingSleeper sl;
        // Each case gets its own serial, dialogs and sleeper, so the open count belongs to this
        // search alone. Player, speaker and priority are the fixture's.
        MainPresenter mp{MainPresenter::Services{player, dl, speaker, priority, &ser, &sl}};
        if (c.vox)
            mp.execute(cmd::KeyByVox{});
        PresenterProbe::params(mp).set(Params::kPortsToScan, c.portsToScan);
        mp.execute(cmd::RefreshPorts{});
        EXPECT_TRUE(PresenterProbe::states(mp).get<RadioLinkState>().portList.items.isEmpty());
        EXPECT_EQ(PresenterProbe::states(mp).get<RadioLinkState>().searchRetryTimer.enabled,
                  c.repeats)
            << c.portsToScan;
        EXPECT_EQ(PresenterProbe::states(mp).get<RadioLinkState>().searchPanelVisible, c.repeats)
            << c.portsToScan;
        EXPECT_EQ(static_cast<size_t>(ser.log.filter(QRegularExpression("^open")).size()), c.tried)
            << c.portsToScan;
        if (c.repeats) {
            // The operator stops the background search.
            mp.execute(cmd::SearchPorts{});
            EXPECT_FALSE(PresenterProbe::states(mp).get<RadioLinkState>().searchRetryTimer.enabled);
            EXPECT_FALSE(PresenterProbe::states(mp).get<RadioLinkState>().searchPanelVisible);
            EXPECT_TRUE(PresenterProbe::states(mp).get<RadioLinkState>().portPanelVisible);
        }
    }
}

TEST_F(RadioLinkTest, KeyingModeOptions) {
    p.execute(cmd::RefreshPorts{}); // nothing found when none present
    serial.present = {};
    p.execute(cmd::RefreshPorts{});
    ASSERT_TRUE(f.get<RadioLinkState>().searchRetryTimer.enabled);
    // VOX stops the retry timer, hides the port and search panels, and stores "VOX ON". Going back
    // to the serial port stores "COM".
    p.execute(cmd::KeyByVox{});
    EXPECT_TRUE(f.get<RadioLinkState>().voxPanelVisible);
    EXPECT_FALSE(f.get<RadioLinkState>().portPanelVisible ||
                 f.get<RadioLinkState>().searchPanelVisible);
    EXPECT_FALSE(f.get<RadioLinkState>().searchRetryTimer.enabled);
    EXPECT_EQ(p.params().get(Params::kKeying), "VOX ON");
    EXPECT_EQ(f.get<RadioLinkState>().voxLabel, "Activer le mode Vox sur\nvotre transmetteur.");
    p.execute(cmd::KeyBySerialPort{});
    EXPECT_TRUE(f.get<RadioLinkState>().portPanelVisible);
    EXPECT_FALSE(f.get<RadioLinkState>().voxPanelVisible ||
                 f.get<RadioLinkState>().searchPanelVisible);
    EXPECT_EQ(p.params().get(Params::kKeying), "COM");

    // Switching to VOX while the lock holds the line keyed releases it.
    serial.present = {1};
    choosePort("1");
    p.execute(cmd::TogglePttLock{});
    ASSERT_TRUE(serial.rts);
    // Switching to VOX while the padlock keys the line lowers both lines, closes the port and
    // opens the padlock.
    p.execute(cmd::KeyByVox{});
    EXPECT_FALSE(serial.rts || serial.dtr || serial.isOpen());
    EXPECT_FALSE(f.get<RadioLinkState>().pttLocked);
    EXPECT_FALSE(f.get<RadioLinkState>().keyed);
}

TEST_F(RadioLinkTest, CarrierDetect) {
    choosePort("1");
    EXPECT_FALSE(f.get<RadioLinkState>().carrierLine.enabled);
    // Carrier detect stores "COR ON", polls every 250 ms and enables the choice of input line.
    p.execute(cmd::SetCarrierDetect{true});
    EXPECT_EQ(p.params().get(Params::kCarrierDetect), "COR ON");
    EXPECT_TRUE(f.get<RadioLinkState>().carrierTimer.enabled);
    EXPECT_EQ(f.get<RadioLinkState>().carrierTimer.interval, 250);
    EXPECT_TRUE(f.get<RadioLinkState>().carrierLine.enabled);

    struct Case {
        int index;
        // A pointer to one of the fake's input members, so a single loop can check each of the
        // four line choices by index.
        int FakeSerial::*line;
    };
    const Case cases[] = {
        {0, &FakeSerial::cts}, {1, &FakeSerial::dsr}, {2, &FakeSerial::dcd}, {3, &FakeSerial::ri}};
    for (const Case& c : cases) {
        p.execute(cmd::ChooseCarrierLine{c.index});
        EXPECT_EQ(p.params().get(Params::kCarrierLine),
                  f.get<RadioLinkState>().carrierLine.items[c.index]);
        // Raising the chosen input and ticking sets carrierPresent, and lowering it clears it
        // again. The chosen line's item text is stored.
        serial.*c.line = 1;
        p.tick(RadioTick::Carrier);
        EXPECT_TRUE(f.get<RadioLinkState>().carrierPresent) << c.index;
        serial.*c.line = 0;
        p.tick(RadioTick::Carrier);
        EXPECT_FALSE(f.get<RadioLinkState>().carrierPresent) << c.index;
    }
    // Recorder closed: only the indicator follows.
    EXPECT_FALSE(f.get<RecorderState>().recordChecked);

    // Open and listening: the carrier's coming and going tick and untick
    // "Enregistrer ici".
    p.execute(cmd::SetRecordBetweenSendings{true});
    ASSERT_TRUE(f.get<RecorderState>().listening);
    serial.ri = 1;
    p.tick(RadioTick::Carrier);
    EXPECT_TRUE(f.get<RecorderState>().recordChecked);
    serial.ri = 0;
    p.tick(RadioTick::Carrier);
    EXPECT_FALSE(f.get<RecorderState>().recordChecked);

    // Off while the line is active: green, and the recorder is left alone.
    serial.ri = 1;
    p.tick(RadioTick::Carrier);
    // Turning detection off clears the indicator and the polling, but leaves recordChecked as the
    // last carrier left it.
    p.execute(cmd::SetCarrierDetect{false});
    EXPECT_FALSE(f.get<RadioLinkState>().carrierPresent);
    EXPECT_FALSE(f.get<RadioLinkState>().carrierTimer.enabled);
    EXPECT_FALSE(f.get<RadioLinkState>().carrierLine.enabled);
    EXPECT_EQ(p.params().get(Params::kCarrierDetect), "COR OFF");
    EXPECT_TRUE(f.get<RecorderState>().recordChecked);
}

TEST_F(RadioLinkTest, CableUnpluggedAtTheEndOfASpeech) {
    choosePort("1");
    p.execute(cmd::ChooseSpeechMode{});
    PresenterProbe::states(p).get<SpeechState>().text = "Bonjour";
    p.execute(cmd::ToggleCycle{});
    ASSERT_TRUE(radio.keyForStart());
    ASSERT_TRUE(serial.rts);
    serial.removed = true;
    serial.present = {};
    take();
    // releaseAtEnd finds the port gone. It shows one OK box with no title, runs a port search up
    // to 32, stops the speech cycle and clears keyed.
    radio.releaseAtEnd();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Le câble de communication a certainement été débranché.\n"
                                        "Merci de vérifier la connection.");
    EXPECT_EQ(dialogs.messages[0].buttons, MsgButtons::Ok);
    EXPECT_TRUE(dialogs.messages[0].title.isEmpty());
    EXPECT_TRUE(take().contains("open 32"));                   // the search ran
    EXPECT_FALSE(f.get<CycleState>().speechCountdown.enabled); // the speech cycle is stopped
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Play);
    EXPECT_FALSE(f.get<RadioLinkState>().keyed);
}

TEST_F(RadioLinkTest, PortHeldByAnotherProgramAtSpeechStart) {
    choosePort("2");
    serial.held = {2};
    // A held port fails the start keying after a single retry, hence two "open 2". It is reported
    // as a notice, not as a box that waits for an answer.
    EXPECT_FALSE(radio.keyForStart());
    EXPECT_EQ(take(), QStringList({"open 2", "open 2"})); // one more try
    ASSERT_EQ(dialogs.notices.size(), 1);
    EXPECT_TRUE(dialogs.notices[0].contains("utilisé par un autre programme"));
    EXPECT_TRUE(dialogs.messages.empty()); // nothing waits for an answer

    // Freed in between: the second open succeeds, no message.
    dialogs.notices.clear();
    serial.held.clear();
    serial.present = {};
    EXPECT_TRUE(radio.keyForStart()); // no port at all: not an 8005, keying just fails
    EXPECT_TRUE(dialogs.notices.empty());
}

TEST_F(RadioLinkTest, APortHeldAtEverySendingIsSaidOnceAndTheCycleGoesOn) {
    chooseFile();
    choosePort("1");
    serial.held = {1};
    p.execute(cmd::SetPeriod{7});
    p.execute(cmd::ToggleCycle{});
    // Three periods with the port held: every file plays, unkeyed, and the
    // operator is told once.
    for (int i = 0; i < 3 * 8; ++i) {
        clock.advanceMs(1000);
        p.tick(CycleTick::FileCountdown);
        if (player.playing) {
            // Marks the fake idle and reports the file's end, so the next period end can play
            // again.
            player.playing = false;
            player.onFinished();
        }
    }
    EXPECT_EQ(player.plays, 4);
    EXPECT_EQ(dialogs.notices.size(), 1);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(f.get<RadioLinkState>().keyed);
    // Freed: the next sending is keyed; held again, it is news again.
    serial.held.clear();
    for (int i = 0; i < 8; ++i) {
        clock.advanceMs(1000);
        p.tick(CycleTick::FileCountdown);
    }
    EXPECT_TRUE(f.get<RadioLinkState>().keyed);
    player.onFinished();
    // The port is closed so that the next keying has to open it again and meets the held port.
    serial.close();
    serial.held = {1};
    for (int i = 0; i < 8; ++i) {
        clock.advanceMs(1000);
        p.tick(CycleTick::FileCountdown);
    }
    EXPECT_EQ(dialogs.notices.size(), 2);
}

TEST_F(RadioLinkTest, FileSendingsAreKeyedFromBeforeTheFirstSampleToTheEnd) {
    chooseFile();
    choosePort("1");
    bool keyedAtPlay = false;
    // Reads RTS at the moment play starts, which shows the line is keyed before the first sample.
    player.onPlay = [&] { keyedAtPlay = serial.rts; };
    p.execute(cmd::SetPeriod{10});
    p.execute(cmd::ToggleCycle{});
    EXPECT_TRUE(keyedAtPlay);
    EXPECT_TRUE(f.get<RadioLinkState>().keyed);
    // The file's last sample heard: released.
    player.onFinished();
    EXPECT_FALSE(serial.rts || serial.dtr);
    EXPECT_FALSE(f.get<RadioLinkState>().keyed);
    // Next period: keyed again before playing.
    keyedAtPlay = false;
    // 11 ticks pass the 10 s period, so the second play starts, keyed again first.
    for (int i = 0; i < 11; ++i) {
        clock.advanceMs(1000);
        p.tick(CycleTick::FileCountdown);
    }
    EXPECT_EQ(player.plays, 2);
    EXPECT_TRUE(keyedAtPlay);
    // Stopping mid-sending releases.
    p.execute(cmd::ToggleCycle{});
    EXPECT_FALSE(serial.rts);
    EXPECT_FALSE(f.get<RadioLinkState>().keyed);

    // VOX keying: the serial port is never touched.
    p.execute(cmd::KeyByVox{});
    take();
    p.execute(cmd::ToggleCycle{});
    player.onFinished();
    p.execute(cmd::ToggleCycle{});
    EXPECT_TRUE(take().isEmpty());
}

TEST_F(RadioLinkTest, FileSendingKeyingFailures) {
    chooseFile();
    choosePort("1");
    // A file that cannot be played releases at once.
    player.files.clear();
    p.execute(cmd::ToggleCycle{});
    EXPECT_FALSE(serial.rts);
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Play);
    dialogs.messages.clear();

    // No port to key: the file still goes out, unkeyed.
    chooseFile();
    choosePort("9");
    p.execute(cmd::ToggleCycle{});
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Stop);
    EXPECT_EQ(player.plays, 1);
    p.execute(cmd::ToggleCycle{});

    // Adapter pulled out while keyed: at the end of the file, the recovery runs
    // and the cycle stops.
    choosePort("1");
    p.execute(cmd::ToggleCycle{});
    ASSERT_TRUE(serial.rts);
    // The adapter is removed while keyed. At the file's end the recovery shows the cable message,
    // stops the cycle and plays nothing more.
    serial.removed = true;
    player.onFinished();
    EXPECT_EQ(dialogs.messages.back().text, RadioLink::kMsgCableDebranche);
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Play);
    EXPECT_FALSE(f.get<CycleState>().fileCountdown.enabled);
    EXPECT_FALSE(player.playing);

    // Pulled out before the start: the recovery runs and nothing starts.
    dialogs.messages.clear();
    serial.removed = false;
    serial.present = {1};
    p.execute(cmd::RefreshPorts{});
    ASSERT_EQ(radio.chosenPort(), 1);
    // The test opens the port itself and then marks it removed, so the start's keying meets a
    // removed adapter.
    ASSERT_EQ(serial.open(), SerialResult::Ok);
    serial.removed = true;
    const int plays = player.plays;
    p.execute(cmd::ToggleCycle{});
    // Exactly one box, no new play, and the cycle stays stopped.
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(player.plays, plays);
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Play);
}
