#pragma once

#include "core/module.h"
#include "core/ports.h"
#include "dtmf/dtmfcommands.h"
#include "dtmf/dtmflog.h"

#include <optional>

namespace ondrix {

// DTMF heard on the receiver: the decoder on the captured audio and the log
// of the "DTMF" page.
class DtmfModule : public FeatureModule, private CapturedBlocks {
public:
    using Command = DtmfCommand;
    using Tick = DtmfTick;

    explicit DtmfModule(ModuleContext& context);

    bool connect(Links& links) override;
    void declareSettings(SettingsRegistry& registry) override;
    std::vector<DrivenTimer> timers() override;
    void stop() override;
    void changes(bool all, Features& out) override;

    void execute(const Command& command);
    void tick(Tick timer);

private:
    void feed(std::span<const std::int16_t> block, int channels, int rate, bool heard) override {
        reception_.feed(block, channels, rate, heard);
    }

    DtmfLogState state_;
    Drawn<DtmfLogState> drawn_;
    DtmfReception reception_;
};

} // namespace ondrix
