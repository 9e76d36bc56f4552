#include "beacon/speechsending.h"

#include "beacon/periodbar.h"
#include "core/vbtext.h"
#include "message/tags.h"

#include <algorithm>

namespace ondrix {

const QString SpeechSending::kMsgEnvoiSaute =
    QStringLiteral("Message plus long que la période : envoi sauté");
const QString SpeechSending::kMsgErreurSynthese = QStringLiteral("Erreur de synthèse vocale : ");
const QString SpeechSending::kMsgSyntheseIndisponible =
    QStringLiteral("Synthèse vocale indisponible : ");
const QString SpeechSending::kPromptTexte =
    QStringLiteral("Tapez votre texte ici, puis cliquez sur le bouton 'Lecture'");

SpeechSending::SpeechSending(State state, Params& params, Services services, Links links)
    : cycle_(state.cycle), speech_(state.speech), file_(state.file), radio_(state.radio),
      params_(params), s_(services), running_(links.cycle), output_(links.output) {}

// ---------------------------------------------------------------- start/stop

void SpeechSending::startOrStop() {
    if (radio_.voxKeying())
        say(QStringLiteral("Vox"));
    BoutonPLAYSynth();
}

void SpeechSending::BoutonPLAYSynth() {
    const bool running = cycle_.running || cycle_.speaking;
    if (!running && !cycle_.startBlocked) {
        if (!speechUsable())
            return;
        sendSpeech();
    } else if (running) {
        CMDSTOPSynth();
        uncoverPeriodBar(cycle_);
    }
}

bool SpeechSending::speechUsable() {
    QString why;
    if (!s_.speaker.available())
        why = s_.speaker.unavailableReason();
    else if (speech_.engineFailed)
        why = QStringLiteral("une panne du moteur a été signalée. Une fois le problème résolu, "
                             "cliquez sur « J'ai résolu le problème ! ».");
    if (why.isEmpty())
        return true;
    s_.dialogs.message(kMsgSyntheseIndisponible + why);
    return false;
}

void SpeechSending::sendSpeech() {
    if (!radio_.pttLine.text.isEmpty())
        CMDPLAYSynth();
    else
        s_.dialogs.message(SendingTexts::kMsgModeCOM);
    if (speech_.text == params_.get(Params::kTexte)) {
        const long long k = intDiv(kPeriodBarUnits, cycle_.periodSlider.value);
        cycle_.barMessage.width = static_cast<int>(
            std::clamp<long long>(k * speech_.durationSeconds, 0, kPeriodBarUnits));
    } else {
        speech_.durationSeconds = 0;
    }
}

void SpeechSending::CMDPLAYSynth() {
    if (speech_.text.isEmpty()) {
        speech_.text = kPromptTexte;
        params_.set(Params::kTexte, kPromptTexte); // the box's change stores its text
        speech_.selectionStart = 0;
        speech_.selectionLength = static_cast<int>(kPromptTexte.size());
        ++speech_.selectionSeq;
        return;
    }
    speech_.spokenText = replaceTags(speech_.text, s_.clock, params_);
    if (transmitter_)
        s_.speaker.setLeadSilenceMs(transmitter_->leadMs());
    cycle_.speechCountdown.enabled = true;
    running_.setRunning(true);
    if (!output_.outputPresent()) {
        setPeriodBarValue(cycle_, 0.0f);
        return;
    }
    if (speech_.readWeather && speech_.weatherText != QLatin1String("Erreur"))
        say(speech_.spokenText + speech_.weatherText);
    else
        say(speech_.spokenText);
    setPeriodBarValue(cycle_, 0.0f);
}

void SpeechSending::CMDSTOPSynth() {
    cycle_.speechCountdown.enabled = false;
    s_.speaker.stop();
    // The button shows start at once; the engine's end comes later, and the
    // transmitter is not kept waiting for it (at shut-down it never comes).
    if (cycle_.speaking) {
        cycle_.speaking = false;
        s_.events.publish(EventKind::SendingEnded, QString());
    }
    releaseSpeech();
    speechPending_ = false;
    speechSounding_ = false;
    speechHeard_.clear();
    running_.setRunning(false);
    cycle_.periodBar.value = 0.0f;
}

void SpeechSending::say(const QString& text) {
    // Said in the log once it is heard: a speech that fails before its first
    // sample was never sent.
    if (!text.trimmed().isEmpty()) {
        speechPending_ = true;
        speechHeard_ = speechHeard_.isEmpty() ? text : speechHeard_ + QLatin1Char(' ') + text;
    }
    s_.speaker.speak(text);
}

// ---------------------------------------------------------------- the period

void SpeechSending::cycleStarted() {
    overrunSaid_ = false;
    skippedLastPeriod_ = false;
}

void SpeechSending::sendAtPeriodEnd() {
    if (speechPending_) {
        // The engine would append this sending to the one still sounding:
        // the transmitter would never be released between them. The period
        // goes by without a sending.
        if (!overrunSaid_) {
            overrunSaid_ = true;
            s_.dialogs.notify(kMsgEnvoiSaute);
        }
        skippedLastPeriod_ = true;
        return;
    }
    // A message that is always too long is said once, not at each of its
    // sendings: only two periods in a row without a skip end it.
    if (!skippedLastPeriod_)
        overrunSaid_ = false;
    skippedLastPeriod_ = false;
    if (radio_.voxKeying())
        say(QStringLiteral("Vox"));
    sendSpeech();
}

// ---------------------------------------------------------------- the engine

void SpeechSending::releaseSpeech() {
    if (!speechKeyed_)
        return;
    speechKeyed_ = false;
    if (transmitter_)
        static_cast<void>(transmitter_->releaseAfterSpeech());
}

void SpeechSending::speechStarted() {
    speechSounding_ = true;
    bool keyed = true;
    if (radio_.serialKeying() && transmitter_) {
        keyed = transmitter_->keyForSpeech();
        speechKeyed_ = keyed;
    }
    // Said once it is heard (a lost adapter's recovery stops it first).
    if (!speechHeard_.isEmpty())
        s_.events.publish(EventKind::SendingStarted,
                          QStringLiteral("Synthèse vocale : ") + speechHeard_);
    if (!keyed)
        return;
    cycle_.speaking = true;
    speech_.textEnabled = false;
    speech_.voiceList.enabled = false;
    if (speech_.durationSeconds == 0)
        speech_.durationTimer.enabled = true;
    speech_.speedSlider.enabled = false;
    speech_.volumeSlider.enabled = false;
}

void SpeechSending::speechFinished() {
    // The end a stop left owed comes after the stop: it ends no later sending.
    if (speechSounding_) {
        speechPending_ = false;
        speechSounding_ = false;
        speechHeard_.clear();
        if (!speechFailedMidway_) {
            speechErrorSaid_ = false;
            output_.clearProblem();
        }
        speechFailedMidway_ = false;
    }
    speech_.textEnabled = true;
    speech_.voiceList.enabled = true;
    if (cycle_.speaking) {
        cycle_.speaking = false;
        s_.events.publish(EventKind::SendingEnded, QString());
    }
    // A single reading, with no countdown behind it, ends with its speech.
    if (!cycle_.speechCountdown.enabled && !cycle_.fileCountdown.enabled)
        running_.setRunning(false);
    speech_.durationTimer.enabled = false;
    if (speechKeyed_) {
        speechKeyed_ = false;
        if (transmitter_ && !transmitter_->releaseAfterSpeech())
            return;
    }
    speech_.speedSlider.enabled = true;
    // Only the active volume slider comes back: the file mode keeps its own.
    speech_.volumeSlider.enabled = cycle_.mode == MessageMode::Speech;
}

void SpeechSending::speechFailed(SpeechFailure failure, const QString& reason) {
    // Nothing more comes of a speech that failed before its first sample;
    // one that had sounded ends with speechFinished, which releases.
    if (speechSounding_)
        speechFailedMidway_ = true;
    else {
        speechPending_ = false;
        speechHeard_.clear();
    }
    if (failure == SpeechFailure::Output) {
        output_.sayProblem(reason);
        return;
    }
    if (speechErrorSaid_)
        return;
    speechErrorSaid_ = true;
    s_.dialogs.notify(kMsgErreurSynthese + reason);
}

void SpeechSending::speechDurationTick() {
    ++speech_.durationSeconds;
}

// ---------------------------------------------------------------- speed, volume

void SpeechSending::SliderVoixSpeed_Change(int value) {
    auto& sl = speech_.speedSlider;
    sl.value = std::clamp(value, sl.min, sl.max);
    // A speed the engine refuses is still stored, and shown as refused: the
    // engine keeps speaking at its previous speed.
    const SpeechResult r = s_.speaker.setSpeed(sl.value);
    params_.set(Params::kSpeed, QString::number(sl.value));
    speech_.speedLabel = QString::number(sl.value) + QStringLiteral(" mot(s)/min.");
    if (r == SpeechResult::Refused)
        speech_.speedLabel += QStringLiteral(" (refusée)");
}

void SpeechSending::applySpeechSpeed() {
    SliderVoixSpeed_Change(speech_.speedSlider.value);
}

void SpeechSending::SliderVolVoix_Change(int value) {
    auto& sl = speech_.volumeSlider;
    sl.value = std::clamp(value, sl.min, sl.max);
    const double share = sl.max > 0 ? static_cast<double>(sl.value) / sl.max : 0.0;
    file_.volumeLabel = QStringLiteral("Volume : ") + QString::number(roundEven(share * 100.0)) +
                        QStringLiteral("%");
    params_.set(Params::kVolume, QString::number(sl.value));
    s_.speaker.setVolume(static_cast<int>(roundEven(share * 100.0)));
}

} // namespace ondrix
