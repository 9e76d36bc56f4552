/*
 * Declares the modules for the "Audio" page's device lists and for the receive side. Each keeps
 * its state and its Drawn record, and holds its logic in a std::optional, because that logic can
 * only be built in connect(), once the links are known. The ports they answer for are private
 * bases whose overrides forward to that logic, so other modules reach them only through those
 * ports. execute() and tick() take the variant and enum declared with the commands.
 */
#pragma once

#include "audio/audiocommands.h"
#include "audio/recorder.h"
#include "audio/recorderports.h"
#include "audio/sounddevices.h"
#include "core/module.h"
#include "core/ports.h"

#include <optional>

namespace ondrix {

// The "Audio" page's sound devices: the lists, the choice of each by id.
class SoundDevicesModule : public FeatureModule, private OutputPresence {
public:
    using Command = SoundDevicesCommand;
    using Tick = SoundDevicesTick;

    explicit SoundDevicesModule(ModuleContext& context);
    ~SoundDevicesModule() override;

    bool connect(Links& links) override;
    void linked(Links& links) override;
    void declareSettings(SettingsRegistry& registry) override;
    void changes(bool all, Features& out) override;

    void execute(const Command& command);
    void tick(Tick) {}

private:
    // Forwards to the choice, so it may only be asked after connect().
    QString absentOutput() const override { return choice_->absentOutput(); }

    ModuleContext& context_;
    SoundDevicesState devices_;
    Drawn<SoundDevicesState> drawn_;
    SoundDevices* system_ = nullptr;
    std::optional<SoundDeviceChoice> choice_;
};

// The receive side: listening, meter, squelch, recordings, spectrum.
class RecorderModule : public FeatureModule, private CaptureKeeper, private SoundDevicesListener {
public:
    using Command = RecorderCommand;
    using Tick = RecorderTick;

    explicit RecorderModule(ModuleContext& context);

    bool connect(Links& links) override;
    void linked(Links& links) override;
    void declareSettings(SettingsRegistry& registry) override;
    std::vector<DrivenTimer> timers() override;
    void setAppDir(const QString& dir) override;
    void startUp() override;
    void stop() override;
    void afterStep() override;
    void changes(bool all, Features& out) override;

    void execute(const Command& command);
    void tick(Tick timer);

private:
    // Another module asks through CaptureKeeper to keep the capture running, which turns the
    // recorder's decoding on or off.
    void keepCapture(bool on) override { recorder_->setDecoding(on); }
    void inputChosen() override;
    void devicesChanged() override;

    ModuleContext& context_;
    RecorderState state_;
    Drawn<RecorderState> drawn_;
    std::optional<Recorder> recorder_;
};

} // namespace ondrix
