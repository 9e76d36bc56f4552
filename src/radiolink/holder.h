#pragma once

namespace ondrix {

// What holds the transmitter keyed. The line stays up while any of them
// holds it, and drops only when the last one lets go.
enum class Holder {
    // A sending of the beacon (a file or a spoken message).
    Sending,
    // A reply keyed from the DTMF keypad.
    Dtmf,
    // The test button, while it is pressed.
    Test,
    // The padlock, until it is opened again.
    Padlock,
};

} // namespace ondrix
