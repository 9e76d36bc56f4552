#pragma once

#include "core/params.h"
#include "core/services.h"
#include "state/cycle.h"
#include "state/options.h"
#include "state/shell.h"

namespace ondrix {

// The beacon's options on the "Paramètres" page: recording between sendings,
// the process priority, and the longest period's field.
class BeaconOptions {
public:
    struct Services {
        RecorderWindow& recorder;
        ProcessPriority& priority;
    };
    struct State {
        OptionsState& options;
        // Recording between sendings shows the page it belongs to.
        ShellState& shell;
        // The longest period's text.
        CycleState& cycle;
    };

    BeaconOptions(State state, Params& params, Services services);

    void chkRec_Click(bool checked);
    void ComboPriorite_Change(int index);
    void TxtTpsMax_Change(const QString& text);

private:
    OptionsState& options_;
    ShellState& shell_;
    CycleState& cycle_;
    Params& params_;
    Services s_;
};

} // namespace ondrix
