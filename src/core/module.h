#pragma once

#include "core/clock.h"
#include "core/dialogs.h"
#include "core/events.h"
#include "core/feature.h"
#include "core/params.h"
#include "core/settingsregistry.h"
#include "core/stream.h"
#include "state/viewtypes.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace ondrix {

// What the modules share by type: the states they own (read by the front ends
// and, where a feature acts on another's facts, by that feature), the ports
// one feature offers another (small interfaces, declared by the feature that
// needs them), and the device services the station wires in.
class Links {
public:
    // A type and its const are one entry: a read-only user asks for `const T`.
    template <typename T> void provide(T& item) {
        items_[std::type_index(typeid(T))] = const_cast<std::remove_const_t<T>*>(&item);
    }
    template <typename... T> bool has() const { return ((find<T>() != nullptr) && ...); }
    template <typename T> T* find() const {
        const auto it = items_.find(std::type_index(typeid(T)));
        return it == items_.end() ? nullptr : static_cast<T*>(it->second);
    }
    // A link the program cannot run without: its absence is a wiring fault,
    // found at the first start of any test.
    template <typename T> T& get() const {
        if (T* item = find<T>())
            return *item;
        std::fprintf(stderr, "Ondrix: nothing provides %s\n", typeid(T).name());
        std::abort();
    }

private:
    std::unordered_map<std::type_index, void*> items_;
};

// The read-only face of the states, for the front ends.
class StateView {
public:
    explicit StateView(const Links& links) : links_(links) {}
    template <typename T> const T& get() const { return links_.get<const T>(); }

private:
    const Links& links_;
};

// A timer of a module: its state says whether it runs and how often; `tick`
// is what runs when it is due; `due`, for a countdown aimed at its grid, the
// ms to its next tick.
struct DrivenTimer {
    const TimerState* state = nullptr;
    std::function<void()> tick;
    std::function<qint64()> due;
};

// What every module is built with.
struct ModuleContext {
    Params& params;
    const EventBus& events;
    Dialogs& dialogs;
    const Clock& clock;
    Sleeper& sleeper;
    AudioStreams& streams;
    Links& links;
    // Runs a reaction to a device's notification as one step of the station:
    // the features it changed are redrawn afterwards.
    std::function<void(const std::function<void()>&)> step;

    // A state this module owns, for the other modules and the front ends.
    template <typename T> void own(T& state) { links.provide<T>(state); }
};

// Routes a command variant to one handler per command.
template <typename... F> struct Overloaded : F... { using F::operator()...; };
template <typename... F> Overloaded(F...) -> Overloaded<F...>;

// What a state looked like when its panels last drew it.
template <typename S> class Drawn {
public:
    // Adds the state's feature when it changed since it was drawn (always
    // when `all`), and remembers it as drawn.
    void check(const S& now, bool all, Features& changes) {
        if (!all && now == drawn_)
            return;
        drawn_ = now;
        changes.add(feature<S>());
    }

private:
    S drawn_;
};

// A feature of the station: its state, its commands and their execute, its
// timers, its settings, its part of start-up and shut-down. The application
// holds a list of them (app/modules.h); each also declares `Command` (a
// variant of its own command structs) with `void execute(const Command&)`,
// and `Tick` (an enum of its timers) with `void tick(Tick)`.
class FeatureModule {
public:
    virtual ~FeatureModule() = default;
    // Once every module is built: take what this one needs of the others and
    // provide its ports. Returns false, having done nothing, while something
    // it needs at once is not provided yet: it is asked again after the
    // others (a port used only later may be looked up when used).
    virtual bool connect(Links& links) {
        (void)links;
        return true;
    }
    // Once every module is connected: the ports that depend on each other
    // both ways (the cycle keys through the radio link, which stops the cycle).
    virtual void linked(Links& links) { (void)links; }
    // Its keys of the settings file; called in the list's order, which is the
    // order the savers run in.
    virtual void declareSettings(SettingsRegistry& registry) { (void)registry; }
    virtual std::vector<DrivenTimer> timers() { return {}; }
    virtual void setAppDir(const QString& dir) { (void)dir; }
    // Start-up, once the settings are applied: first every module's devices
    // (the port chosen, the voices listed), then what shows or starts.
    virtual void openDevices() {}
    virtual void startUp() {}
    // Shut-down: first everything stopped (before the settings are written),
    // then the devices released (after).
    virtual void stop() {}
    virtual void closeDevices() {}
    // After every step of the station (a command, a tick, a device's
    // notification), once its effects are in the states.
    virtual void afterStep() {}
    // The features whose state changed since they were last drawn.
    virtual void changes(bool all, Features& out) = 0;
};

} // namespace ondrix
