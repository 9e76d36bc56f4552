#pragma once

#include "beacon/beaconcycle.h"
#include "beacon/sendinglinks.h"
#include "core/clock.h"
#include "core/dialogs.h"
#include "core/events.h"
#include "core/params.h"
#include "core/services.h"
#include "message/speechengine.h"
#include "state/cycle.h"
#include "state/filemessage.h"
#include "state/radiolink.h"
#include "state/speech.h"

namespace ondrix {

// The spoken message's sendings: the text spoken with its tags replaced, the
// engine's started/finished/failed notifications keying and releasing the
// transmitter, the sending skipped while the last one still sounds, and the
// engine's speed and volume.
class SpeechSending : public CycleSending {
public:
    struct Services {
        SpeechEngine& speaker;
        Dialogs& dialogs;
        // Read once per message for its tags.
        const Clock& clock;
        const EventBus& events;
    };
    struct State {
        // Its countdown, speaking, the bar's share of the message.
        CycleState& cycle;
        SpeechState& speech;
        // The volume label both volume sliders share.
        FileMessageState& file;
        const RadioLinkState& radio;
    };
    struct Links {
        RunningCycle& cycle;
        OutputTroubles& output;
    };

    SpeechSending(State state, Params& params, Services services, Links links);

    // Keys the transmitter around spoken sendings; none until set.
    void setTransmitter(Transmitter* t) { transmitter_ = t; }

    // The speech cycle's start/stop, as the button and the time windows ask.
    void BoutonPLAYSynth();
    void CMDPLAYSynth();
    void CMDSTOPSynth();
    // Hands a text to the speech engine, and says so once it is heard.
    void say(const QString& text);

    void speechStarted();
    void speechFinished();
    void speechFailed(SpeechFailure failure, const QString& reason);
    void speechDurationTick();

    void SliderVoixSpeed_Change(int value);
    void SliderVolVoix_Change(int value);
    // The engine is given the speed the slider shows (it starts at its own).
    void applySpeechSpeed();

    // CycleSending
    // The button: in VOX mode the word "Vox" goes first, stop click included.
    void startOrStop() override;
    void sendAtPeriodEnd() override;
    void cycleStarted() override;

    static const QString kMsgEnvoiSaute;
    static const QString kMsgErreurSynthese;
    static const QString kMsgSyntheseIndisponible;
    static const QString kPromptTexte;

private:
    // One spoken sending: the message with its tags replaced.
    void sendSpeech();
    void releaseSpeech();
    // Whether speech can be sent; says why not.
    bool speechUsable();

    CycleState& cycle_;
    SpeechState& speech_;
    FileMessageState& file_;
    const RadioLinkState& radio_;
    Params& params_;
    Services s_;
    RunningCycle& running_;
    OutputTroubles& output_;
    Transmitter* transmitter_ = nullptr;
    // A spoken sending handed to the engine and not yet ended: the next
    // period's sending waits for nobody, it is skipped.
    bool speechPending_ = false;
    // Its first sample has been heard.
    bool speechSounding_ = false;
    bool speechKeyed_ = false;
    bool speechFailedMidway_ = false;
    // What was handed to the engine, said once it is heard.
    QString speechHeard_;
    // Each of these is said once per run of the same trouble, until a sending
    // goes out whole again.
    bool overrunSaid_ = false;
    bool skippedLastPeriod_ = false;
    bool speechErrorSaid_ = false;
};

} // namespace ondrix
