/*
 * Wraps a Beacon around the module's own cycle, file and speech states, and routes commands, timer
 * ticks and the file player's and speech engine's notifications to it. connect() builds the Beacon
 * only once the recorder window and the output presence are linked, then offers it as Beacon and
 * CycleControl and registers the module as an on-air source and as the record-between-sendings
 * handler. linked() then gives the Beacon its transmitter. startUp(), stop(), execute(), tick()
 * and declareSettings() all dereference beacon_, so they need connect() to have succeeded first.
 * changes() compares the states with copies of what was last drawn to report which features moved.
 */
#include "beacon/cyclemodule.h"

#include "message/tags.h"

namespace ondrix {

CycleModule::CycleModule(ModuleContext& context) : context_(context) {
    // The label follows the slider's starting value: a value of 60 gives "60 sec.".
    cycle_.periodLabel = QString::number(cycle_.periodSlider.value) + QStringLiteral(" sec.");
    context.own(cycle_);
    context.own(file_);
    context.own(speech_);
}

CycleModule::~CycleModule() {
    // The player and the engine may outlive the station; they must not call
    // back into it.
    if (!player_)
        return;
    // player_ and speaker_ are set together in connect(), after its only early return, so once
    // player_ is non-null speaker_ is too.
    player_->onDurationKnown = nullptr;
    player_->onFinished = nullptr;
    player_->onOutputFailed = nullptr;
    speaker_->onStarted = nullptr;
    speaker_->onFinished = nullptr;
    speaker_->onError = nullptr;
}

// Returns false and builds nothing while the recorder window or the output presence is not
// available.
bool CycleModule::connect(Links& links) {
    if (!links.has<RecorderWindow, OutputPresence>())
        return false;
    player_ = &links.get<FilePlayer>();
    speaker_ = &links.get<SpeechEngine>();
    SpeechEngine& speaker = *speaker_;
    // The Beacon holds references to the module's states; beacon_ is declared after them, so it is
    // destroyed first.
    beacon_.emplace(Beacon::State{cycle_, file_, speech_, links.get<OptionsState>(),
                                  links.get<ShellState>(), links.get<const RadioLinkState>()},
                    context_.params,
                    Beacon::Services{*player_, context_.dialogs, speaker, context_.clock,
                                     links.get<RecorderWindow>(), links.get<ProcessPriority>(),
                                     context_.events});
    links.provide<Beacon>(*beacon_);
    links.provide<CycleControl>(*beacon_);
    links.provide<audio::RecordBetweenSendings>(*this);
    // onAir() answers the board: on air while speaking or while the player plays.
    links.get<OnAirBoard>().add(*this);
    beacon_->setOutputPresence(&links.get<OutputPresence>());

    // The player's and the engine's notifications are steps of the station.
    const auto step = context_.step;
    Beacon& b = *beacon_;
    // Each notification is run through the context's step rather than called directly. The lambdas
    // hold the Beacon by reference, which is why the destructor clears them.
    player_->onDurationKnown = [step, &b] { step([&b] { b.playerDurationKnown(); }); };
    player_->onFinished = [step, &b] { step([&b] { b.playerFinished(); }); };
    player_->onOutputFailed = [step, &b] { step([&b] { b.playerOutputFailed(); }); };
    speaker.onStarted = [step, &b] { step([&b] { b.speechStarted(); }); };
    speaker.onFinished = [step, &b] { step([&b] { b.speechFinished(); }); };
    speaker.onError = [step, &b](SpeechFailure failure, const QString& error) {
        step([&b, failure, &error] { b.speechFailed(failure, error); });
    };
    return true;
}

void CycleModule::linked(Links& links) {
    beacon_->setTransmitter(&links.get<Transmitter>());
}

void CycleModule::declareSettings(SettingsRegistry& registry) {
    beacon_->declareSettings(registry);
}

// Both countdowns share msToNextTick(), so each fires on the period's own grid. The speech
// duration timer is given no such function.
std::vector<DrivenTimer> CycleModule::timers() {
    const auto nextTick = [this] { return beacon_->msToNextTick(); };
    return {{&cycle_.fileCountdown, [this] { tick(Tick::FileCountdown); }, nextTick},
            {&cycle_.speechCountdown, [this] { tick(Tick::SpeechCountdown); }, nextTick},
            {&speech_.durationTimer, [this] { tick(Tick::SpeechDuration); }, {}}};
}

void CycleModule::startUp() {
    // The mode was applied before the failure mark was known.
    beacon_->showMessageFrame();
    beacon_->applySpeechSpeed();
    cycle_.fileCycleOn = false;
    // QStringList::value(0) yields an empty text when there are no tags, so an empty list selects
    // nothing readable.
    speech_.tagList.items = messageTags();
    speech_.tagList.index = 0;
    speech_.tagList.text = messageTags().value(0);
}

void CycleModule::stop() {
    // Nothing may stay keyed once the program is gone.
    beacon_->CMDSTOP();
    beacon_->CMDSTOPSynth();
    // Both countdowns are disabled after the stops, so no countdown tick follows the stop.
    cycle_.fileCountdown.enabled = false;
    cycle_.speechCountdown.enabled = false;
}

// countdownOnly is the last drawn cycle with only its countdown fields taken from now. If it
// differs from the drawn one, the countdown moved. If it differs from the current cycle, something
// else moved. A tick that only advances the countdown makes countdownOnly equal to cycle_, so only
// CycleCountdown is reported.
void CycleModule::changes(bool all, Features& out) {
    // The countdown moves at every tick; the rest of the cycle seldom.
    CycleState countdownOnly = drawnCycle_;
    copyCountdown(countdownOnly, cycle_);
    if (all || !(countdownOnly == drawnCycle_))
        out.add(feature<CycleCountdown>());
    if (all || !(countdownOnly == cycle_))
        out.add(feature<CycleState>());
    drawnCycle_ = cycle_;
    drawnFile_.check(file_, all, out);
    drawnSpeech_.check(speech_, all, out);
}

bool CycleModule::onAir() const {
    // player_ is null before connect(), so an unconnected module is never on air.
    return cycle_.speaking || (player_ && player_->isPlaying());
}

void CycleModule::setRecordBetweenSendings(bool on) {
    beacon_->chkRec_Click(on);
}

void CycleModule::execute(const Command& command) {
    Beacon& b = *beacon_;
    // Overloaded needs a handler for every CycleCommand alternative, so a new command does not
    // compile until it is mapped here.
    std::visit(Overloaded{
                   [&](const cmd::ToggleCycle&) { b.BTPlay_Click(); },
                   [&](const cmd::ChooseFileMode&) { b.TabS11_Click(); },
                   [&](const cmd::ChooseSpeechMode&) { b.TabS12_Click(); },
                   [&](const cmd::OpenMessageFile&) { b.CMDOuvrir_Click(); },
                   [&](const cmd::ChooseRecentFile& c) { b.ComboFichierRecent_Change(c.index); },
                   [&](const cmd::SetPeriod& c) { b.SliderLireTemps_Change(c.seconds); },
                   [&](const cmd::PointAtPeriod&) { b.SliderLireTemps_MouseMove(); },
                   [&](const cmd::SetFileVolume& c) { b.SliderVolWMP_Change(c.value); },
                   [&](const cmd::SetMute& c) { b.CHKMute_Click(c.checked); },
                   [&](const cmd::EditTickInterval& c) { b.TxtInterval_Change(c.text); },
                   [&](const cmd::ApplyTickInterval&) { b.applyInterval(); },
                   [&](const cmd::EditLongestPeriod& c) { b.TxtTpsMax_Change(c.text); },
                   [&](const cmd::SetRecordBetweenSendings& c) { b.chkRec_Click(c.checked); },
                   [&](const cmd::SetPriority& c) { b.ComboPriorite_Change(c.index); },
                   [&](const cmd::SetVoiceSpeed& c) { b.SliderVoixSpeed_Change(c.value); },
                   [&](const cmd::SetVoiceVolume& c) { b.SliderVolVoix_Change(c.value); },
               },
               command);
}

void CycleModule::tick(Tick timer) {
    switch (timer) {
    case Tick::FileCountdown:
        beacon_->fileCountdownTick();
        break;
    case Tick::SpeechCountdown:
        beacon_->speechCountdownTick();
        break;
    case Tick::SpeechDuration:
        beacon_->speechDurationTick();
        break;
    }
}

} // namespace ondrix
