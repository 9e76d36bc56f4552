#pragma once

namespace ondrix {

// What keying or releasing gave. Nodiscard: a keying failure nobody looks at
// is how a transmitter stays keyed.
enum class [[nodiscard]] KeyResult{
    Ok,
    // The device is held by another program.
    Busy,
    // The device has gone (an adapter pulled out): the recovery runs.
    DeviceLost,
    // No device to key, or it cannot be opened for another reason.
    Unavailable,
};

// One way of keying the transmitter (a serial line, the radio's VOX, ...).
// The radio link decides when; a keyer only knows how.
class Keyer {
public:
    virtual ~Keyer() = default;
    // Takes the device without keying it: a device held by another program
    // may be free a moment later.
    virtual KeyResult open() = 0;
    // Keys the transmitter (again, when it is keyed already).
    virtual KeyResult key() = 0;
    // Unkeys it; Ok when nothing is keyed any more.
    virtual KeyResult release() = 0;
    // Unkeys it and lets go of the device (shut-down, another method chosen).
    // Failures mean the device is gone, and whatever it keyed with it.
    virtual void close() = 0;
    // A line of ours keys the transmitter now.
    virtual bool keyed() const = 0;
    // Silence to play between keying and the first sample, for the
    // transmitter to be on the air when it comes.
    virtual int leadMs() const = 0;
};

// The radio keys itself on the audio: nothing to key, no lead.
class VoxKeyer : public Keyer {
public:
    KeyResult open() override { return KeyResult::Ok; }
    KeyResult key() override { return KeyResult::Ok; }
    KeyResult release() override { return KeyResult::Ok; }
    void close() override {}
    bool keyed() const override { return false; }
    int leadMs() const override { return 0; }
};

} // namespace ondrix
