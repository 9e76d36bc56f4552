#pragma once

#include "beacon/beacon.h"
#include "core/clock.h"
#include "core/dialogs.h"
#include "core/events.h"
#include "core/params.h"
#include "core/services.h"
#include "core/settingsregistry.h"
#include "radiolink/seriallink.h"
#include "state/cycle.h"
#include "state/options.h"
#include "state/radiolink.h"
#include "state/shell.h"

#include <functional>

namespace ondrix {

// Keying of the transmitter on a serial line (RTS or DTR) or by the radio's
// VOX, the test button and the PTT lock, the choice and search of the serial
// port, and the carrier-detect input.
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
        const CycleState& cycle;
        ShellState& shell;
        const OptionsState& options;
    };

    RadioLink(State state, Params& params, Beacon& beacon, Services services);

    // Keying.
    SerialResult ActiverPTT();
    SerialResult DesactiverPTT();
    void PTTLock_Click();
    void CMDTest_MouseDown();
    void CMDTest_MouseUp();

    // Timing of the keyed line (lead, tail, longest keying).
    void DelaiPTT_Change(int ms);
    void MaintienPTT_Change(int ms);
    void DureeMaxEmission_Change(int seconds);
    // The tail after a sending is over: the line drops.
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
    // At shut-down: the lines dropped and the port closed.
    void closePort();

    // Transmitter, for file sendings.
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
    // The keyed state, said when it changes.
    void setKeyed(bool keyed);
    void heldPortMessage();
    // Keys; a held port gets one more open (and a message if that fails too),
    // a lost adapter the recovery. Returns what keying gave first.
    SerialResult keyWithRetry();
    // Points the link at the chosen port, closing it first when it is open on
    // another one (the link refuses a new number while open).
    void selectChosenPort();
    // After a sending: at once, or once the tail is over. False when the
    // adapter was found gone (the recovery ran).
    bool releaseSending();
    // Drops the line now, whatever asked for it; the lost-adapter recovery
    // when the lines cannot be set.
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
    const CycleState& cycle_;
    ShellState& shell_;
    const OptionsState& options_;
    Params& params_;
    Beacon& beacon_;
    Services s_;
    int chosenPort_ = 0;
    bool recovering_ = false;
    // The port held by another program is said once until a keying succeeds.
    bool heldPortSaid_ = false;
    qint64 keyedSinceMs_ = 0;
    // The remembered adapter, absent at start-up and not replaced since.
    QString missingDevice_;
};

} // namespace ondrix
