#pragma once

#include "core/clock.h"
#include "core/cyclecontrol.h"
#include "core/dialogs.h"
#include "core/events.h"
#include "core/params.h"
#include "core/services.h"
#include "core/settingsregistry.h"
#include "radiolink/holder.h"
#include "radiolink/keyer.h"
#include "radiolink/serialkeyer.h"
#include "radiolink/seriallink.h"
#include "state/options.h"
#include "state/radiolink.h"
#include "state/shell.h"

#include <functional>
#include <set>

namespace ondrix {

// Keying of the transmitter on a serial line (RTS or DTR) or by the radio's
// VOX, the test button and the PTT lock, the choice and search of the serial
// port, and the carrier-detect input.
//
// Whatever needs the transmitter keyed holds it (a sending, the test button,
// the padlock, a DTMF reply): the first holder keys it, and the line drops
// only when the last one lets go. How it is keyed is the Keyer's business.
class RadioLink : public Transmitter {
public:
    struct Services {
        SerialLink& serial;
        Dialogs& dialogs;
        Sleeper& sleeper;
        RecorderWindow& recorder;
        const EventBus& events;
        const Clock& clock;
    };
    struct State {
        RadioLinkState& radio;
        ShellState& shell;
        const OptionsState& options;
    };

    RadioLink(State state, Params& params, CycleControl& cycle, Services services);
    RadioLink(const RadioLink&) = delete;
    RadioLink& operator=(const RadioLink&) = delete;

    // Holding the transmitter. hold() keys it when nothing held it (or its
    // keying failed before); letGo() drops the line once no holder is left,
    // after the tail when a sending let go last. Letting go of a holder that
    // does not hold does nothing. Both say what keying or releasing gave
    // (Ok when nothing had to be done); the caller decides what a lost
    // device calls for.
    KeyResult hold(Holder holder);
    KeyResult letGo(Holder holder);
    const std::set<Holder>& holders() const { return holders_; }
    bool holds(Holder holder) const { return holders_.count(holder) > 0; }
    // Something holds the transmitter (with VOX, nothing is keyed for it).
    bool onAir() const { return !holders_.empty(); }

    // The line itself: keyed whoever asks, and dropped unless a holder
    // still holds it.
    KeyResult ActiverPTT();
    KeyResult DesactiverPTT();
    void PTTLock_Click();
    void CMDTest_MouseDown();
    void CMDTest_MouseUp();

    // Timing of the keyed line (lead, tail, longest keying).
    void DelaiPTT_Change(int ms);
    void MaintienPTT_Change(int ms);
    void DureeMaxEmission_Change(int seconds);
    // The tail after a sending is over: the line drops, unless a holder
    // came since.
    void pttTailTick();
    // The transmitter has been keyed longer than the limit: it is released
    // and the cycle stopped.
    void transmitLimitTick();

    // Keying mode, PTT line, port.
    void OptPORTCOM_Click();
    void OptVOX_Click();
    void ComboModeCOMPTT_Change(int index);
    void PortComList_Change(const QString& text);

    // Port search.
    void ChercherPortsCOM();
    void searchRetryTick() { ChercherPortsCOM(); }
    void IMGActualiser_Click() { ChercherPortsCOM(); }
    void ImgChercheCom_Click();

    // Carrier detect.
    void ChkCOR_Click(bool checked);
    void ComboModeCOMCOR_Change(int index);
    void carrierTick();

    // Around one sending (speech or file), when keying by the serial line:
    // keying retries the port once when it is held; a release that
    // finds the adapter gone runs the cable-unplugged recovery.
    // keyForStart returns false when keying failed with the port held, after
    // the one retry; the caller then skips the rest of its start steps.
    bool keyForStart();
    void releaseAtEnd();
    void cableUnplugged();
    // At start-up, once the settings are applied: unless keying by VOX, the
    // saved port is selected, or searched for when serial keying was chosen
    // and no port saved. Nothing is opened.
    void selectSavedPort();
    // At shut-down: every holder let go, the lines dropped and the port
    // closed.
    void closePort();

    // Transmitter: a sending holds the transmitter from its keying to its
    // release.
    bool keyForSending() override;
    void releaseAfterSending() override;
    bool keyForSpeech() override { return keyForStart(); }
    bool releaseAfterSpeech() override;
    int leadMs() const override;

    // The port number the operator chose (0: none yet).
    int chosenPort() const { return chosenPort_; }

    // The radio link's keys of the settings file and how they are applied at
    // start-up (each control writes its own key when changed).
    void declareSettings(SettingsRegistry& registry);

    // Longest search: beyond this many port numbers a search would freeze the
    // window for minutes at a time.
    static constexpr int kMaxPortsSearched = 255;
    static constexpr int kWaitPerPortMs = 150;

    static const QString kMsgCableDebranche;
    static const QString kMsgDureeMax;
    // [Station] key: the identity of the device behind the port chosen.
    static const QString kPortSerieKey;

private:
    // The keying method chosen.
    const Keyer& keyer() const;
    Keyer& keyer();
    // Another keying method: every holder let go, the old method's device
    // let go of.
    void changeKeying(KeyingMethod method);
    // The keyed state, said when it changes.
    void setKeyed(bool keyed);
    // The holders as the window shows them (test button, padlock).
    void showHolders();
    // Every holder let go at once, the line left as it is.
    void forgetHolders();
    void heldPortMessage();
    // Holds for a sending; a busy device gets one more open (and a message
    // if that fails too), a lost one the recovery. Returns what keying gave
    // first.
    KeyResult holdForSending();
    // Points the link at the chosen port, closing it first when it is open on
    // another one (the link refuses a new number while open).
    void selectChosenPort();
    // A sending lets go; false when the adapter was found gone (the
    // recovery ran).
    bool releaseSending();
    // Drops the line now, the tail cancelled; the lost-adapter recovery when
    // it cannot be dropped. Nothing may hold it.
    bool releaseNow();
    // Remembers the device behind the port just chosen (PortSerie).
    void rememberChosenDevice();
    // Chooses a port as the list's change does, and lists it when the list
    // does not hold it (no search has filled the list at start-up).
    void selectShownPort(const QString& text);
    // Chooses the adapter found absent at start-up once it is back.
    // Returns whether it did.
    bool takeUpMissingDevice();

    RadioLinkState& radio_;
    ShellState& shell_;
    const OptionsState& options_;
    Params& params_;
    CycleControl& cycle_;
    Services s_;
    SerialKeyer serialKeyer_;
    VoxKeyer voxKeyer_;
    std::set<Holder> holders_;
    int chosenPort_ = 0;
    bool recovering_ = false;
    // The port held by another program is said once until a keying succeeds.
    bool heldPortSaid_ = false;
    qint64 keyedSinceMs_ = 0;
    // The remembered adapter, absent at start-up and not replaced since.
    QString missingDevice_;
};

} // namespace ondrix
