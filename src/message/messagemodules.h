#pragma once

#include "core/module.h"
#include "core/ports.h"
#include "message/messagecommands.h"
#include "message/operatorinfo.h"
#include "message/voices.h"
#include "state/operatordetails.h"

#include <optional>

namespace ondrix {

// The speech message's text as the operator edits it: the selection of a
// tag under the caret, the tag list, line breaks.
class MessageEditModule : public FeatureModule {
public:
    using Command = MessageEditCommand;
    using Tick = MessageEditTick;

    explicit MessageEditModule(ModuleContext& context) : context_(context) {}

    bool connect(Links& links) override;
    void changes(bool, Features&) override {}

    void execute(const Command& command);
    void tick(Tick) {}

private:
    void selectInMessage(int start, int length);
    // Replaces a selection of the message (clamped to it) and puts the caret
    // after what was put in.
    void replaceInMessage(int selStart, int selLength, const QString& with);

    ModuleContext& context_;
    SpeechState* speech_ = nullptr;
    ShellState* shell_ = nullptr;
};

// The installed voices and the speech engine's trouble frame.
class VoicesModule : public FeatureModule {
public:
    using Command = VoicesCommand;
    using Tick = VoicesTick;

    explicit VoicesModule(ModuleContext& context) : context_(context) {}

    bool connect(Links& links) override;
    void declareSettings(SettingsRegistry& registry) override;
    void openDevices() override;
    void changes(bool, Features&) override {}

    void execute(const Command& command);
    void tick(Tick) {}

private:
    ModuleContext& context_;
    SpeechState* speech_ = nullptr;
    std::optional<VoiceCatalogue> voices_;
};

// The operator's details (name, callsign, QTH and its spelling).
class OperatorModule : public FeatureModule {
public:
    using Command = OperatorCommand;
    using Tick = OperatorTick;

    explicit OperatorModule(ModuleContext& context);

    bool connect(Links& links) override;
    void changes(bool all, Features& out) override;

    void execute(const Command& command);
    void tick(Tick) {}

private:
    ModuleContext& context_;
    OperatorDetailsState details_;
    Drawn<OperatorDetailsState> drawn_;
    OperatorInfo info_;
    ShellState* shell_ = nullptr;
};

} // namespace ondrix
