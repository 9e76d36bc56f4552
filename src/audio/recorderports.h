#pragma once

namespace ondrix {

// The beacon's "record between sendings" box, ticked or unticked by the
// recorder's panel.
class RecordBetweenSendings {
public:
    virtual ~RecordBetweenSendings() = default;
    virtual void setRecordBetweenSendings(bool on) = 0;
};

// Told by the "Audio" page's devices: the input chosen changed, or the
// system's lists did.
class SoundDevicesListener {
public:
    virtual ~SoundDevicesListener() = default;
    virtual void inputChosen() = 0;
    virtual void devicesChanged() = 0;
};

} // namespace ondrix
