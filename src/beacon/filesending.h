#pragma once

#include "beacon/beaconcycle.h"
#include "beacon/fileplayer.h"
#include "beacon/sendinglinks.h"
#include "core/dialogs.h"
#include "core/events.h"
#include "core/params.h"
#include "core/services.h"
#include "state/cycle.h"
#include "state/filemessage.h"
#include "state/radiolink.h"

namespace ondrix {

// The message file and its sendings: the file chosen (open dialog, recent
// list), its length, the player's volume and mute, and each play keyed
// before its first sample and released once its last one is heard.
class FileSending : public CycleSending {
public:
    struct Services {
        FilePlayer& player;
        Dialogs& dialogs;
        const EventBus& events;
    };
    struct State {
        // Its countdown, the start blocked without a file, the bar.
        CycleState& cycle;
        FileMessageState& file;
        const RadioLinkState& radio;
    };
    struct Links {
        RunningCycle& cycle;
        OutputTroubles& output;
    };

    FileSending(State state, Params& params, Services services, Links links);

    // Keys the transmitter around file sendings; none until set.
    void setTransmitter(Transmitter* t) { transmitter_ = t; }

    void CMDOuvrir_Click();
    void ComboFichierRecent_Change(int index);
    void SliderVolWMP_Change(int value);
    void CHKMute_Click(bool checked);

    // The file cycle's start/stop, as the button and the time windows ask.
    void BoutonPLAY();
    void CMDPLAY();
    void CMDSTOP();
    // The next sending of a running cycle.
    void RelireFichier();
    // Opens the file chosen and shows its length; the period leaves it room.
    void InfosFichier();

    void playerFinished();
    void playerOutputFailed();

    // CycleSending
    void startOrStop() override { BoutonPLAY(); }
    void sendAtPeriodEnd() override { RelireFichier(); }
    void cycleStarted() override {}

    static const QString kMsgFichierInvalide;
    static const QString kOpenFilter;

private:
    enum class Sending { Sent, BadFile, NoOutput, Refused };
    // Starts the loaded file, keyed when the transmitter allows the sending.
    Sending sendFile();
    void releaseFile();
    void endFileSending();
    bool fileTabSelected() const { return cycle_.mode == MessageMode::File; }

    CycleState& cycle_;
    FileMessageState& file_;
    const RadioLinkState& radio_;
    Params& params_;
    Services s_;
    RunningCycle& running_;
    OutputTroubles& output_;
    Transmitter* transmitter_ = nullptr;
    bool fileKeyed_ = false;
    bool fileSounding_ = false;
};

} // namespace ondrix
