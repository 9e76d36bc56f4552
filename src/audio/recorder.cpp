#include "audio/recorder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace ondrix {

namespace {
const QString kDefaultTemplate = QStringLiteral("Enr###.wav");
constexpr int kDeleteKey = 46;
// The meter's scale.
constexpr double kMeterFloorDb = -75.0;
// How long the squelch stays shut after a recording could not be written:
// a full disk must not make a file every 20 ms.
constexpr qint64 kWriteTroubleHoldMs = 60'000;
// Blocks polled this soon after the station stopped sending may still hold
// its signal: up to a poll, the FIFO's backlog and the server's latency.
constexpr qint64 kAfterSendingMs = 500;
// How long times on the air are remembered: longer than any block can wait
// in the capture's FIFO.
constexpr qint64 kOnAirMemoryMs = 60'000;

// "#0.00" or "#00.00" with a decimal comma, as the French settings show it.
QString fixedText(double v, int intDigits) {
    const double r = std::round(std::fabs(v) * 100.0) / 100.0;
    QString s = QString::number(r, 'f', 2);
    const int dot = s.indexOf(QLatin1Char('.'));
    if (dot >= 0 && dot < intDigits)
        s.prepend(QString(intDigits - dot, QLatin1Char('0')));
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    if (v < 0 && r != 0.0)
        s.prepend(QLatin1Char('-'));
    return s;
}

// "# ### ###": groups of three with a space.
QString groupedText(qint64 v) {
    QString digits = QString::number(v);
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(' '));
    return digits;
}

QString quoted(const QString& name) {
    return QStringLiteral("« ") + name + QStringLiteral(" »");
}

// The same file, by name or through a link.
bool samePath(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    if (fa.absoluteFilePath() == fb.absoluteFilePath())
        return true;
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}
} // namespace

Recorder::Recorder(State state, Params& params, Services services)
    : recorder_(state.recorder), options_(state.options), radio_(state.radio),
      devices_(state.devices), shell_(state.shell), params_(params), s_(services),
      retention_(services.events),
      spaceGuard_(services.freeSpace ? *services.freeSpace : systemFreeSpace_, services.clock,
                  services.events) {}

void Recorder::setAppDir(const QString& dir) {
    appDir_ = dir;
    spaceGuard_.setDirectory(dir);
}

void Recorder::retentionPass() {
    if (appDir_.isEmpty())
        return;
    QStringList keep = messageFiles();
    if (writer_.isOpen())
        keep << QFileInfo(writer_.path()).absoluteFilePath();
    const RecordingName model =
        templateOf(recorder_.nameTemplate.isEmpty() ? kDefaultTemplate : recorder_.nameTemplate);
    const audio::RetentionOutcome out = retention_.run(
        appDir_, filesOf(model), keep, audio::retentionLimits(params_), s_.clock.now());
    if (!out.deleted.empty())
        refreshFiles();
}

void Recorder::afterWrite() {
    if (writer_.syncIfDue(s_.clock.monotonicMs()) != audio::WavResult::Ok) {
        writeTrouble(QStringLiteral("Écriture impossible dans ") + quoted(name_.name) +
                     QStringLiteral(" : ") + writer_.lastError() +
                     QStringLiteral(". Enregistrement arrêté."));
        return;
    }
    const audio::SpaceDecision d = spaceGuard_.check();
    if (d.allowed)
        return;
    // Ended cleanly while there is still room for its header.
    if (!d.notice.isEmpty())
        s_.dialogs.notify(d.notice);
    recordBox(false);
}

Recorder::~Recorder() {
    writer_.close();
    s_.input.stop();
}

QString Recorder::pathOf(const QString& name) const {
    // No directory given: nowhere to record (never the current folder).
    return appDir_.isEmpty() ? QString() : QDir(appDir_).filePath(name);
}

QString Recorder::wantedDevice() const {
    if (recorder_.open && panelDevice_)
        return *panelDevice_;
    return devices_.inputChoice;
}

QStringList Recorder::messageFiles() const {
    QStringList files;
    for (int i = 0; i < Params::kRecentFiles; ++i) {
        if (!params_.get(i).isEmpty())
            files << QFileInfo(params_.get(i)).absoluteFilePath();
    }
    return files;
}

// ---------------------------------------------------------------- loading

void Recorder::show() {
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
    recorder_.pollTimer.interval = shown ? 20 : 60;
}

void Recorder::startUpDone() {
    retentionPass();
    if (std::exchange(showPending_, false) && options_.recordBetweenSendings)
        show();
    if (decoding_ && !recorder_.listening)
        startListening();
}

void Recorder::load() {
    recorder_.device.items = devices_.input.items;
    recorder_.device.index = devices_.input.index;
    recorder_.device.text = devices_.input.text;
    panelDevice_.reset();
    step_ = recorder_.pollTimer.interval / 60.0;
    currentLevel_ = previousLevel_ = -90.3;
    fraction_ = 0.0;
    maxFileS_ = 600;
    AfficherEtat(false);
    const QTime t = s_.clock.now().time();
    recorder_.timeLabel = FormatHMS(t.msecsSinceStartOfDay() / 1000);
    recorder_.fileLabel = QStringLiteral("(fichier)");
    recorder_.bytesLabel = QStringLiteral("(kos écrit)");
    recorder_.open = true;
    recorder_.visible = true;
    options_.recorderOpen = true;
    recorder_.mixerButtonVisible = s_.launcher.hasMixer();
    refreshFiles();
    // Any stored pre-gain in range comes back, a negative one too.
    if (const auto g = SettingsApplying::integer(params_.get(37));
        g && *g >= recorder_.gain.min && *g <= recorder_.gain.max)
        SliderGain_Change(*g);
    const auto ko = SettingsApplying::integer(params_.get(38));
    SliderKO_Change(std::clamp(ko.value_or(200), recorder_.minSize.min, recorder_.minSize.max));
    const QString name = params_.get(39);
    recorder_.nameTemplate = name.isEmpty() ? kDefaultTemplate : name;
    recorder_.purgeTimer.enabled = true;
    ECOUTE();
    if (recorder_.open)
        PurgerPetitsFichiers();
}

void Recorder::unload() {
    if (!recorder_.open)
        return;
    stopListening();
    if (recorder_.recordChecked)
        recordBox(false);
    recorder_.recordChecked = false;
    refreshFiles();
    recorder_.open = false;
    recorder_.visible = false;
    options_.recorderOpen = false;
    recorder_.purgeTimer.enabled = false;
    recorder_.squelchTimer.enabled = false;
    recorder_.inputRetryTimer.enabled = false;
    lastCarrier_.reset();
}

// ---------------------------------------------------------------- listening

void Recorder::ECOUTE() {
    if (options_.recordBetweenSendings) {
        if (!recorder_.open) {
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
        stopCapture();
    }
}

void Recorder::startListening() {
    if (!recorder_.listening) {
        captureId_ = wantedDevice();
        // A card chosen by name and absent is waited for: another one would
        // record the room, not the radio.
        if (!captureId_.isEmpty() && !devices_.inputIds.contains(captureId_)) {
            if (!inputAbsentSaid_) {
                inputAbsentSaid_ = true;
                const QString name =
                    captureId_ == devices_.inputChoice && !devices_.inputChoiceName.isEmpty()
                        ? devices_.inputChoiceName
                        : captureId_;
                s_.dialogs.notify(QStringLiteral("Entrée audio ") + quoted(name) +
                                  QStringLiteral(" absente : écoute en attente"));
            }
            recorder_.inputRetryTimer.enabled = true;
            return;
        }
        const int rate = recorder_.rate.text.toInt();
        if (!DemarrerCapture(recorder_.stereo, rate)) {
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
        recorder_.pollTimer.enabled = true;
    }
    if (!recorder_.open)
        return;
    recorder_.recordEnabled = true;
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
    ArreterCapture();
}

bool Recorder::DemarrerCapture(bool stereo, int rate) {
    if (recorder_.listening)
        return true;
    format_ = {rate > 0 ? rate : 22050, stereo ? 2 : 1};
    block_.assign(static_cast<size_t>(audio::blockValues(format_.rate, format_.channels)), 0);
    filter_.ConcevoirFiltre(5.0, 3.0, -50.0, format_.rate);
    if (!s_.input.start(captureId_, format_.rate, format_.channels))
        return false;
    lastDropped_ = 0;
    // Nothing heard yet: a level from before a lost input must not open the
    // squelch on a new capture.
    level_ = audio::kSilenceDb;
    levelClipped_ = false;
    lastBlockHeard_ = false;
    heardSinceCheck_ = false;
    spectrum_.clear();
    recorder_.listening = true;
    return true;
}

void Recorder::ArreterCapture() {
    recorder_.listening = false;
    s_.input.stop();
}

void Recorder::inputLost() {
    const QString why = s_.input.problem();
    stopListening();
    stopCapture();
    if (!inputProblemSaid_) {
        inputProblemSaid_ = true;
        s_.dialogs.notify(QStringLiteral("Entrée audio indisponible : ") + why);
    }
    recorder_.inputRetryTimer.enabled = captureWanted();
}

void Recorder::inputRetryTick() {
    if (!captureWanted()) {
        recorder_.inputRetryTimer.enabled = false;
        return;
    }
    startListening();
    if (recorder_.listening)
        s_.events.publish(EventKind::Info, QStringLiteral("Entrée audio rétablie"));
}

void Recorder::devicesChanged() {
    // The panel's own list follows the system's; its choice stays by id.
    recorder_.device.items = devices_.input.items;
    const QString shown = recorder_.open && panelDevice_ ? *panelDevice_ : devices_.inputChoice;
    recorder_.device.index = static_cast<int>(devices_.inputIds.indexOf(
        shown.isEmpty() && !recorder_.open ? devices_.inputIds.value(devices_.input.index)
                                           : shown));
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

void Recorder::noteOnAir() {
    const bool on = sending && sending();
    const qint64 now = s_.clock.monotonicMs();
    const bool was = !onAir_.empty() && !onAir_.back().endMs;
    if (on && !was)
        onAir_.push_back(OnAir{now, std::nullopt});
    else if (!on && was)
        onAir_.back().endMs = now;
    // No block waits that long in the capture.
    while (!onAir_.empty() && onAir_.front().endMs &&
           *onAir_.front().endMs + kAfterSendingMs + kOnAirMemoryMs < now)
        onAir_.erase(onAir_.begin());
}

bool Recorder::ownSending(qint64 firstMs, qint64 lengthMs) const {
    for (const OnAir& t : onAir_) {
        if (firstMs + lengthMs > t.startMs && (!t.endMs || firstMs < *t.endMs + kAfterSendingMs))
            return true;
    }
    return false;
}

bool Recorder::TraiterTampons() {
    if (!recorder_.listening)
        return false;
    if (s_.input.failed()) {
        inputLost();
        return false;
    }
    bool got = false;
    const auto n = static_cast<qint64>(block_.size());
    noteOnAir();
    while (n > 0 && s_.input.available() >= n) {
        const qint64 heardAt = s_.input.nextCapturedMs();
        if (s_.input.read(block_.data(), n) != n)
            break;
        processBlock(block_, heardAt);
        got = true;
    }
    const quint64 dropped = s_.input.droppedValues();
    if (dropped != lastDropped_) {
        const quint64 frames = (dropped - lastDropped_) / static_cast<quint64>(format_.channels);
        lastDropped_ = dropped;
        s_.events.publish(EventKind::Error, QStringLiteral("Capture en retard : ") +
                                                QString::number(frames) +
                                                QStringLiteral(" échantillons perdus"));
    }
    return got;
}

void Recorder::processBlock(std::span<std::int16_t> block, qint64 heardAtMs) {
    // The station's own signal is not what the channel carries, nor the
    // last of it still on its way through the sound server: judged by when
    // the block was heard, however late it is read.
    lastBlockHeard_ = !ownSending(heardAtMs, audio::kBlockMs);
    if (blockHook)
        blockHook(block, format_.channels, format_.rate, lastBlockHeard_);
    if (!recorder_.open)
        return;
    if (recorder_.filter)
        filter_.AppliquerFiltre(block, format_.channels);
    if (GainPre() != 0.0)
        audio::AppliquerGain(block, GainPre());
    if (recorder_.spectrum)
        spectrum_.feed(block, format_.channels);
    const audio::PeakLevel peak = audio::NiveauCrete(block, format_.channels);
    level_ = peak.db;
    levelClipped_ = peak.clipped;
    if (lastBlockHeard_ && std::floor(level_) >= thresholdDb()) {
        heardSinceCheck_ = true;
        // Only a block just heard opens the squelch: never one already
        // judged, after a stall or a recording the operator stopped. It is
        // the file's first block, so a callsign's first syllable is kept.
        if (squelchMayOpen())
            openBySquelch();
    }
    if (recorder_.recording && lastBlockHeard_)
        appendBlock(block);
}

bool Recorder::squelchMayOpen() const {
    // Not when something is recording, the carrier-detect monitor decides,
    // or a file could not be made a moment ago.
    return !recorder_.squelchTimer.enabled && !radio_.carrierDetectOn && !recorder_.recordChecked &&
           !templateRefused_ && !spaceGuard_.suspended() &&
           s_.clock.monotonicMs() >= writeTroubleUntilMs_;
}

void Recorder::openBySquelch() {
    recordBox(true);
    if (!recorder_.recording)
        return;
    openedBySquelch_ = true;
    // The opening block does not hold the squelch open by itself.
    heardSinceCheck_ = false;
    recorder_.squelchTimer.enabled = true;
}

void Recorder::appendBlock(std::span<const std::int16_t> block) {
    const auto bytes = static_cast<qint64>(block.size_bytes());
    if (writer_.fileBytes() + bytes > audio::kWavMaxFileBytes) {
        if (name_.numbered()) {
            split();
            if (!recorder_.recording)
                return;
        } else {
            writeTrouble(QStringLiteral("Le fichier ") + quoted(name_.name) +
                         QStringLiteral(" a atteint 2 Go : enregistrement arrêté."));
            return;
        }
    }
    const audio::WavResult r =
        writer_.AjouterWav(reinterpret_cast<const char*>(block.data()), bytes);
    if (r == audio::WavResult::Ok) {
        writeTroubleSaid_ = false;
        operatorFirstBlock_ = false;
        afterWrite();
        return;
    }
    writeTrouble(QStringLiteral("Écriture impossible dans ") + quoted(name_.name) +
                 QStringLiteral(" : ") + writer_.lastError() +
                 QStringLiteral(". Enregistrement arrêté."));
}

void Recorder::writeTrouble(const QString& text) {
    // Said once per run of failures, but always to an operator who has just
    // ticked "Enregistrer ici" himself.
    if (!writeTroubleSaid_ || operatorStart_ || operatorFirstBlock_) {
        writeTroubleSaid_ = true;
        s_.dialogs.notify(text);
    }
    writeTroubleUntilMs_ = s_.clock.monotonicMs() + kWriteTroubleHoldMs;
    if (recorder_.recordChecked)
        recordBox(false);
}

// ---------------------------------------------------------------- the 20 ms tick

void Recorder::pollTick() {
    const bool got = TraiterTampons();
    // Listening for the decoder alone: no meter, no squelch.
    if (!recorder_.listening || !recorder_.open)
        return;
    double shown;
    if (got) {
        previousLevel_ = currentLevel_;
        currentLevel_ = level_;
        fraction_ = 0.0;
        shown = previousLevel_;
    } else {
        // Towards the latest level, never past it: a late block is not guessed.
        fraction_ = std::min(1.0, fraction_ + step_);
        shown = (1.0 - fraction_) * previousLevel_ + fraction_ * currentLevel_;
    }
    shown = std::clamp(shown, kMeterFloorDb, 0.0);
    if (got) {
        ++blockCounter_;
        const bool even = blockCounter_ % 2 == 0;
        if (even)
            recorder_.levelLabel = levelText(level_) + QStringLiteral(" dB");
        const bool saturated = std::floor(level_) >= 0.0 || levelClipped_;
        recorder_.saturationLabel = saturated;
        if (saturated)
            recorder_.saturationMark = true;
        if (recorder_.recording) {
            if (even)
                recorder_.bytesLabel =
                    groupedText(writer_.dataBytes() / 1024) + QStringLiteral(" ko");
            const qint64 elapsed = (s_.clock.monotonicMs() - startMs_) / 1000;
            if (elapsed % maxFileS_ != 0) {
                splitArmed_ = true;
            } else if (splitArmed_) {
                splitArmed_ = false;
                split();
            }
            if (elapsed != shownSecond_) {
                shownSecond_ = elapsed;
                recorder_.timeLabel = FormatHMS(elapsed);
            }
        }
        if (recorder_.spectrum)
            pushSpectrum(even);
    }
    s_.streams.level.push(LevelReading{shown, recorder_.saturationLabel});
}

void Recorder::pushSpectrum(bool withWaterfall) {
    // Once per tick, for the latest samples; nobody to draw it, no work.
    const bool curve = s_.streams.spectrum.connected();
    const bool waterfall = withWaterfall && s_.streams.waterfall.connected();
    if (!curve && !waterfall)
        return;
    spectrum_.compute(spectrumLine_.db);
    spectrumLine_.sampleRate = format_.rate;
    if (curve)
        s_.streams.spectrum.push(spectrumLine_);
    if (waterfall) {
        audio::SpectrumAnalyser::waterfallLine(spectrumLine_.db, waterfallLine_.colours);
        s_.streams.waterfall.push(waterfallLine_);
    }
}

void Recorder::squelchTick() {
    if (!recorder_.recordChecked || !openedBySquelch_) {
        recorder_.squelchTimer.enabled = false;
        openedBySquelch_ = false;
    } else if (!heardSinceCheck_) {
        // Every block since the last check was below the threshold: pauses
        // between words do not cut a transmission.
        recordBox(false);
        PurgerPetitsFichiers();
    }
    heardSinceCheck_ = false;
    refreshFiles();
    selectLastFile();
}

void Recorder::purgeTick() {
    PurgerPetitsFichiers();
    retentionPass();
    // Room back is said without waiting for a transmission.
    (void)spaceGuard_.check();
}

// ---------------------------------------------------------------- recording

void Recorder::ChkEnr_Click(bool checked) {
    // The operator's own tick: a failure to start is said to him, whatever
    // was said before.
    operatorStart_ = checked;
    recordBox(checked);
    operatorStart_ = false;
}

void Recorder::recordBox(bool checked) {
    if (checked) {
        if (!recorder_.listening)
            return;
        recorder_.recordChecked = true;
        ENREGISTRE();
    } else {
        recorder_.recordChecked = false;
        stopRecording();
        recorder_.nameEnabled = true;
        openedBySquelch_ = false;
        recorder_.squelchTimer.enabled = false;
    }
    refreshFiles();
}

qint64 Recorder::fileSeconds() const {
    const qint64 perSecond = static_cast<qint64>(format_.rate) * format_.channels * 2;
    return perSecond > 0 ? writer_.dataBytes() / perSecond : 0;
}

void Recorder::stopRecording() {
    if (!recorder_.recording)
        return;
    const qint64 seconds = fileSeconds();
    const QString path = writer_.path();
    const QString name = QFileInfo(path).fileName();
    const bool empty = writer_.dataBytes() == 0;
    const bool synced = writer_.close() == audio::WavResult::Ok;
    AfficherEtat(false);
    if (!synced && !empty)
        s_.dialogs.notify(QStringLiteral("Écriture impossible dans ") + quoted(name) +
                          QStringLiteral(" : ") + writer_.lastError() + QStringLiteral("."));
    // A file that never got a sample (its first write failed) is no
    // recording: it is not left behind.
    if (empty && writeTroubleUntilMs_ > s_.clock.monotonicMs())
        QFile::remove(path);
    s_.events.publish(EventKind::RecordingEnded,
                      QStringLiteral("Enregistrement : fin ") + quoted(name) +
                          QStringLiteral(" (") + QString::number(seconds) + QStringLiteral(" s)"));
    retentionPass();
}

void Recorder::refuse(const QString& text) {
    recorder_.recordChecked = false;
    recorder_.nameEnabled = true;
    openedBySquelch_ = false;
    recorder_.squelchTimer.enabled = false;
    s_.dialogs.notify(text);
}

void Recorder::ENREGISTRE() {
    if (recorder_.nameTemplate.isEmpty())
        recorder_.nameTemplate = kDefaultTemplate;
    stopRecording();
    startMs_ = s_.clock.monotonicMs();
    shownSecond_ = -1;
    splitArmed_ = false;
    if (!validTemplate(recorder_.nameTemplate)) {
        templateRefused_ = true;
        ++recorder_.nameFocusRequests;
        refuse(QStringLiteral("Nom de fichier invalide."));
        return;
    }
    name_ = NomFichierSuivant(recorder_.nameTemplate);
    recorder_.fileLabel = name_.numbered() ? name_.name : QStringLiteral("Nom invariant !!");
    // A fixed name is replaced at each recording and never split by time: it
    // reaches the format's size limit first.
    maxFileS_ = name_.numbered() ? 600 : std::numeric_limits<qint64>::max();
    // A fixed name is written over at each recording: never a message's.
    if (!name_.numbered()) {
        const QString path = pathOf(name_.name);
        const QStringList messages = messageFiles();
        if (std::any_of(messages.begin(), messages.end(),
                        [&](const QString& m) { return samePath(m, path); })) {
            templateRefused_ = true;
            ++recorder_.nameFocusRequests;
            refuse(QStringLiteral("Nom de fichier invalide."));
            return;
        }
    }
    if (name_.exhausted) {
        templateRefused_ = true;
        refuse(QStringLiteral("Plus de numéro libre pour ") + quoted(name_.model) +
               QStringLiteral(" : enregistrement arrêté."));
        return;
    }
    // Too little room left: nothing starts until there is more.
    if (const audio::SpaceDecision d = spaceGuard_.beforeStart(); !d.allowed) {
        recorder_.recordChecked = false;
        recorder_.nameEnabled = true;
        openedBySquelch_ = false;
        recorder_.squelchTimer.enabled = false;
        if (!d.notice.isEmpty())
            s_.dialogs.notify(d.notice);
        else if (operatorStart_)
            s_.dialogs.notify(QStringLiteral("Disque presque plein : enregistrement suspendu."));
        return;
    }
    const audio::WavResult r = writer_.CreerWav(pathOf(name_.name), format_);
    if (r == audio::WavResult::InvalidName) {
        templateRefused_ = true;
        ++recorder_.nameFocusRequests;
        refuse(QStringLiteral("Nom de fichier invalide."));
        return;
    }
    if (r != audio::WavResult::Ok) {
        recorder_.recordChecked = false;
        recorder_.nameEnabled = true;
        writeTrouble(QStringLiteral("Impossible de créer ") + quoted(name_.name) +
                     QStringLiteral(" : ") + writer_.lastError() + QStringLiteral("."));
        return;
    }
    recorder_.recording = true;
    recorder_.nameEnabled = false;
    operatorFirstBlock_ = operatorStart_;
    AfficherEtat(true);
    s_.events.publish(EventKind::RecordingStarted,
                      QStringLiteral("Enregistrement : début ") + quoted(name_.name));
}

void Recorder::split() {
    const RecordingName next = NomFichierSuivant(recorder_.nameTemplate);
    if (next.exhausted || !next.numbered()) {
        writeTrouble(QStringLiteral("Plus de numéro libre pour ") + quoted(name_.model) +
                     QStringLiteral(" : enregistrement arrêté."));
        return;
    }
    const QString oldName = QFileInfo(writer_.path()).fileName();
    // Each file says its own length, not the recording's.
    const qint64 seconds = fileSeconds();
    const audio::WavResult r = writer_.CreerWav(pathOf(next.name), format_);
    if (r != audio::WavResult::Ok) {
        writeTrouble(QStringLiteral("Impossible de créer ") + quoted(next.name) +
                     QStringLiteral(" : ") + writer_.lastError() + QStringLiteral("."));
        return;
    }
    s_.events.publish(EventKind::RecordingEnded,
                      QStringLiteral("Enregistrement : fin ") + quoted(oldName) +
                          QStringLiteral(" (") + QString::number(seconds) + QStringLiteral(" s)"));
    name_ = next;
    recorder_.fileLabel = next.name.right(18);
    s_.events.publish(EventKind::RecordingStarted,
                      QStringLiteral("Enregistrement : début ") + quoted(next.name));
    retentionPass();
    refreshFiles();
}

bool Recorder::validTemplate(const QString& t) {
    if (t.isEmpty() || t == QLatin1String(".") || t.contains(QLatin1String("..")))
        return false;
    if (t.toUtf8().size() > 255)
        return false;
    for (const QChar c : t) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

RecordingName Recorder::templateOf(const QString& t) {
    RecordingName r;
    if (t.right(4).toLower() == QLatin1String(".wav"))
        r.model = t;
    else if (t.lastIndexOf(QLatin1Char('.')) >= 0 &&
             t.lastIndexOf(QLatin1Char('.')) == t.size() - 4)
        r.model = t.left(t.size() - 4) + QStringLiteral(".wav");
    else
        r.model = t + QStringLiteral("###.wav");
    const int first = r.model.indexOf(QLatin1Char('#'));
    if (first < 0) {
        r.name = r.model;
        return r;
    }
    const int last = r.model.lastIndexOf(QLatin1Char('#'));
    r.fieldPos = first;
    r.fieldLen = last - first + 1;
    return r;
}

RecordingName Recorder::NomFichierSuivant(const QString& t) const {
    RecordingName r = templateOf(t);
    if (!r.numbered())
        return r;
    const QString prefix = r.model.left(r.fieldPos);
    const QString suffix = r.model.mid(r.fieldPos + r.fieldLen);
    // Numbers go on from the highest one present, so recordings keep their
    // order; past the field's end, the lowest free one. A name in use is
    // never taken: a split never overwrites.
    const QRegularExpression pattern = filesOf(r);
    std::vector<qint64> used;
    const QStringList names =
        appDir_.isEmpty() ? QStringList() : QDir(appDir_).entryList(QDir::Files | QDir::Hidden);
    for (const QString& n : names) {
        const auto m = pattern.match(n);
        if (m.hasMatch())
            used.push_back(m.captured(1).toLongLong());
    }
    std::sort(used.begin(), used.end());
    qint64 limit = 1;
    for (int i = 0; i < r.fieldLen && limit < 1'000'000'000; ++i)
        limit *= 10;
    qint64 number = (used.empty() ? 0 : used.back()) + 1;
    if (number >= limit) {
        number = 1;
        for (const qint64 u : used) {
            if (u > number)
                break;
            if (u == number)
                ++number;
        }
    }
    if (number >= limit) {
        r.exhausted = true;
        return r;
    }
    r.number = static_cast<int>(number);
    r.name = prefix + QStringLiteral("%1").arg(r.number, r.fieldLen, 10, QLatin1Char('0')) + suffix;
    return r;
}

QRegularExpression Recorder::filesOf(const RecordingName& r) {
    const QString body = r.numbered()
                             ? QRegularExpression::escape(r.model.left(r.fieldPos)) +
                                   QStringLiteral("(\\d{") + QString::number(r.fieldLen) +
                                   QStringLiteral("})") +
                                   QRegularExpression::escape(r.model.mid(r.fieldPos + r.fieldLen))
                             : QRegularExpression::escape(r.model);
    return QRegularExpression(QStringLiteral("^") + body + QStringLiteral("$"),
                              QRegularExpression::CaseInsensitiveOption);
}

void Recorder::PurgerPetitsFichiers() {
    if (recorder_.recordChecked || appDir_.isEmpty())
        return;
    const RecordingName model =
        templateOf(recorder_.nameTemplate.isEmpty() ? kDefaultTemplate : recorder_.nameTemplate);
    const QRegularExpression pattern = filesOf(model);
    // Never the file being written, nor a message the beacon sends.
    QStringList keep;
    if (writer_.isOpen())
        keep << QFileInfo(writer_.path()).absoluteFilePath();
    for (int i = 0; i < Params::kRecentFiles; ++i) {
        if (!params_.get(i).isEmpty())
            keep << QFileInfo(params_.get(i)).absoluteFilePath();
    }
    const QDir dir(appDir_);
    QStringList candidates;
    for (const QString& n : dir.entryList(QDir::Files)) {
        if (!pattern.match(n).hasMatch())
            continue;
        if (keep.contains(QFileInfo(dir.filePath(n)).absoluteFilePath()))
            continue;
        candidates << n;
    }
    if (candidates.size() > 1) {
        const qint64 limit = static_cast<qint64>(recorder_.minSize.value) * 1024;
        for (const QString& n : candidates) {
            const QFileInfo fi(dir.filePath(n));
            if (fi.exists() && fi.size() < limit)
                QFile::remove(fi.filePath());
        }
    }
    refreshFiles();
}

QString Recorder::FormatHMS(qint64 s) {
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString Recorder::levelText(double db) {
    return fixedText(db, 2);
}

void Recorder::AfficherEtat(bool recording) {
    recorder_.recording = recording;
}

// ---------------------------------------------------------------- the list

void Recorder::refreshFiles() {
    const QStringList files = appDir_.isEmpty()
                                  ? QStringList()
                                  : QDir(appDir_).entryList({QStringLiteral("*.wav")}, QDir::Files,
                                                            QDir::Name | QDir::IgnoreCase);
    if (files != recorder_.files) {
        recorder_.files = files;
        if (recorder_.selectedFile >= files.size())
            recorder_.selectedFile = static_cast<int>(files.size()) - 1;
    }
    // The operator's row stays his while the list grows around it.
    if (!chosenFile_.isEmpty()) {
        const auto i = recorder_.files.indexOf(chosenFile_);
        if (i >= 0)
            recorder_.selectedFile = static_cast<int>(i);
        else
            chosenFile_.clear();
    }
}

void Recorder::selectLastFile() {
    if (chosenFile_.isEmpty())
        recorder_.selectedFile = static_cast<int>(recorder_.files.size()) - 1;
}

void Recorder::File1_Click(int index) {
    if (index >= 0 && index < recorder_.files.size()) {
        chosenFile_ = recorder_.files[index];
        recorder_.selectedFile = index;
    } else {
        chosenFile_.clear();
    }
}

void Recorder::CMDSuppr_Click() {
    refreshFiles();
    if (recorder_.files.isEmpty())
        return;
    // The row the operator selected, else the last one.
    deleteFile(chosenFile_.isEmpty() ? recorder_.files.last() : chosenFile_);
}

void Recorder::deleteFile(const QString& name) {
    // Said without a box: nothing is asked, nothing is deleted.
    const auto refused = [&](const QString& why) {
        s_.dialogs.notify(quoted(name) + why + QStringLiteral(" : il n'est pas supprimé."));
    };
    const QString path = pathOf(name);
    if (writer_.isOpen() && samePath(path, writer_.path()))
        return refused(QStringLiteral(" est en cours d'enregistrement"));
    const QStringList messages = messageFiles();
    if (std::any_of(messages.begin(), messages.end(),
                    [&](const QString& m) { return samePath(m, path); }))
        return refused(QStringLiteral(" est un message de la balise"));
    const RecordingName model =
        templateOf(recorder_.nameTemplate.isEmpty() ? kDefaultTemplate : recorder_.nameTemplate);
    if (!filesOf(model).match(name).hasMatch())
        return refused(QStringLiteral(" n'est pas un enregistrement ") + quoted(model.model));
    if (!QFile::remove(path)) {
        s_.dialogs.notify(QStringLiteral("Impossible de supprimer ") + quoted(name) +
                          QStringLiteral("."));
        return;
    }
    s_.events.publish(EventKind::Info, QStringLiteral("Enregistrement supprimé : ") + quoted(name));
    chosenFile_.clear();
    refreshFiles();
    selectLastFile();
}

void Recorder::File1_KeyDown(int keyCode) {
    if (keyCode != kDeleteKey)
        return;
    CMDSuppr_Click();
    selectLastFile();
}

void Recorder::File1_MouseMove() {
    if (!recorder_.files.isEmpty())
        selectLastFile();
}

void Recorder::File1_DblClick(int index) {
    if (index >= 0 && index < recorder_.files.size())
        s_.launcher.openFile(pathOf(recorder_.files[index]));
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
    params_.set(36, QString::number(sq.value));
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
    // Ticked again: what was heard meanwhile was not kept.
    if (checked && !recorder_.spectrum)
        spectrum_.clear();
    recorder_.spectrum = checked;
}

void Recorder::SliderGain_Change(int value) {
    auto& g = recorder_.gain;
    g.value = std::clamp(value, g.min, g.max);
    recorder_.gainLabel =
        QStringLiteral("Pré-gain : ") + fixedText(GainPre(), 1) + QStringLiteral(" dB");
    params_.set(37, QString::number(g.value));
}

void Recorder::SliderKO_Change(int value) {
    auto& k = recorder_.minSize;
    k.value = std::clamp(value, k.min, k.max);
    recorder_.minSizeLabel = QString::number(k.value);
    params_.set(38, QString::number(k.value));
}

void Recorder::txtNomFichier_Change(const QString& text) {
    recorder_.nameTemplate = text;
    templateRefused_ = false;
    params_.set(39, text);
}

void Recorder::RecorderMixer_Click() {
    if (s_.launcher.hasMixer())
        s_.launcher.openMixer(Launcher::MixerPage::Inputs);
}

void Recorder::RecorderMeter_Click() {
    recorder_.saturationMark = false;
}

void Recorder::RecorderClose_Click() {
    if (!recorder_.open)
        return;
    const MsgAnswer a = s_.dialogs.message(QStringLiteral("Voulez-vous arrêter l'enregistrement ?"),
                                           MsgButtons::YesNo);
    if (a == MsgAnswer::Yes) {
        if (setChkRec)
            setChkRec(false);
        unload();
    } else {
        // Listening and recording go on behind a hidden panel.
        recorder_.visible = false;
        if (!options_.recordBetweenSendings && setChkRec)
            setChkRec(true);
    }
}

} // namespace ondrix
