#pragma once

#include "state/cycle.h"

namespace ondrix {

// The period bar's rules, shared by the cycle and the parts that start and
// stop its sendings.

// The cover lifted: the whole bar shows again.
inline void uncoverPeriodBar(CycleState& cycle) {
    cycle.barCover.left = 0;
    cycle.barCover.width = kPeriodBarUnits;
}

// False when the value is outside the bar's range (the bar keeps its value).
inline bool setPeriodBarValue(CycleState& cycle, float value) {
    auto& pb = cycle.periodBar;
    if (value < pb.min || value > pb.max)
        return false; // error 380: invalid property value
    pb.value = value;
    return true;
}

} // namespace ondrix
