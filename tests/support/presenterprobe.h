#pragma once

#include "app/mainpresenter.h"

namespace ondrix {

// What a logic test sets up or looks at behind the commands: the settings
// arrays, a feature's state or its logic object. The front ends have no
// such access; a test uses it only where no command or state says it.
struct PresenterProbe {
    // A feature's state, writable.
    class States {
    public:
        explicit States(MainPresenter& p) : p_(&p) {}
        template <typename T> T& get() const { return p_->links_.get<T>(); }

    private:
        MainPresenter* p_;
    };
    static States states(MainPresenter& p) { return States(p); }
    // A feature's logic object (Beacon, RadioLink, Recorder, DtmfReception,
    // TriggerWindows) or a port.
    template <typename T> static T& get(MainPresenter& p) { return p.links_.get<T>(); }
    static Params& params(MainPresenter& p) { return p.params_; }
    static Settings& settings(MainPresenter& p) { return p.settings_; }
};

} // namespace ondrix
