// The message file's sendings alone: the cycle and the output's presence are
// fakes standing behind their interfaces; the transmitter logs its keying in
// the same log as the player's plays.
#include "beacon/filesending.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

using namespace ondrix;
using namespace ondrix::test;

namespace {

// Stands in for the running cycle. It records each running change in the shared log, so its order
// relative to keying and plays can be checked, and it keeps every period length asked for in
// `fitted`. Both pointers must be set before the first call.
struct LoggedCycle : RunningCycle {
    CycleState* state = nullptr;
    QStringList* log = nullptr;
    std::vector<double> fitted;
    void setRunning(bool on) override {
        state->running = on;
        *log << (on ? "running" : "stopped");
    }
    void fitPeriodToFile(double seconds) override { fitted.push_back(seconds); }
};

// Reports whatever output name `absent` holds as the missing output.
struct SetPresence : OutputPresence {
    QString absent;
    QString absentOutput() const override { return absent; }
};

// Members are built in declaration order, so the states, fakes and `output` all exist before
// `sending` takes references to them.
class FileSendingTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakePlayer player{&clock};
    FakeDialogs dialogs;
    FakeTransmitter transmitter;
    EventBus events;
    std::vector<Event> published;
    CycleState cycleState;
    FileMessageState file;
    RadioLinkState radio;
    Params params;
    LoggedCycle cycle;
    SetPresence presence;
    OutputTroubles output{dialogs};
    FileSending sending{FileSending::State{cycleState, file, radio}, params,
                        FileSending::Services{player, dialogs, events},
                        FileSending::Links{cycle, output}};
    // Aliases the transmitter's log, so keyings, plays, cycle changes and events all land in one
    // ordered list.
    QStringList& log = transmitter.log;

    FileSendingTest() {
        // Wired here, before any test step can reach the cycle or the output.
        cycle.state = &cycleState;
        cycle.log = &log;
        output.setPresence(&presence);
        sending.setTransmitter(&transmitter);
        // A play is logged at the moment the player starts.
        player.onPlay = [this] { log << "play"; };
        // Each event is kept for its kind and also logged with its text, to show its place among
        // the other steps.
        events.subscribe([this](const Event& e) {
            published.push_back(e);
            log << "event " + e.text;
        });
    }
    // Chooses a file through the open dialog, as the operator does.
    void choose(const QString& name, double seconds) {
        player.files[name] = seconds;
        dialogs.openResults << name;
        sending.CMDOuvrir_Click();
    }
};

} // namespace

TEST_F(FileSendingTest, KeyedBeforeTheFirstSampleAndReleasedWhenTheLastIsHeard) {
    choose("/msg.wav", 5.0);
    log.clear();
    // The transmitter's lead of 150 ms is handed to the player as `leadMs`, so the first sample
    // waits for the keying.
    transmitter.lead = 150;
    sending.BoutonPLAY();
    // Said started once the first sending went out, the sending after it.
    EXPECT_EQ(log,
              QStringList({"key", "play", "running", "event Émission du fichier « /msg.wav »"}));
    EXPECT_EQ(published.front().kind, EventKind::SendingStarted);
    EXPECT_EQ(player.leadMs, 150);
    EXPECT_TRUE(cycleState.fileCountdown.enabled);
    EXPECT_TRUE(cycleState.fileCycleOn);

    log.clear();
    sending.playerFinished();
    // Release comes before the ended event, whose text is empty.
    EXPECT_EQ(log, QStringList({"release", "event "}));
    EXPECT_EQ(published.back().kind, EventKind::SendingEnded);

    // The next period's sending is keyed again; the operator's stop releases
    // it at once.
    log.clear();
    // The cycle is already running, so the next sending adds no "running". Pressing play again
    // stops the sending: release, ended event, then the cycle stops.
    sending.sendAtPeriodEnd();
    sending.BoutonPLAY();
    EXPECT_EQ(log, QStringList({"key", "play", "event Émission du fichier « /msg.wav »", "release",
                                "event ", "stopped"}));
    EXPECT_FALSE(player.playing);
    EXPECT_FALSE(cycleState.fileCountdown.enabled);
    EXPECT_FALSE(cycleState.fileCycleOn);
    // Stopping resets the bar cover to its full width.
    EXPECT_EQ(cycleState.barCover.width, kPeriodBarUnits);
}

TEST_F(FileSendingTest, ABadFileIsReleasedAndAnotherAskedFor) {
    choose("/gone.wav", 2.0);
    // The chosen file vanishes from the player, so playing it fails.
    player.files.clear();
    log.clear();
    // Answering OK to the OK/Cancel message opens the dialog, which returns /new.wav; the cycle is
    // then fitted to that file's 4 s.
    dialogs.answers = {MsgAnswer::Ok};
    dialogs.openResults << "/new.wav";
    player.files["/new.wav"] = 4.0;
    sending.BoutonPLAY();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, FileSending::kMsgFichierInvalide);
    EXPECT_EQ(dialogs.messages[0].buttons, MsgButtons::OkCancel);
    // Never said started, never left keyed; OK chose the new file.
    EXPECT_FALSE(log.contains("running"));
    // Every keying is matched by a release.
    EXPECT_EQ(log.filter("key").size(), log.filter("release").size());
    EXPECT_FALSE(cycleState.fileCountdown.enabled);
    EXPECT_EQ(file.recentFiles.text, "/new.wav");
    EXPECT_EQ(cycle.fitted.back(), 4.0);
}

TEST_F(FileSendingTest, NoOutputIsSaidOnceAndTheCycleKeepsTrying) {
    struct Case {
        const char* what;
        QString absent, noOutput;
        QString notice;
        bool keyed;
    };
    const Case cases[] = {
        {"no sound server", "", "aucun serveur de son",
         "Sortie audio indisponible : aucun serveur de son", true},
        {"the chosen output absent", "Carte USB", "",
         "Sortie audio « Carte USB » absente : envoi sauté", false},
    };
    // Each case builds its own dialogs, transmitter, cycle state and `FileSending`, so notices and
    // key counts start from zero; the shared cycle is pointed at this case's state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDialogs dl;
        FakeTransmitter tx;
        CycleState cs;
        cycle.state = &cs;
        SetPresence where;
        where.absent = c.absent;
        OutputTroubles out{dl};
        out.setPresence(&where);
        FileSending fs{FileSending::State{cs, file, radio}, params,
                       FileSending::Services{player, dl, events}, FileSending::Links{cycle, out}};
        fs.setTransmitter(&tx);
        player.files["/a.wav"] = 2.0;
        file.recentFiles.text = "/a.wav";
        player.noOutput = c.noOutput;
        // Three attempts: the start and two period ends.
        fs.BoutonPLAY();
        fs.sendAtPeriodEnd();
        fs.sendAtPeriodEnd();
        EXPECT_EQ(dl.notices, QStringList({c.notice}));
        EXPECT_TRUE(dl.messages.empty()) << "never said a bad file";
        EXPECT_TRUE(cs.running);
        EXPECT_TRUE(cs.fileCountdown.enabled);
        // With no sound server, each attempt is keyed and released. An absent chosen output is
        // found before keying, so nothing is keyed. Either way the cycle keeps running.
        EXPECT_EQ(tx.log.filter("key").size(), c.keyed ? 3 : 0);
        EXPECT_EQ(tx.log.filter("key").size(), tx.log.filter("release").size());

        // Back: the next sending goes out, and a new loss is news again.
        player.noOutput.clear();
        where.absent.clear();
        // The next sending goes out and finishes; a new loss then counts as news and adds a second
        // notice.
        fs.sendAtPeriodEnd();
        fs.playerFinished();
        player.noOutput = "parti";
        fs.sendAtPeriodEnd();
        EXPECT_EQ(dl.notices.size(), 2);
        // Stopped, and the failure cleared, so the next case starts clean.
        fs.CMDSTOP();
        player.noOutput.clear();
    }
}

TEST_F(FileSendingTest, AnOutputLostMidPlayReleasesAndIsSaid) {
    choose("/a.wav", 2.0);
    sending.BoutonPLAY();
    log.clear();
    player.noOutput = "le serveur de son ne répond pas";
    sending.playerOutputFailed();
    // Losing the output mid-play releases and publishes the ended event. The notice carries the
    // player's reason.
    EXPECT_EQ(log, QStringList({"release", "event "}));
    EXPECT_EQ(dialogs.notices,
              QStringList({"Sortie audio indisponible : le serveur de son ne répond pas"}));
}

TEST_F(FileSendingTest, ARefusedKeyingSendsNothing) {
    choose("/a.wav", 2.0);
    // The transmitter refuses to key: nothing plays, the cycle never starts and no message is
    // shown.
    transmitter.refuseSending = true;
    sending.BoutonPLAY();
    EXPECT_EQ(player.plays, 0);
    EXPECT_FALSE(cycleState.running);
    EXPECT_FALSE(cycleState.fileCountdown.enabled);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(FileSendingTest, SerialKeyingNeedsAPttLine) {
    choose("/a.wav", 2.0);
    // Serial keying with no PTT line shows `kMsgModeCOM` and plays nothing. With VOX keying, no
    // line is needed.
    radio.pttLine.text.clear();
    sending.BoutonPLAY();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, SendingTexts::kMsgModeCOM);
    EXPECT_EQ(player.plays, 0);
    radio.keying = KeyingMethod::Vox; // VOX
    sending.BoutonPLAY();
    EXPECT_EQ(player.plays, 1);
}

TEST_F(FileSendingTest, RecentFilesVolumeAndMute) {
    // Nine files chosen; the list keeps the newest eight, f9 to f2, most recent first, and they
    // are saved from `kFirstRecentFile` on in the same order.
    for (int i = 1; i <= 9; ++i)
        choose(QString("/m/f%1.wav").arg(i), i);
    QStringList expected;
    for (int i = 9; i >= 2; --i)
        expected << QString("/m/f%1.wav").arg(i);
    EXPECT_EQ(file.recentFiles.items, expected);
    for (int i = 0; i < Params::kRecentFiles; ++i)
        EXPECT_EQ(params.get(Params::kFirstRecentFile + i), expected[i]);
    // The last file chosen, 9 s long, sets both the label and the period fit.
    EXPECT_EQ(file.durationLabel, "Durée du fichier : 0:09");
    EXPECT_EQ(cycle.fitted.back(), 9.0);

    // The empty choice blocks the start.
    file.recentFiles.items << "";
    // Choosing the empty entry at index 8 blocks the start. Index 1 unblocks it and opens f8.
    sending.ComboFichierRecent_Change(8);
    EXPECT_TRUE(cycleState.startBlocked);
    sending.ComboFichierRecent_Change(1);
    EXPECT_FALSE(cycleState.startBlocked);
    EXPECT_EQ(player.openName, "/m/f8.wav");

    // A slider value of -625 shows as 75% and is saved as it stands.
    sending.SliderVolWMP_Change(-625);
    EXPECT_EQ(file.volumeLabel, "Volume : 75%");
    EXPECT_EQ(params.get(Params::kVolume), "-625");
    sending.CHKMute_Click(true);
    EXPECT_TRUE(player.muted);
    EXPECT_EQ(params.get(Params::kMute), "Mute");
    // Opening a file applies the slider's volume to it.
    player.vol = 0;
    // Reading the file's information applies the saved slider volume to the player.
    sending.InfosFichier();
    EXPECT_EQ(player.vol, -625);
}
