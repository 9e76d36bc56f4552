/*
 * Declares the module that owns the beacon cycle's states and the Beacon acting on them. It serves
 * the FeatureModule hooks, plus execute() and tick() for commands and timers. Its OnAir and
 * RecordBetweenSendings roles are private, reached only through the links it registers with in
 * connect().
 */
#pragma once

#include "audio/recorder.h"
#include "beacon/beacon.h"
#include "beacon/cyclecommands.h"
#include "core/module.h"
#include "core/ports.h"

#include <optional>

namespace ondrix {

// The beacon cycle: its countdowns, the message file and the speech sending,
// and the options of the "Paramètres" page it acts on.
class CycleModule : public FeatureModule, private OnAir, private audio::RecordBetweenSendings {
public:
    using Command = CycleCommand;
    using Tick = CycleTick;

    explicit CycleModule(ModuleContext& context);
    ~CycleModule() override;

    bool connect(Links& links) override;
    void linked(Links& links) override;
    void declareSettings(SettingsRegistry& registry) override;
    std::vector<DrivenTimer> timers() override;
    void startUp() override;
    void stop() override;
    void changes(bool all, Features& out) override;

    void execute(const Command& command);
    void tick(Tick timer);

private:
    bool onAir() const override;
    void setRecordBetweenSendings(bool on) override;

    ModuleContext& context_;
    CycleState cycle_;
    FileMessageState file_;
    SpeechState speech_;
    // Kept whole, not as Drawn, because changes() splits the countdown from the rest of the cycle.
    CycleState drawnCycle_;
    Drawn<FileMessageState> drawnFile_;
    Drawn<SpeechState> drawnSpeech_;
    FilePlayer* player_ = nullptr;
    SpeechEngine* speaker_ = nullptr;
    // Empty until connect(), since the Beacon needs parts that only the links can give.
    std::optional<Beacon> beacon_;
};

} // namespace ondrix
