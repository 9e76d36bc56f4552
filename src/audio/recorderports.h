#pragma once

namespace ondrix {

// Told by the "Audio" page's devices: the input chosen changed, or the
// system's lists did.
class SoundDevicesListener {
public:
    virtual ~SoundDevicesListener() = default;
    virtual void inputChosen() = 0;
    virtual void devicesChanged() = 0;
};

} // namespace ondrix
