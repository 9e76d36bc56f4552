/*
 * Façade of the listening and recording side, built on one shared RecorderState that every part
 * reads and writes. It routes panel, timer and main-window events to the capture chain, squelch,
 * recording file, recordings list and meter taps. The capture chain hands each processed block
 * back through processedBlock, and pollTick drives the meter and the file's block count. Capture
 * runs while the panel listens or while the decoder asks for it, and a missing or failing input is
 * retried by a timer. The panel's device, rate and stereo controls are locked while it listens.
 */
#include "audio/recorder.h"

#include "audio/recordertexts.h"

#include <QTime>

#include <algorithm>
#include <utility>

namespace ondrix {

// Members are built in declaration order, so file_ exists before recordings_ takes it. The squelch
// and file report back to this object through their interfaces.
Recorder::Recorder(State state, Params& params, Services services)
    : recorder_(state.recorder), options_(state.options), devices_(state.devices),
      shell_(state.shell), params_(params), s_(services),
      capture_(state.recorder, services.input, services.clock, services.events),
      squelch_(state.recorder, state.radio, *this),
      file_(state.recorder, params,
            audio::RecordingFile::Services{services.clock, services.dialogs, services.events,
                                           services.freeSpace},
            *this),
      recordings_(state.recorder, params,
                  audio::RecordingsList::Services{services.clock, services.dialogs, services.events,
                                                  services.launcher},
                  file_),
      meter_(state.recorder, services.streams) {
    // The chain's processed blocks come back to processedBlock.
    capture_.setSink(this);
}

Recorder::~Recorder() = default;

void Recorder::link(Links links) {
    links_ = links;
    capture_.setOnAirSource(links_.onAir);
    capture_.setHeardBlockListener(links_.decoder);
}

void Recorder::setAppDir(const QString& dir) {
    file_.setDirectory(dir);
    recordings_.setDirectory(dir);
}

QString Recorder::wantedDevice() const {
    // The panel's own pick wins only while the panel is open; otherwise the Audio page's choice is
    // used, and an empty id means the default device.
    if (recorder_.open && panelDevice_)
        return *panelDevice_;
    return devices_.inputChoice;
}

// ---------------------------------------------------------------- loading

void Recorder::show() {
    // While settings are applied, the request is only noted; startUpDone replays it.
    if (shell_.loadingVisible) {
        showPending_ = true;
        return;
    }
    if (recorder_.open) {
        recorder_.visible = true;
        return;
    }
    load();
}

void Recorder::setMeterShown(bool shown) {
    // reset derives the meter's glide step from this interval when the panel loads.
    recorder_.pollTimer.interval = shown ? 20 : 60;
}

void Recorder::startUpDone() {
    recordings_.retentionPass();
    // The flag is cleared either way. The panel shows only if recording between sendings is still
    // wanted.
    if (std::exchange(showPending_, false) && options_.recordBetweenSendings)
        show();
    if (decoding_ && !recorder_.listening)
        startListening();
}

void Recorder::load() {
    recorder_.device.items = devices_.input.items;
    recorder_.device.index = devices_.input.index;
    recorder_.device.text = devices_.input.text;
    // With no pick of its own, the panel follows the Audio page's input until the operator chooses
    // on the panel.
    panelDevice_.reset();
    meter_.reset();
    recorder_.recording = false;
    const QTime t = s_.clock.now().time();
    // The time label is seconds since midnight from the clock, formatted as h:m:s.
    recorder_.timeLabel = audio::hmsText(t.msecsSinceStartOfDay() / 1000);
    recorder_.fileLabel = QStringLiteral("(fichier)");
    recorder_.bytesLabel = QStringLiteral("(kos écrit)");
    recorder_.open = true;
    recorder_.visible = true;
    options_.recorderOpen = true;
    recorder_.mixerButtonVisible = s_.launcher.hasMixer();
    recordings_.refresh();
    // Any stored pre-gain in range comes back, a negative one too.
    if (const auto g = SettingsApplying::integer(params_.get(Params::kPreGain));
        g && *g >= recorder_.gain.min && *g <= recorder_.gain.max)
        SliderGain_Change(*g);
    const auto ko = SettingsApplying::integer(params_.get(Params::kMinRecordKo));
    // A missing or non-numeric stored size gives 200, then it is clamped to the slider's range. An
    // out-of-range stored gain is simply ignored.
    SliderKO_Change(std::clamp(ko.value_or(200), recorder_.minSize.min, recorder_.minSize.max));
    const QString name = params_.get(Params::kNameTemplate);
    recorder_.nameTemplate = name.isEmpty() ? audio::defaultNameTemplate() : name;
    recorder_.purgeTimer.enabled = true;
    // ECOUTE may unload the panel again, when recording between sendings is off. That is why the
    // purge checks open.
    ECOUTE();
    if (recorder_.open)
        recordings_.purgeSmallFiles();
}

void Recorder::unload() {
    if (!recorder_.open)
        return;
    stopListening();
    // Any running recording is closed before the state is cleared.
    if (recorder_.recordChecked)
        recordBox(false);
    recorder_.recordChecked = false;
    recordings_.refresh();
    recorder_.open = false;
    recorder_.visible = false;
    options_.recorderOpen = false;
    recorder_.purgeTimer.enabled = false;
    recorder_.squelchTimer.enabled = false;
    recorder_.inputRetryTimer.enabled = false;
    // The next carrier watch starts fresh, so a carrier present at its first reading starts a
    // recording.
    lastCarrier_.reset();
}

// ---------------------------------------------------------------- listening

void Recorder::ECOUTE() {
    if (options_.recordBetweenSendings) {
        if (!recorder_.open) {
            // show loads the panel, and load calls back here with open set, which then starts
            // listening. While settings load, the call is deferred instead.
            show();
            return;
        }
        startListening();
    } else {
        stopListening();
        // Unticking the main window's box closes the panel without asking:
        // the operator has just said to stop.
        unload();
    }
}

bool Recorder::captureWanted() const {
    return (recorder_.open && options_.recordBetweenSendings) || decoding_;
}

void Recorder::setDecoding(bool on) {
    decoding_ = on;
    if (on) {
        // While the settings are applied the devices are not known yet:
        // startUpDone() starts it.
        if (!shell_.loadingVisible && !recorder_.listening)
            startListening();
    } else if (!captureWanted()) {
        // Turning decoding off keeps the capture if the open panel still listens.
        stopCapture();
    }
}

bool Recorder::startCapture() {
    if (!capture_.start(captureId_, recorder_.stereo, recorder_.rate.text.toInt()))
        return false;
    // Nothing heard yet on this capture.
    squelch_.reset();
    meter_.clearSpectrum();
    return true;
}

void Recorder::startListening() {
    if (!recorder_.listening) {
        captureId_ = wantedDevice();
        // A card chosen by name and absent is waited for: another one would
        // record the room, not the radio.
        if (!captureId_.isEmpty() && !devices_.inputIds.contains(captureId_)) {
            // The notice is given once until a capture starts successfully, which resets both
            // flags.
            if (!inputAbsentSaid_) {
                inputAbsentSaid_ = true;
                // Uses the Audio page's readable name when the missing id is that page's choice
                // and has one; otherwise the raw id.
                const QString name =
                    captureId_ == devices_.inputChoice && !devices_.inputChoiceName.isEmpty()
                        ? devices_.inputChoiceName
                        : captureId_;
                s_.dialogs.notify(QStringLiteral("Entrée audio ") + audio::quoted(name) +
                                  QStringLiteral(" absente : écoute en attente"));
            }
            recorder_.inputRetryTimer.enabled = true;
            return;
        }
        if (!startCapture()) {
            // Said once; the box stays ticked and the input is tried again,
            // so a station whose sound server comes up late still listens.
            const QString text =
                QStringLiteral("Entrée audio indisponible : ") + s_.input.problem();
            if (!inputProblemSaid_) {
                inputProblemSaid_ = true;
                s_.dialogs.notify(text);
            }
            recorder_.inputRetryTimer.enabled = true;
            return;
        }
        inputProblemSaid_ = false;
        inputAbsentSaid_ = false;
        recorder_.inputRetryTimer.enabled = false;
        // Polling starts only after a successful capture start.
        recorder_.pollTimer.enabled = true;
    }
    // For a capture started for the decoder alone, the closed panel's controls are left alone.
    if (!recorder_.open)
        return;
    recorder_.recordEnabled = true;
    // Device, rate and stereo are locked while listening; their change handlers also refuse then.
    recorder_.device.enabled = false;
    recorder_.rate.enabled = false;
    recorder_.stereoEnabled = false;
}

void Recorder::stopListening() {
    if (recorder_.recordChecked)
        recordBox(false);
    recorder_.recordEnabled = false;
    recorder_.device.enabled = true;
    recorder_.rate.enabled = true;
    recorder_.stereoEnabled = true;
    // The decoder may still want to hear.
    if (!decoding_)
        stopCapture();
}

void Recorder::stopCapture() {
    recorder_.pollTimer.enabled = false;
    recorder_.inputRetryTimer.enabled = false;
    capture_.stop();
}

void Recorder::inputLost() {
    const QString why = s_.input.problem();
    stopListening();
    // Stops the capture even while decoding, since stopListening keeps it then.
    stopCapture();
    if (!inputProblemSaid_) {
        inputProblemSaid_ = true;
        s_.dialogs.notify(QStringLiteral("Entrée audio indisponible : ") + why);
    }
    // stopCapture turned the retry off; it comes back only if someone still wants the capture.
    recorder_.inputRetryTimer.enabled = captureWanted();
}

void Recorder::inputRetryTick() {
    if (!captureWanted()) {
        recorder_.inputRetryTimer.enabled = false;
        return;
    }
    startListening();
    // Restoration is announced only if this attempt actually got the input listening.
    if (recorder_.listening)
        s_.events.publish(EventKind::Info, QStringLiteral("Entrée audio rétablie"));
}

void Recorder::devicesChanged() {
    // The panel's own list follows the system's; its choice stays by id.
    recorder_.device.items = devices_.input.items;
    const QString shown = recorder_.open && panelDevice_ ? *panelDevice_ : devices_.inputChoice;
    // The row is found by id. With the panel closed and no choice, the id at the Audio page's row
    // is used; an id not in the list gives −1 and empty text.
    recorder_.device.index = static_cast<int>(devices_.inputIds.indexOf(
        shown.isEmpty() && !recorder_.open ? devices_.inputIds.value(devices_.input.index)
                                           : shown));
    // An empty choice (the default device) takes the Audio page's row.
    if (shown.isEmpty())
        recorder_.device.index = devices_.input.index;
    recorder_.device.text = recorder_.device.index >= 0
                                ? recorder_.device.items.value(recorder_.device.index)
                                : QString();
    // An input waited for is there again: taken up at once.
    if (!recorder_.listening && recorder_.inputRetryTimer.enabled && captureWanted())
        inputRetryTick();
}

void Recorder::inputChosen() {
    if (!recorder_.open) {
        // A closed panel drops its own pick, so the next load follows the Audio page.
        panelDevice_.reset();
        // Only the decoder listens: it moves to the device just chosen.
        if (recorder_.listening && wantedDevice() != captureId_) {
            stopCapture();
            startListening();
        }
    } else if (!recorder_.listening && !panelDevice_) {
        recorder_.device.index = devices_.input.index;
        recorder_.device.text = devices_.input.text;
    }
    if (!recorder_.listening && recorder_.inputRetryTimer.enabled && captureWanted())
        inputRetryTick();
}

void Recorder::showPanel() {
    if (recorder_.open)
        recorder_.visible = true;
}

// ---------------------------------------------------------------- the blocks

void Recorder::processedBlock(const audio::ProcessedBlock& block) {
    // Every block feeds the spectrum and the squelch. Only blocks marked heard go into a running
    // recording.
    meter_.feed(block.samples, block.channels);
    squelch_.block(block.levelDb, block.heard);
    if (recorder_.recording && block.heard)
        file_.append(block.samples);
}

void Recorder::pollTick() {
    const audio::CaptureChain::Polled polled = capture_.poll();
    // After a lost input, listening has stopped, so the check below returns.
    if (polled == audio::CaptureChain::Polled::InputLost)
        inputLost();
    // Listening for the decoder alone: no meter, no squelch.
    if (!recorder_.listening || !recorder_.open)
        return;
    const bool got = polled == audio::CaptureChain::Polled::Blocks;
    const bool even =
        meter_.poll(got, capture_.levelDb(), capture_.clipped(), capture_.format().rate);
    // The file is told each new block and whether it is an even one, the same parity the meter
    // uses for its texts.
    if (got)
        file_.blockPolled(even);
}

void Recorder::squelchTick() {
    squelch_.check();
    recordings_.refresh();
    // The list is re-read after each squelch check and moved to its last row.
    recordings_.selectLast();
}

void Recorder::purgeTick() {
    recordings_.purgeSmallFiles();
    recordings_.retentionPass();
    file_.checkSpace();
}

// ---------------------------------------------------------------- recording

void Recorder::ChkEnr_Click(bool checked) {
    recordBox(checked, true);
}

void Recorder::recordBox(bool checked, bool byOperator) {
    if (checked) {
        // Ticking without listening is ignored, so the box stays unticked.
        if (!recorder_.listening)
            return;
        recorder_.recordChecked = true;
        // The box is set before the file starts. recordingRefused or recordingFailed, the file's
        // host calls, undo it.
        file_.start(capture_.format(), byOperator);
    } else {
        recorder_.recordChecked = false;
        file_.stop();
        recorder_.nameEnabled = true;
        // Unticking also re-enables the name field and releases the squelch.
        squelch_.release();
    }
    recordings_.refresh();
}

bool Recorder::recordingMayStart() const {
    return file_.mayStart();
}

bool Recorder::openRecording() {
    recordBox(true);
    // Reports whether a file is really being written. The tick may have been ignored or refused.
    return recorder_.recording;
}

void Recorder::closeRecording() {
    recordBox(false);
    // A recording just closed may be under the minimum size and purged at once.
    recordings_.purgeSmallFiles();
}

void Recorder::recordingRefused() {
    // Unlike recordBox(false), this does not call file_.stop; it only resets the box, the name
    // field and the squelch.
    recorder_.recordChecked = false;
    recorder_.nameEnabled = true;
    squelch_.release();
}

void Recorder::recordingFailed() {
    recordBox(false);
}

void Recorder::fileClosed(bool split) {
    recordings_.retentionPass();
    // Retention runs on every close; the list is re-read here only on a split.
    if (split)
        recordings_.refresh();
}

// ---------------------------------------------------------------- the list

void Recorder::File1_Click(int index) {
    recordings_.click(index);
}

void Recorder::CMDSuppr_Click() {
    recordings_.deleteSelected();
}

void Recorder::File1_KeyDown(int keyCode) {
    recordings_.keyDown(keyCode);
}

void Recorder::File1_MouseMove() {
    recordings_.mouseMove();
}

void Recorder::File1_DblClick(int index) {
    recordings_.open(index);
}

// ---------------------------------------------------------------- controls

void Recorder::setChkEnr(bool on) {
    if (!recorder_.open || !recorder_.listening) {
        lastCarrier_.reset();
        return;
    }
    // Only a change of the carrier acts: the operator's own tick or untick
    // stands until the carrier comes or goes. A carrier found present when
    // the watch begins starts a recording.
    const bool changed = lastCarrier_ ? *lastCarrier_ != on : on;
    lastCarrier_ = on;
    if (changed && on != recorder_.recordChecked)
        recordBox(on);
}

void Recorder::SliderSquelch_Change(int value) {
    auto& sq = recorder_.squelch;
    sq.value = std::clamp(value, sq.min, sq.max);
    params_.set(Params::kSquelch, QString::number(sq.value));
    recorder_.squelchLabel = QString::number(sq.value) + QStringLiteral(" dB");
}

void Recorder::RecorderDevice_Change(int index) {
    // The panel's own list, for its next listening.
    if (!recorder_.open || recorder_.listening || index < 0 ||
        index >= recorder_.device.items.size() || index >= devices_.inputIds.size())
        return;
    recorder_.device.index = index;
    recorder_.device.text = recorder_.device.items[index];
    panelDevice_ = devices_.inputIds[index];
}

void Recorder::RecorderRate_Change(int index) {
    // While listening, the rate stays as the capture was started with.
    if (recorder_.listening || index < 0 || index >= RecorderState::kRates.size())
        return;
    recorder_.rate.index = index;
    recorder_.rate.text = RecorderState::kRates[index];
}

void Recorder::ChkStereo_Click(bool checked) {
    if (!recorder_.listening)
        recorder_.stereo = checked;
}

void Recorder::ChkFiltre_Click(bool checked) {
    recorder_.filter = checked;
}

void Recorder::ChkSpectre_Click(bool checked) {
    meter_.spectrumTicked(checked);
}

void Recorder::SliderGain_Change(int value) {
    auto& g = recorder_.gain;
    g.value = std::clamp(value, g.min, g.max);
    // The label shows the capture chain's gain in dB to one decimal, not the slider's integer.
    recorder_.gainLabel = QStringLiteral("Pré-gain : ") + audio::fixedText(capture_.gainDb(), 1) +
                          QStringLiteral(" dB");
    params_.set(Params::kPreGain, QString::number(g.value));
}

void Recorder::SliderKO_Change(int value) {
    auto& k = recorder_.minSize;
    k.value = std::clamp(value, k.min, k.max);
    recorder_.minSizeLabel = QString::number(k.value);
    params_.set(Params::kMinRecordKo, QString::number(k.value));
}

void Recorder::txtNomFichier_Change(const QString& text) {
    recorder_.nameTemplate = text;
    file_.templateChanged();
    params_.set(Params::kNameTemplate, text);
}

void Recorder::RecorderMixer_Click() {
    if (s_.launcher.hasMixer())
        s_.launcher.openMixer(Launcher::MixerPage::Inputs);
}

void Recorder::RecorderMeter_Click() {
    meter_.clearSaturation();
}

void Recorder::RecorderClose_Click() {
    if (!recorder_.open)
        return;
    // Yes unticks the main window's box, when linked, and unloads the panel. No only hides it, and
    // ticks the box again if it was off.
    const MsgAnswer a = s_.dialogs.message(QStringLiteral("Voulez-vous arrêter l'enregistrement ?"),
                                           MsgButtons::YesNo);
    audio::RecordBetweenSendings* chkRec = links_.recordBetweenSendings;
    if (a == MsgAnswer::Yes) {
        if (chkRec)
            chkRec->setRecordBetweenSendings(false);
        unload();
    } else {
        // Listening and recording go on behind a hidden panel.
        recorder_.visible = false;
        if (!options_.recordBetweenSendings && chkRec)
            chkRec->setRecordBetweenSendings(true);
    }
}

} // namespace ondrix
