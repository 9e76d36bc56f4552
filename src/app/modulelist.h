#pragma once

#include "core/module.h"

#include <memory>
#include <tuple>
#include <type_traits>
#include <variant>

namespace ondrix {

// The modules of the station by type: their commands and ticks gathered in
// one variant each, routed to the module that declares them.
template <typename... Modules> class ModuleList {
public:
    using Command = std::variant<typename Modules::Command...>;
    using Tick = std::variant<typename Modules::Tick...>;

    explicit ModuleList(ModuleContext& context) : modules_(std::make_unique<Modules>(context)...) {}

    // Every module, in the list's order.
    template <typename F> void each(F&& f) {
        (f(static_cast<FeatureModule&>(*get<Modules>())), ...);
    }

    template <typename M> M* get() { return std::get<std::unique_ptr<M>>(modules_).get(); }

    void execute(const Command& command) {
        std::visit([this](const auto& own) { (executeIn<Modules>(own), ...); }, command);
    }
    void tick(const Tick& timer) {
        std::visit([this](auto own) { (tickIn<Modules>(own), ...); }, timer);
    }

private:
    template <typename M, typename C> void executeIn(const C& command) {
        if constexpr (std::is_same_v<C, typename M::Command>)
            get<M>()->execute(command);
    }
    template <typename M, typename T> void tickIn(T timer) {
        if constexpr (std::is_same_v<T, typename M::Tick>)
            get<M>()->tick(timer);
    }

    std::tuple<std::unique_ptr<Modules>...> modules_;
};

} // namespace ondrix
