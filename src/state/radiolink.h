#pragma once

#include "state/viewtypes.h"

#include <optional>

namespace ondrix {

// How the transmitter is keyed: a line of the serial port, or the radio's own
// VOX (nothing keyed, the audio does it).
enum class KeyingMethod { Serial, Vox };

// The serial port's output line that keys the transmitter, in the order the
// PTT line combo lists them.
enum class PttLine { Rts, Dtr };

// Keying of the transmitter: serial line or VOX, the port and its search, the
// keyed state, the test button and the lock, and carrier detect.
struct RadioLinkState {
    KeyingMethod keying = KeyingMethod::Serial;
    bool serialKeying() const { return keying == KeyingMethod::Serial; }
    bool voxKeying() const { return keying == KeyingMethod::Vox; }
    ComboState pttLine{
        {QStringLiteral("RTS"), QStringLiteral("DTR")}, 0, QStringLiteral("RTS"), {}, true};
    // The line the combo shows chosen; none when it shows nothing.
    std::optional<PttLine> pttLineChosen() const {
        switch (pttLine.index) {
        case 0:
            return PttLine::Rts;
        case 1:
            return PttLine::Dtr;
        default:
            return std::nullopt;
        }
    }

    bool portPanelVisible = true;
    bool voxPanelVisible = false;
    bool searchPanelVisible = false;
    QString voxLabel = QStringLiteral("Activer le mode Vox sur\nvotre transmetteur.");
    ComboState portList;
    // Said on the serial panel while the adapter chosen for the port is absent.
    QString portNotice;
    ProgressBarState searchProgress{0.0f, 32.0f, 0.0f};
    QString searchLabel = QStringLiteral("Analyse du port COM\nen cours...");
    TimerState searchRetryTimer{false, 500};

    // The line is up (never with VOX, which keys no line).
    bool keyed = false;
    // The test button and the padlock hold the transmitter (shown from the
    // radio link's holders).
    bool testHeld = false;
    QString testToolTip;
    bool pttLocked = false;

    // Timing of the keyed line around a sending: the lead before its first
    // sample, the tail after its last (ms), and the longest the transmitter
    // may stay keyed (s, 0: no limit).
    static constexpr int kMaxLeadMs = 1000;
    static constexpr int kMaxTailMs = 2000;
    static constexpr int kMinTransmitLimitS = 10;
    static constexpr int kMaxTransmitLimitS = 3600;
    int pttLeadMs = 0;
    int pttTailMs = 0;
    int transmitLimitS = 0;
    // Releases the line once the tail is over (one tick).
    TimerState pttTailTimer{false, 0};
    // Watches the keyed time against the limit while keyed.
    TimerState transmitLimitTimer{false, 1000};

    bool carrierDetectOn = false;
    ComboState carrierLine{
        {QStringLiteral("CTS"), QStringLiteral("DSR"), QStringLiteral("DCD"), QStringLiteral("RI")},
        0,
        QStringLiteral("CTS"),
        {},
        false};
    bool carrierPresent = false;
    TimerState carrierTimer{false, 250};

    bool operator==(const RadioLinkState&) const = default;
};

inline QString pttLockToolTip(const RadioLinkState& r) {
    return r.pttLocked ? QStringLiteral("Déverrouillé le PTT")
                       : QStringLiteral("Verrouillé le PTT");
}

} // namespace ondrix
