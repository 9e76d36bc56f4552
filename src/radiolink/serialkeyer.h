#pragma once

#include "radiolink/keyer.h"
#include "radiolink/seriallink.h"
#include "state/radiolink.h"

#include <functional>

namespace ondrix {

// Keys the transmitter on an output line of the serial port (RTS or DTR, as
// the state shows it chosen), the other line held down.
class SerialKeyer : public Keyer {
public:
    // `choosePort` points the link at the port chosen before each open.
    SerialKeyer(SerialLink& link, const RadioLinkState& radio, std::function<void()> choosePort);

    KeyResult open() override;
    KeyResult key() override;
    KeyResult release() override;
    void close() override;
    bool keyed() const override { return keyed_ && link_.isOpen(); }
    int leadMs() const override { return radio_.pttLeadMs; }

    static KeyResult resultOf(SerialResult r);

private:
    SerialLink& link_;
    const RadioLinkState& radio_;
    std::function<void()> choosePort_;
    bool keyed_ = false;
};

} // namespace ondrix
