/*
 * Drives a MainPresenter through commands and ticks against fake services to check the speech
 * mode: keying around the engine's start and end, tag substitution in the spoken text, the speed
 * and volume settings, the voice catalogue, the missing-engine repair path and port trouble at the
 * start of speech. The fixture writes a settings file into a temporary directory, makes port 1
 * present and chooses it, and tests read the presenter's state through PresenterProbe. The test
 * fires the engine's notifications itself with engine.started() and engine.finished(), so each
 * check can sit between the sending being handed to the engine and its audio starting or ending.
 */
#include "app/mainpresenter.h"
#include "support/fakeservices.h"
#include "support/presenterprobe.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ondrix;
using namespace ondrix::test;

namespace {

// FakeServices is a base class, so serial, clock, dialogs, speaker and program are members here
// and are built before any field below, which is what lets p take services() in its initializer.
class SpeechTest : public ::testing::Test, protected FakeServices {
protected:
    FakeSpeaker& engine = speaker;
    MainPresenter p{services()};
    // f is taken from p, so it must stay declared after p; it reads the presenter's live state,
    // not a copy made here.
    PresenterProbe::States f = PresenterProbe::states(p);

    // dir is built after p, so the presenter cannot use it at construction; the constructor body
    // hands its path over instead.
    QTemporaryDir dir;

    // Port 1 must be marked present before ChoosePort{"1"}, and the empty settings file must be
    // written before setAppDir; a test that needs other settings calls saved() again before
    // p.start().
    SpeechTest() {
        serial.present = {1};
        p.execute(cmd::ChoosePort{"1"});
        saved("");
        p.setAppDir(dir.path());
    }
    // The settings file the program starts from: `more` lines of section
    // "Params".
    void saved(const QString& more) {
        // Truncate makes a later call replace the file instead of appending to the one the
        // constructor wrote.
        QFile file(dir.filePath("parametres.ini"));
        // In a void helper ASSERT_TRUE only leaves the helper, so the test itself goes on after a
        // failed open.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(("[Params]\n" + more).toUtf8());
    }
    void speechMode(const QString& text) {
        p.start();
        p.execute(cmd::ChooseSpeechMode{});
        p.execute(cmd::EditMessage{text});
    }
    // One second of fake time per SpeechCountdown tick, so n calls move the clock n seconds.
    void tick() {
        clock.advanceMs(1000);
        p.tick(CycleTick::SpeechCountdown);
    }
};

} // namespace

TEST_F(SpeechTest, EachSendingSpeaksFreshTagValuesKeyedAroundTheAudio) {
    // At 14:05:50 the tag gives "14H5", with the minute not zero-padded; after the 31 one-second
    // ticks below the clock reads 14:06:21, which gives "14H6".
    clock.t = QDateTime(QDate(2026, 12, 4), QTime(14, 5, 50));
    speechMode("Il est [Heure:Minute]");
    p.execute(cmd::SetPeriod{30});
    p.execute(cmd::ToggleCycle{});
    EXPECT_EQ(engine.spoken, QStringList({"Il est 14H5"}));
    EXPECT_EQ(f.get<SpeechState>().spokenText, "Il est 14H5");
    EXPECT_EQ(f.get<SpeechState>().text, "Il est [Heure:Minute]"); // the box keeps its tags
    // RTS stays low until the engine reports that its audio started.
    EXPECT_FALSE(serial.rts);                                      // not before the audio
    engine.started();
    EXPECT_TRUE(serial.rts);
    EXPECT_TRUE(f.get<RadioLinkState>().keyed);
    EXPECT_FALSE(f.get<SpeechState>().textEnabled || f.get<SpeechState>().voiceList.enabled ||
                 f.get<SpeechState>().speedSlider.enabled ||
                 f.get<SpeechState>().volumeSlider.enabled);
    EXPECT_TRUE(f.get<SpeechState>().durationTimer.enabled); // first speaking: measured
    // Two SpeechDuration ticks before the finish are what give the measured length of 2 seconds.
    p.tick(CycleTick::SpeechDuration);
    p.tick(CycleTick::SpeechDuration);
    engine.finished();
    EXPECT_FALSE(serial.rts || serial.dtr);
    EXPECT_EQ(f.get<SpeechState>().durationSeconds, 2);
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()),
              StartButtonPicture::Stop); // in a cycle it stays on stop
    EXPECT_TRUE(f.get<SpeechState>().textEnabled && f.get<SpeechState>().speedSlider.enabled &&
                f.get<SpeechState>().volumeSlider.enabled);
    for (int i = 0; i < 31; ++i)
        tick();
    // With a period of 30 the countdown has sent again within the 31 ticks; the bar check below
    // uses integer division, 9375 / 30 = 312 per second, times the 2 measured seconds, 624.
    EXPECT_EQ(engine.spoken.last(), "Il est 14H6");
    // The measured length is the speech's share of the period bar, and it is
    // not measured again while the text is unchanged.
    EXPECT_EQ(f.get<CycleState>().barMessage.width, (9375 / 30) * 2);
    engine.started();
    // The text is unchanged since the first measurement, so this second start leaves the duration
    // timer off.
    EXPECT_FALSE(f.get<SpeechState>().durationTimer.enabled);
    engine.finished();
}

TEST_F(SpeechTest, SingleReadingReturnsToPlayAndLockIsRespected) {
    speechMode("Bonjour");
    PresenterProbe::get<Beacon>(p).CMDPLAYSynth(); // a single reading, as a shortcut does
    // The countdown is switched off by hand so that this reading is not part of a cycle; the end
    // of its speech then brings the button back to Play.
    PresenterProbe::states(p).get<CycleState>().speechCountdown.enabled = false;
    engine.started();
    // The lock is closed between the start and the end of speech, so the end must leave RTS up
    // until the lock opens again.
    p.execute(cmd::TogglePttLock{}); // closed while speaking
    engine.finished();
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Play);
    EXPECT_TRUE(serial.rts); // held by the lock
    p.execute(cmd::TogglePttLock{});
    EXPECT_FALSE(serial.rts);
}

TEST_F(SpeechTest, VoxModeSaysVoxAndNeverTouchesThePort) {
    speechMode("Bonjour");
    p.execute(cmd::KeyByVox{});
    // Clearing the log after KeyByVox leaves only the traffic caused by the sending, which must be
    // none.
    serial.log.clear();
    p.execute(cmd::ToggleCycle{});
    engine.started();
    engine.finished();
    EXPECT_EQ(engine.spoken, QStringList({"Vox", "Bonjour"}));
    EXPECT_TRUE(serial.log.isEmpty());
}

TEST_F(SpeechTest, WeatherTextJoinedWithNothingBetween) {
    speechMode("Météo");
    p.execute(cmd::SetReadWeather{true});
    PresenterProbe::states(p).get<SpeechState>().weatherText = "12 degrés";
    // A weather text is appended directly after the message; the second reading shows that the
    // text "Erreur" is not appended at all.
    PresenterProbe::get<Beacon>(p).CMDPLAYSynth();
    PresenterProbe::states(p).get<SpeechState>().weatherText = "Erreur";
    PresenterProbe::get<Beacon>(p).CMDPLAYSynth();
    EXPECT_EQ(engine.spoken, QStringList({"Météo12 degrés", "Météo"}));
}

TEST_F(SpeechTest, CableUnpluggedAtTheEndStopsTheCycle) {
    speechMode("Bonjour");
    p.execute(cmd::ToggleCycle{});
    engine.started();
    // The cable is pulled while the engine speaks, so the removal is only noticed at the end of
    // the speech.
    serial.removed = true;
    engine.finished();
    EXPECT_EQ(dialogs.messages.back().text, RadioLink::kMsgCableDebranche);
    EXPECT_FALSE(f.get<CycleState>().speechCountdown.enabled);
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Play);
    EXPECT_FALSE(f.get<RadioLinkState>().keyed);
}

TEST_F(SpeechTest, SpeedAndVolumeSliders) {
    p.execute(cmd::SetVoiceSpeed{120});
    EXPECT_EQ(f.get<SpeechState>().speedLabel, "120 mot(s)/min.");
    EXPECT_EQ(p.params().get(30), "120");
    EXPECT_EQ(engine.speed, 120);
    // Refused by the engine: stored, and shown as refused; the engine keeps 120.
    engine.minSpeed = 100;
    p.execute(cmd::SetVoiceSpeed{20});
    EXPECT_EQ(f.get<SpeechState>().speedLabel, "20 mot(s)/min. (refusée)");
    EXPECT_EQ(p.params().get(30), "20");
    EXPECT_EQ(engine.speed, 120);

    p.execute(cmd::SetVoiceVolume{50});
    EXPECT_EQ(f.get<FileMessageState>().volumeLabel, "Volume : 50%");
    EXPECT_EQ(p.params().get(9), "50");
    EXPECT_EQ(engine.volume, 50);
}

TEST_F(SpeechTest, MessageBoxEditing) {
    speechMode("Il est ");
    EXPECT_EQ(p.params().get(27), "Il est ");
    p.execute(cmd::ChooseTag{0});
    // Position 7 is the end of "Il est " and the length is 0, so the tag is inserted at the end: 7
    // + 14 characters gives 21.
    p.execute(cmd::InsertTag{7, 0});
    EXPECT_EQ(f.get<SpeechState>().text, "Il est [Heure:Minute]");
    EXPECT_EQ(p.params().get(27), "Il est [Heure:Minute]");
    // Enter gives ". " at the caret, replacing the selection.
    p.execute(cmd::BreakMessageLine{21, 0});
    EXPECT_EQ(f.get<SpeechState>().text, "Il est [Heure:Minute]. ");
    EXPECT_EQ(f.get<SpeechState>().selectionStart, 23);
    // A click inside a tag selects it whole.
    const int seq = f.get<SpeechState>().selectionSeq;
    // Position 10 falls inside the tag that spans 7 to 21, so the selection becomes 7 with length
    // 14; selectionSeq goes up by one for each selection set this way.
    p.execute(cmd::ClickMessage{10});
    EXPECT_EQ(f.get<SpeechState>().selectionSeq, seq + 1);
    EXPECT_EQ(f.get<SpeechState>().selectionStart, 7);
    EXPECT_EQ(f.get<SpeechState>().selectionLength, 14);
    EXPECT_FALSE(f.get<SpeechState>().voiceListVisible);
    EXPECT_TRUE(f.get<SpeechState>().tagListVisible);
    p.execute(cmd::SelectAllMessage{});
    EXPECT_EQ(f.get<SpeechState>().selectionLength, f.get<SpeechState>().text.size());
    p.execute(cmd::MessageFocused{});
    EXPECT_FALSE(f.get<ShellState>().shortcutsActive);
    p.execute(cmd::MessageUnfocused{});
    EXPECT_TRUE(f.get<ShellState>().shortcutsActive);
    // A 2000-character message goes to the engine whole.
    p.execute(cmd::EditMessage{QString(2000, 'a')});
    PresenterProbe::get<Beacon>(p).CMDPLAYSynth();
    EXPECT_EQ(engine.spoken.last().size(), 2000);
}

TEST_F(SpeechTest, VoiceCatalogue) {
    // Parameter 26 holds the voice's index in the list, here the second voice.
    saved("Param26=1\n");
    p.start();
    EXPECT_EQ(f.get<SpeechState>().voiceList.items,
              QStringList({"French\t\tHomme\tFrançais", "French (f2)\tFemme\tFrançais"}));
    EXPECT_EQ(f.get<SpeechState>().voiceIds, QStringList({"1036", "1036"}));
    EXPECT_EQ(engine.selected, 1);
    // "French (f2)" is 11 characters, one more than the label's ten, so the label stays empty.
    EXPECT_EQ(f.get<SpeechState>().voiceNameLabel, ""); // longer than the label's ten characters
    EXPECT_EQ(f.get<ShellState>().loadingCaption, "Lancement...");
    EXPECT_EQ(f.get<SpeechState>().tagList.items.size(), 6);
    EXPECT_EQ(f.get<SpeechState>().tagList.items[0], "[Heure:Minute]");
    p.execute(cmd::ChooseVoice{0});
    EXPECT_EQ(f.get<SpeechState>().voiceNameLabel, "French");
    EXPECT_EQ(p.params().get(26), "0");
    p.execute(cmd::TryVoice{});
    EXPECT_EQ(engine.spoken.last(), "Bonjour");

    // An unusable voice disables starting, unless a cycle runs.
    engine.voices[1].usable = false;
    p.execute(cmd::ChooseVoice{1});
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::PlayDisabled);
    EXPECT_EQ(f.get<SpeechState>().voiceNameLabel, "Erreur !");
    p.execute(cmd::ChooseVoice{0});
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Play);
    p.execute(cmd::ChooseSpeechMode{});
    p.execute(cmd::EditMessage{"Bonjour"});
    p.execute(cmd::ToggleCycle{});
    p.execute(cmd::ChooseVoice{1});
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Stop);

    // The name label toggles the voice list and the tag list.
    const bool before = f.get<SpeechState>().voiceListVisible;
    // One toggle flips both visibilities, so the two lists swap between each other.
    p.execute(cmd::ToggleVoiceList{});
    EXPECT_EQ(f.get<SpeechState>().voiceListVisible, !before);
    EXPECT_EQ(f.get<SpeechState>().tagListVisible, before);
}

TEST_F(SpeechTest, SavedVoiceBeyondTheListSelectsNothing) {
    // Index 7 lies beyond the two voices, so nothing is selected, and starting stays possible.
    saved("Param26=7\n");
    p.start();
    EXPECT_EQ(engine.selected, -1);
    EXPECT_EQ(f.get<SpeechState>().voiceList.index, -1);
    EXPECT_EQ(startButtonPicture(f.get<CycleState>()), StartButtonPicture::Play);
}

TEST_F(SpeechTest, NoVoiceRunsInFileMode) {
    // With no voice installed, start reports it once and falls back to file mode, even though
    // speech mode was chosen before.
    engine.voices.clear();
    p.execute(cmd::ChooseSpeechMode{});
    p.start();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Aucune voix de synthèse installée");
    EXPECT_FALSE(f.get<SpeechState>().tabEnabled);
    EXPECT_TRUE(f.get<CycleState>().fileFrameVisible);
    EXPECT_FALSE(f.get<CycleState>().speechFrameVisible);
    EXPECT_EQ(f.get<CycleState>().mode, MessageMode::File);
}

TEST_F(SpeechTest, MissingEngineReportedOnceThenTheRepairPath) {
    // The engine fails to be created: start reports it once and stores "Erreur" in parameter 47.
    engine.created = false;
    p.start();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              "Erreur de chargement, la synthèse vocale ne sera pas active.");
    EXPECT_TRUE(f.get<SpeechState>().engineFailed);
    EXPECT_EQ(p.params().get(47), "Erreur");
    EXPECT_FALSE(f.get<SpeechState>().speedSlider.enabled);
    p.execute(cmd::ChooseSpeechMode{});
    EXPECT_TRUE(f.get<CycleState>().speechProblemFrameVisible);
    EXPECT_FALSE(f.get<CycleState>().speechFrameVisible);

    p.execute(cmd::ReloadVoices{}); // not reported again
    EXPECT_EQ(dialogs.messages.size(), 1u);

    p.execute(cmd::RepairSpeech{});
    EXPECT_EQ(dialogs.messages.back().text,
              "En installant le fichier 'lhttsfrf.exe' téléchargeable sur internet.");
    // The answers are used in order: the first dismissal is cancelled and changes nothing; the
    // second is confirmed, runs the program once and clears parameter 47.
    dialogs.answers = {MsgAnswer::Cancel, MsgAnswer::Ok};
    p.execute(cmd::DismissSpeechProblem{});
    EXPECT_EQ(program.n, 0);
    EXPECT_EQ(p.params().get(47), "Erreur");
    p.execute(cmd::DismissSpeechProblem{});
    EXPECT_EQ(dialogs.messages.back().text, "L'application va redémarrer.");
    EXPECT_EQ(dialogs.messages.back().buttons, MsgButtons::OkCancel);
    EXPECT_EQ(program.n, 1);
    EXPECT_TRUE(p.params().get(47).isEmpty());
}

TEST_F(SpeechTest, HeldPortAtSpeechStartSkipsTheRestOnce) {
    speechMode("Bonjour");
    // Port 1 is held by something else when the speech starts; the sending keys, opens once more
    // and skips its remaining steps, giving one notice and no message box.
    serial.held = {1};
    p.execute(cmd::ToggleCycle{});
    engine.started();
    EXPECT_EQ(serial.log.filter("open 1").size(), 2); // keyed, then one more open
    EXPECT_TRUE(f.get<SpeechState>().textEnabled);    // the remaining steps skipped
    EXPECT_EQ(dialogs.notices.size(), 1);
    EXPECT_TRUE(dialogs.messages.empty());
    engine.finished();
    EXPECT_FALSE(serial.rts);
}
