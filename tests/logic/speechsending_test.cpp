// The spoken sendings alone: the cycle and the output's presence are fakes
// standing behind their interfaces; the engine's notifications are fired by
// the test.
#include "beacon/speechsending.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

using namespace ondrix;
using namespace ondrix::test;

namespace {

// Stands in for the running cycle and records only the changes of its running flag into the same
// log the transmitter writes, so "running" and "stopped" fall in order with the keying entries;
// state and log must be set before the first call.
struct LoggedCycle : RunningCycle {
    CycleState* state = nullptr;
    QStringList* log = nullptr;
    void setRunning(bool on) override {
        // Only a change is logged, so repeated setRunning(true) calls within one cycle leave a
        // single "running" entry.
        if (state->running != on)
            *log << (on ? "running" : "stopped");
        state->running = on;
    }
    void fitPeriodToFile(double) override {}
};

class SpeechSendingTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakeSpeaker engine;
    FakeDialogs dialogs;
    FakeTransmitter transmitter;
    EventBus events;
    std::vector<Event> published;
    CycleState cycleState;
    SpeechState speech;
    FileMessageState file;
    RadioLinkState radio;
    Params params;
    LoggedCycle cycle;
    // The members that sending takes are declared above it, so they are built before it;
    // reordering them would hand it unbuilt objects.
    OutputTroubles output{dialogs};
    SpeechSending sending{SpeechSending::State{cycleState, speech, file, radio}, params,
                          SpeechSending::Services{engine, dialogs, clock, events},
                          SpeechSending::Links{cycle, output}};
    // The cycle's entries go into this same list, through the pointer set in the constructor.
    QStringList& log = transmitter.log;

    SpeechSendingTest() {
        cycle.state = &cycleState;
        cycle.log = &log;
        cycleState.mode = MessageMode::Speech;
        sending.setTransmitter(&transmitter);
        // These callbacks route the fake engine's notifications into the sending, so
        // engine.started(), finished() and failed() in a test act as the real engine's signals.
        engine.onStarted = [this] { sending.speechStarted(); };
        engine.onFinished = [this] { sending.speechFinished(); };
        engine.onError = [this](SpeechFailure failure, const QString& why) {
            sending.speechFailed(failure, why);
        };
        events.subscribe([this](const Event& e) { published.push_back(e); });
        // The tag is filled in only in the text handed to the engine; speech.text keeps it.
        speech.text = "Il est [Heure:Minute]";
    }
    // The end of one period, as the cycle acts on it.
    void periodEnd() { sending.sendAtPeriodEnd(); }
};

} // namespace

TEST_F(SpeechSendingTest, KeyedWhenTheEngineStartsAndReleasedWhenItEnds) {
    sending.startOrStop();
    EXPECT_EQ(engine.spoken, QStringList({"Il est 14H5"}));
    EXPECT_EQ(speech.text, "Il est [Heure:Minute]");
    EXPECT_TRUE(cycleState.speechCountdown.enabled);
    // Only the cycle has started; the key comes with the audio, after engine.started().
    EXPECT_EQ(log, QStringList({"running"})); // not keyed before the audio
    EXPECT_TRUE(published.empty()) << "not said before it is heard";

    engine.started();
    EXPECT_EQ(log, QStringList({"running", "key speech"}));
    EXPECT_TRUE(cycleState.speaking);
    EXPECT_FALSE(speech.textEnabled || speech.speedSlider.enabled);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].text, "Synthèse vocale : Il est 14H5");

    engine.finished();
    EXPECT_EQ(log.last(), "release speech");
    EXPECT_FALSE(cycleState.speaking);
    EXPECT_TRUE(cycleState.running) << "a cycle runs on after its speech";
    EXPECT_TRUE(speech.textEnabled && speech.speedSlider.enabled && speech.volumeSlider.enabled);
    EXPECT_EQ(published.back().kind, EventKind::SendingEnded);
}

TEST_F(SpeechSendingTest, AStopReleasesAtOnceAndTheLateEndChangesNothing) {
    sending.startOrStop();
    engine.started();
    // A stop during speech releases and stops the cycle at once, so the finish that comes later
    // adds nothing to the log or the events.
    sending.startOrStop();
    EXPECT_EQ(log, QStringList({"running", "key speech", "release speech", "stopped"}));
    EXPECT_GE(engine.stops, 1);
    EXPECT_FALSE(cycleState.speaking);
    const size_t before = published.size();
    engine.finished();
    EXPECT_EQ(log.size(), 4);
    EXPECT_EQ(published.size(), before);
}

TEST_F(SpeechSendingTest, ASingleReadingEndsWithItsSpeech) {
    sending.CMDPLAYSynth();
    // With the countdown off, the sending counts as a single reading, so its end stops the cycle.
    cycleState.speechCountdown.enabled = false;
    engine.started();
    engine.finished();
    EXPECT_FALSE(cycleState.running);
}

TEST_F(SpeechSendingTest, OverrunningSendingsAreSkippedAndSaidOncePerRun) {
    // Each step: the message still sounds at the period's end (or not).
    struct Step {
        bool stillSounding;
        int spoken;  // sendings handed to the engine so far
        int notices; // skips said so far
    };
    // Traced: a skip starts a run and is said once; a period that sends but is followed by another
    // skip keeps the same run, two sendings in a row end it, and the next skip then starts a new
    // run and is said again.
    const Step steps[] = {
        {true, 1, 1},                 // skipped, said
        {true, 1, 1},                 // skipped again: not said twice
        {false, 2, 1},                // sent
        {true, 2, 1},                 // one period without a skip does not end the run
        {false, 3, 1}, {false, 4, 1}, // two in a row end it
        {true, 4, 2},                 // a new run is said
    };
    sending.startOrStop();
    engine.started();
    for (const Step& s : steps) {
        // A period that is not still sounding ends the speech before the period end, then starts
        // the new one; otherwise the period ends while the engine is still speaking.
        if (!s.stillSounding) {
            engine.finished();
            periodEnd();
            engine.started();
        } else {
            periodEnd();
        }
        EXPECT_EQ(engine.spoken.size(), s.spoken);
        EXPECT_EQ(dialogs.notices.size(), s.notices);
    }
    EXPECT_EQ(dialogs.notices.front(), SpeechSending::kMsgEnvoiSaute);
    // A new cycle forgets the last one's run.
    sending.cycleStarted();
    periodEnd();
    EXPECT_EQ(dialogs.notices.size(), 3);
}

TEST_F(SpeechSendingTest, AFailureBeforeTheFirstSampleFreesTheNextSendingAndIsSaidOnce) {
    sending.startOrStop();
    // The failure comes before any audio: nothing is keyed or published, the next period end hands
    // a new sending to the engine, and two equal failures give one notice.
    engine.failed(SpeechFailure::Synthesis, "plantage");
    periodEnd();
    engine.failed(SpeechFailure::Synthesis, "plantage");
    EXPECT_EQ(engine.spoken.size(), 2) << "nothing pending after a failure";
    EXPECT_EQ(dialogs.notices, QStringList({"Erreur de synthèse vocale : plantage"}));
    EXPECT_TRUE(published.empty()) << "a speech never heard is no sending";
    EXPECT_TRUE(log.filter("key").isEmpty());

    // An output failure is reported with its own wording.
    engine.failed(SpeechFailure::Output, "aucun serveur");
    EXPECT_EQ(dialogs.notices.last(), "Sortie audio indisponible : aucun serveur");
}

TEST_F(SpeechSendingTest, VoxSaysVoxFirstAndKeysNothing) {
    // With Vox keying each sending says "Vox" before the message and the transmitter is never
    // keyed.
    radio.keying = KeyingMethod::Vox;
    sending.startOrStop();
    engine.started();
    engine.finished();
    periodEnd();
    EXPECT_EQ(engine.spoken, QStringList({"Vox", "Il est 14H5", "Vox", "Il est 14H5"}));
    EXPECT_TRUE(log.filter("key").isEmpty());
}

TEST_F(SpeechSendingTest, AnUnavailableEngineOrEmptyTextStartsNothing) {
    engine.created = false;
    sending.startOrStop();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Synthèse vocale indisponible : moteur absent");
    EXPECT_FALSE(cycleState.running);

    engine.created = true;
    // With empty text the prompt is written both to the box and to the saved parameter, and
    // nothing starts.
    speech.text.clear();
    sending.startOrStop();
    EXPECT_EQ(speech.text, SpeechSending::kPromptTexte);
    EXPECT_EQ(params.get(Params::kTexte), SpeechSending::kPromptTexte);
    EXPECT_TRUE(engine.spoken.isEmpty());
    EXPECT_FALSE(cycleState.running);
}

TEST_F(SpeechSendingTest, SpeedAndVolume) {
    sending.SliderVoixSpeed_Change(120);
    EXPECT_EQ(speech.speedLabel, "120 mot(s)/min.");
    EXPECT_EQ(engine.speed, 120);
    // The fake refuses speeds below 100: the 20 is stored and labelled refused, while the engine
    // keeps 120.
    engine.minSpeed = 100;
    sending.SliderVoixSpeed_Change(20);
    EXPECT_EQ(speech.speedLabel, "20 mot(s)/min. (refusée)");
    EXPECT_EQ(params.get(Params::kSpeed), "20");
    EXPECT_EQ(engine.speed, 120);
    sending.SliderVolVoix_Change(50);
    EXPECT_EQ(file.volumeLabel, "Volume : 50%");
    EXPECT_EQ(engine.volume, 50);
}
