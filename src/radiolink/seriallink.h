#pragma once

#include <QString>

namespace ondrix {

// What an open or a line change gave. Nodiscard: a keying failure nobody
// looks at is how a transmitter stays keyed.
enum class [[nodiscard]] SerialResult{
    Ok,
    // The port is already open, or held by another program.
    AlreadyOpen,
    // The line state cannot be set: the device has gone (adapter pulled out).
    StateCannotBeSet,
    // The port does not exist or cannot be opened for another reason.
    CannotOpen,
};

// The serial port as the radio link uses it: one port at a time, chosen by
// number, its two output lines (RTS, DTR) and its four modem-status inputs.
// Nothing else (speed, framing, data) is ever used.
class SerialLink {
public:
    virtual ~SerialLink() = default;

    // Selects the port (1 = first port of the port map) for the next open.
    // Refused (false) while the port is open. The number keeps the device it
    // stood for when chosen (or first opened, if it had none): devices that
    // come and go later never make it open another one.
    virtual bool setPortNumber(int number) = 0;
    virtual int portNumber() const = 0;
    // The device a port number stands for, for the operator to see; empty when
    // the number is outside the port map.
    virtual QString devicePath(int number) const = 0;
    // A name for that device that stays its own when other devices come and
    // go, so the operator's choice can be found again after a restart; empty
    // when the number has no device behind it.
    virtual QString deviceIdentity(int number) const = 0;
    // The number the device named by deviceIdentity() has now; 0 when it is
    // absent.
    virtual int portNumberOf(const QString& identity) const = 0;

    virtual bool isOpen() const = 0;
    virtual SerialResult open() = 0;
    // Closing drops RTS and DTR.
    virtual void close() = 0;

    virtual SerialResult setDTR(bool on) = 0;
    virtual SerialResult setRTS(bool on) = 0;

    // Modem-status inputs: non-zero while active; 0 when inactive or when no
    // port is usable. They never fail and have no side effect.
    virtual int CTS() = 0;
    virtual int DSR() = 0;
    virtual int DCD() = 0;
    virtual int RI() = 0;
};

} // namespace ondrix
