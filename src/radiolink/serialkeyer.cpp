#include "radiolink/serialkeyer.h"

#include <utility>

namespace ondrix {

SerialKeyer::SerialKeyer(SerialLink& link, const RadioLinkState& radio,
                         std::function<void()> choosePort)
    : link_(link), radio_(radio), choosePort_(std::move(choosePort)) {}

KeyResult SerialKeyer::resultOf(SerialResult r) {
    switch (r) {
    case SerialResult::Ok:
        return KeyResult::Ok;
    case SerialResult::AlreadyOpen:
        return KeyResult::Busy;
    case SerialResult::StateCannotBeSet:
        return KeyResult::DeviceLost;
    case SerialResult::CannotOpen:
        break;
    }
    return KeyResult::Unavailable;
}

KeyResult SerialKeyer::open() {
    choosePort_();
    return link_.isOpen() ? KeyResult::Ok : resultOf(link_.open());
}

KeyResult SerialKeyer::key() {
    if (const KeyResult r = open(); r != KeyResult::Ok)
        return r;
    // No line chosen keys DTR, as anything but RTS always has. DTR is set
    // first either way: the order the lines have always changed in.
    const bool rts = radio_.pttLineChosen() == PttLine::Rts;
    SerialResult r = link_.setDTR(!rts);
    if (r == SerialResult::Ok)
        r = link_.setRTS(rts);
    if (r != SerialResult::Ok)
        return resultOf(r);
    keyed_ = true;
    return KeyResult::Ok;
}

KeyResult SerialKeyer::release() {
    // A closed port has both lines down already.
    if (link_.isOpen()) {
        SerialResult r = link_.setDTR(false);
        if (r == SerialResult::Ok)
            r = link_.setRTS(false);
        if (r != SerialResult::Ok)
            return resultOf(r);
    }
    keyed_ = false;
    return KeyResult::Ok;
}

void SerialKeyer::close() {
    keyed_ = false;
    if (!link_.isOpen())
        return;
    // Dropped by hand first: an adapter whose driver ignores HUPCL would
    // otherwise keep the transmitter keyed after the program is gone.
    static_cast<void>(link_.setRTS(false));
    static_cast<void>(link_.setDTR(false));
    link_.close();
}

} // namespace ondrix
