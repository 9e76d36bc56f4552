#pragma once

namespace ondrix {

// What the radio link asks of the beacon cycle: whether it runs, and to stop
// it when the transmitter must let go (the longest keying reached, a lost
// adapter) or the test button takes the line over.
class CycleControl {
public:
    virtual ~CycleControl() = default;
    // A cycle runs, or a spoken sending still sounds.
    virtual bool cycleRunning() const = 0;
    // Stops the cycle of the mode chosen (file or speech) and its sending.
    virtual void stopCycle() = 0;
    // Stops the file cycle and its sending.
    virtual void stopFileCycle() = 0;
};

} // namespace ondrix
