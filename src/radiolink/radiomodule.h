#pragma once

#include "core/module.h"
#include "core/ports.h"
#include "radiolink/radiocommands.h"
#include "radiolink/radiolink.h"

#include <optional>

namespace ondrix {

// The radio link: how the transmitter is keyed, the port, the test button and
// the lock, the keyed line's timing, carrier detect.
class RadioModule : public FeatureModule, private OnAir {
public:
    using Command = RadioCommand;
    using Tick = RadioTick;

    explicit RadioModule(ModuleContext& context);

    bool connect(Links& links) override;
    void declareSettings(SettingsRegistry& registry) override;
    std::vector<DrivenTimer> timers() override;
    void openDevices() override;
    void stop() override;
    void closeDevices() override;
    void changes(bool all, Features& out) override;

    void execute(const Command& command);
    void tick(Tick timer);

private:
    // Held, or keyed through the tail after a sending.
    bool onAir() const override { return radio_.keyed || link_->onAir(); }
    // True (and said) when the keying may not change now: a cycle runs.
    bool keyingLocked();

    ModuleContext& context_;
    RadioLinkState radio_;
    Drawn<RadioLinkState> drawn_;
    CycleControl* cycle_ = nullptr;
    std::optional<RadioLink> link_;
};

} // namespace ondrix
