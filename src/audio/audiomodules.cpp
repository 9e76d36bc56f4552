/*
 * Wires the sound devices' choice and the recorder into the station as feature modules. Each
 * module registers its state with the context at construction, builds its logic object in
 * connect() from the links it needs, then publishes the ports other modules use. In linked() it
 * takes the ports those modules provided; RecorderModule also hands its four timers to the timer
 * driver. Commands arrive as variants and go through std::visit to the logic's handlers, and ticks
 * come back through tick(). changes() hands the state to its Drawn record, which adds the feature
 * to redraw.
 */
#include "audio/audiomodules.h"

namespace ondrix {

// ---------------------------------------------------------------- sound devices

SoundDevicesModule::SoundDevicesModule(ModuleContext& context) : context_(context) {
    context.own(devices_);
}

SoundDevicesModule::~SoundDevicesModule() {
    // The system's callback captures this module, so it is cleared before the module goes; system_
    // stays null when connect() never ran, and then nothing was set.
    if (system_)
        system_->onChanged = nullptr;
}

bool SoundDevicesModule::connect(Links& links) {
    system_ = &links.get<SoundDevices>();
    // The choice can only be built here, once the shell state and the services are found; every
    // later method dereferences choice_, so each must run after connect().
    choice_.emplace(devices_, links.get<ShellState>(), context_.params,
                    SoundDeviceChoice::Services{*system_, links.get<Launcher>()});
    links.provide<SoundDeviceChoice>(*choice_);
    // The module answers for OutputPresence itself, through a private base whose absentOutput()
    // forwards to the choice.
    links.provide<OutputPresence>(*this);
    return true;
}

void SoundDevicesModule::linked(Links& links) {
    // The lists follow the system's devices; the capture takes up an input
    // that came back.
    SoundDevicesListener* listener = links.find<SoundDevicesListener>();
    system_->onChanged = [this, listener] {
        // The work is handed to context_.step instead of running in the callback, and the choice
        // updates its lists before the listener reads them.
        context_.step([this, listener] {
            choice_->devicesChanged();
            if (listener)
                listener->devicesChanged();
        });
    };
    // The same listener, possibly null, is also given to the choice.
    choice_->setListener(listener);
}

void SoundDevicesModule::declareSettings(SettingsRegistry& registry) {
    choice_->declareSettings(registry);
}

void SoundDevicesModule::changes(bool all, Features& out) {
    drawn_.check(devices_, all, out);
}

void SoundDevicesModule::execute(const Command& command) {
    SoundDeviceChoice& d = *choice_;
    // std::visit needs a handler for every alternative of SoundDevicesCommand, so a new command
    // does not compile until it is mapped here.
    std::visit(Overloaded{
                   [&](const cmd::ChooseInput& c) { d.ComboAudioIN_Change(c.index); },
                   [&](const cmd::ChooseOutput& c) { d.ComboAudioOUT_Change(c.index); },
                   [&](const cmd::OpenInputMixer&) { d.ImgParamIN_Click(); },
                   [&](const cmd::OpenOutputMixer&) { d.ImgParamOUT_Click(); },
               },
               command);
}

// ---------------------------------------------------------------- recorder

RecorderModule::RecorderModule(ModuleContext& context) : context_(context) {
    context.own(state_);
}

bool RecorderModule::connect(Links& links) {
    // The recorder is built here because it needs other modules' states and services; the radio
    // link and device states are taken as const, and the free-space service is looked up with
    // find(), so it may be absent.
    recorder_.emplace(
        Recorder::State{state_, links.get<OptionsState>(), links.get<const RadioLinkState>(),
                        links.get<const SoundDevicesState>(), links.get<ShellState>()},
        context_.params,
        Recorder::Services{links.get<AudioInput>(), links.get<Launcher>(), context_.dialogs,
                           context_.clock, context_.events, context_.streams,
                           links.find<const audio::FreeSpace>()});
    // The same recorder is provided under two ports, and the module itself answers as
    // CaptureKeeper and SoundDevicesListener, forwarding both to the recorder.
    links.provide<RecorderWindow>(*recorder_);
    links.provide<Recorder>(*recorder_);
    links.provide<CaptureKeeper>(*this);
    links.provide<SoundDevicesListener>(*this);
    return true;
}

void RecorderModule::linked(Links& links) {
    // The recorder hears the station's own signal while it sends; the
    // beacon's box and the decoder are connected after it.
    recorder_->link(Recorder::Links{&links.get<OnAirBoard>(),
                                    links.find<audio::RecordBetweenSendings>(),
                                    links.find<CapturedBlocks>()});
}

void RecorderModule::declareSettings(SettingsRegistry& registry) {
    recorder_->declareSettings(registry);
}

std::vector<DrivenTimer> RecorderModule::timers() {
    // Each timer has an empty due function, so the timer driver runs it as a repeating timer at
    // the interval its state holds, started and stopped by that state's enabled flag.
    return {{&state_.pollTimer, [this] { tick(Tick::Poll); }, {}},
            {&state_.squelchTimer, [this] { tick(RecorderTick::SquelchClose); }, {}},
            {&state_.purgeTimer, [this] { tick(RecorderTick::SmallFilePurge); }, {}},
            {&state_.inputRetryTimer, [this] { tick(RecorderTick::InputRetry); }, {}}};
}

void RecorderModule::setAppDir(const QString& dir) {
    recorder_->setAppDir(dir);
}

void RecorderModule::startUp() {
    // Listening asked for while the settings were applied starts now that
    // the devices are known.
    recorder_->startUpDone();
}

// Decoding is switched off before the recorder unloads.
void RecorderModule::stop() {
    // The recording ends whole, flushed to disk and said, before the process
    // goes; the box "REC ON" is kept for the next start, as is the decoding
    // switch.
    recorder_->setDecoding(false);
    recorder_->unload();
}

void RecorderModule::afterStep() {
    // Runs after every step, so the on-air state is noted as soon as the step changes it.
    recorder_->noteOnAir();
}

void RecorderModule::changes(bool all, Features& out) {
    drawn_.check(state_, all, out);
}

void RecorderModule::inputChosen() {
    recorder_->inputChosen();
}

void RecorderModule::devicesChanged() {
    recorder_->devicesChanged();
}

void RecorderModule::execute(const Command& command) {
    Recorder& r = *recorder_;
    // As with the devices, every alternative of RecorderCommand must have a handler here; each is
    // forwarded unchanged to one recorder method.
    std::visit(Overloaded{
                   [&](const cmd::SetSquelch& c) { r.SliderSquelch_Change(c.value); },
                   [&](const cmd::ChooseRecorderInput& c) { r.RecorderDevice_Change(c.index); },
                   [&](const cmd::ChooseRecordingRate& c) { r.RecorderRate_Change(c.index); },
                   [&](const cmd::SetStereo& c) { r.ChkStereo_Click(c.checked); },
                   [&](const cmd::SetFilter& c) { r.ChkFiltre_Click(c.checked); },
                   [&](const cmd::SetSpectrum& c) { r.ChkSpectre_Click(c.checked); },
                   [&](const cmd::SetRecording& c) { r.ChkEnr_Click(c.checked); },
                   [&](const cmd::SetGain& c) { r.SliderGain_Change(c.value); },
                   [&](const cmd::SetSmallFileSize& c) { r.SliderKO_Change(c.value); },
                   [&](const cmd::SetFileNameTemplate& c) { r.txtNomFichier_Change(c.text); },
                   [&](const cmd::OpenRecordingMixer&) { r.RecorderMixer_Click(); },
                   [&](const cmd::OpenRecording& c) { r.File1_DblClick(c.row); },
                   [&](const cmd::SelectRecording& c) { r.File1_Click(c.row); },
                   [&](const cmd::DeleteRecording&) { r.CMDSuppr_Click(); },
                   [&](const cmd::DeleteRecordingFromList&) { r.File1_KeyDown(46); },
                   [&](const cmd::PointAtRecordings&) { r.File1_MouseMove(); },
                   [&](const cmd::ShowRecorder&) { r.showPanel(); },
                   [&](const cmd::ClearSaturation&) { r.RecorderMeter_Click(); },
                   [&](const cmd::CloseRecorder&) { r.RecorderClose_Click(); },
                   [&](const cmd::SetMeterShown& c) { r.setMeterShown(c.checked); },
               },
               command);
}

void RecorderModule::tick(Tick timer) {
    // Tick::Poll and RecorderTick::Poll name the same value; each tick calls exactly one recorder
    // method.
    switch (timer) {
    case Tick::Poll:
        recorder_->pollTick();
        break;
    case RecorderTick::SquelchClose:
        recorder_->squelchTick();
        break;
    case RecorderTick::SmallFilePurge:
        recorder_->purgeTick();
        break;
    case RecorderTick::InputRetry:
        recorder_->inputRetryTick();
        break;
    }
}

} // namespace ondrix
