/*
 * Sends the message file for the beacon cycle. BoutonPLAY starts or stops the cycle, CMDPLAY opens
 * it with a first sending, and RelireFichier repeats a sending while ignoring its result. Each
 * sending keys the transmitter at most once (fileKeyed_), plays the file and publishes
 * SendingStarted. The player's finish, an output failure or a stop releases the key and publishes
 * SendingEnded, guarded by fileSounding_ so each start gets one end. Choosing a file keeps a
 * most-recent-first list in the params and fits the period to the file's duration.
 */
#include "beacon/filesending.h"

#include "beacon/periodbar.h"
#include "core/vbtext.h"

#include <algorithm>

namespace ondrix {

const QString FileSending::kMsgFichierInvalide =
    QStringLiteral("Fichier ou nom de fichier nom vailde\nOuvrez un nouveau fichier");
const QString FileSending::kOpenFilter =
    QStringLiteral("Fichiers WAV (*.wav)|*.wav|Fichiers MP3 (*.mp3)|*.mp3");

FileSending::FileSending(State state, Params& params, Services services, Links links)
    : cycle_(state.cycle), file_(state.file), radio_(state.radio), params_(params), s_(services),
      running_(links.cycle), output_(links.output) {}

// ---------------------------------------------------------------- start/stop

void FileSending::BoutonPLAY() {
    const bool running = cycle_.running || cycle_.speaking;
    // Idle but blocked (no file chosen): the press falls through both branches and does nothing.
    if (!running && !cycle_.startBlocked) {
        // Serial keying needs a PTT line name; without one only the message is shown.
        if (radio_.serialKeying() && radio_.pttLine.text.isEmpty()) {
            s_.dialogs.message(SendingTexts::kMsgModeCOM);
            return;
        }
        cycle_.fileCycleOn = true;
        // The chosen file is reopened, so the first play uses it.
        s_.player.open(file_.recentFiles.text);
        CMDPLAY();
    } else if (running) {
        CMDSTOP();
        cycle_.fileCycleOn = false;
        uncoverPeriodBar(cycle_);
    }
}

void FileSending::CMDPLAY() {
    // The cycle is said started before the keying and the sending it begins
    // with, and only once that sending went out.
    const bool wasRunning = cycle_.running;
    if (!wasRunning)
        s_.events.beginHold();
    const Sending sent = sendFile();
    if (!wasRunning) {
        // On Refused or BadFile the cycle is not set running, but the held events are still
        // published.
        const std::vector<Event> held = s_.events.endHold();
        // With no sound output the cycle runs all the same and tries again
        // at each period: a sound server may come up later.
        if (sent == Sending::Sent || sent == Sending::NoOutput)
            running_.setRunning(true);
        for (const Event& e : held)
            s_.events.publish(e);
    }
    // A refusal leaves the countdown off. NoOutput falls through and enables it, so each period
    // tries again.
    if (sent == Sending::Refused)
        return;
    if (sent == Sending::BadFile) {
        if (s_.dialogs.message(kMsgFichierInvalide, MsgButtons::OkCancel) == MsgAnswer::Ok)
            CMDOuvrir_Click();
        return;
    }
    cycle_.fileCountdown.enabled = true;
    setPeriodBarValue(cycle_, 0.0f);
}

void FileSending::CMDSTOP() {
    // The countdown goes off first, so no tick starts a sending during the stop. The player's
    // stop() raises no onFinished, so endFileSending() here publishes the end.
    cycle_.fileCountdown.enabled = false;
    s_.player.stop();
    releaseFile();
    endFileSending();
    running_.setRunning(false);
    cycle_.periodBar.value = cycle_.periodBar.min;
}

void FileSending::RelireFichier() {
    // Errors are ignored: a file that vanished mid-cycle just stays silent.
    sendFile();
}

// ---------------------------------------------------------------- one sending

FileSending::Sending FileSending::sendFile() {
    // The card chosen for the radio is unplugged: no carrier without the
    // message, and no message in the room's speakers.
    if (!fileKeyed_ && !output_.outputPresent())
        return Sending::NoOutput;
    // Keyed before the first sample goes out, so nothing of it is lost.
    if (transmitter_ && !fileKeyed_) {
        // On refusal nothing is played and fileKeyed_ stays false. While still keyed, a later
        // sending skips both the output check and the keying.
        if (!transmitter_->keyForSending())
            return Sending::Refused;
        fileKeyed_ = true;
    }
    // The lead is read again at each sending, so a changed lead applies from the next play.
    if (transmitter_)
        s_.player.setLeadSilenceMs(transmitter_->leadMs());
    switch (s_.player.play()) {
    case PlayResult::Started:
        break;
    case PlayResult::NothingToPlay:
        // The key is dropped when nothing plays, so no bare carrier is left up.
        releaseFile();
        return Sending::BadFile;
    case PlayResult::NoOutput:
        releaseFile();
        output_.sayProblem(s_.player.outputProblem());
        return Sending::NoOutput;
    }
    fileSounding_ = true;
    s_.events.publish(EventKind::SendingStarted, QStringLiteral("Émission du fichier « ") +
                                                     file_.recentFiles.text + QStringLiteral(" »"));
    return Sending::Sent;
}

void FileSending::releaseFile() {
    // Returns early when not keyed, so the stop and end paths may all call it without releasing
    // twice.
    if (!fileKeyed_)
        return;
    fileKeyed_ = false;
    if (transmitter_)
        transmitter_->releaseAfterSending();
}

void FileSending::playerFinished() {
    releaseFile();
    // Heard to the end: a later output failure is news again.
    if (fileSounding_)
        output_.clearProblem();
    // Each start is paired with one SendingEnded, whatever path ends it.
    endFileSending();
}

void FileSending::playerOutputFailed() {
    releaseFile();
    endFileSending();
    output_.sayProblem(s_.player.outputProblem());
}

void FileSending::endFileSending() {
    if (!fileSounding_)
        return;
    fileSounding_ = false;
    s_.events.publish(EventKind::SendingEnded, QString());
}

// ---------------------------------------------------------------- file choice

void FileSending::CMDOuvrir_Click() {
    // The cycle stays stopped even if the dialog is cancelled.
    CMDSTOP();
    const QString name = s_.dialogs.openFile(QStringLiteral("Ouvrir"), kOpenFilter);
    if (name.isEmpty())
        return;
    constexpr int first = Params::kFirstRecentFile;
    // Shifts every slot down one, dropping the last. With five slots, slot 3 goes to 4 and so on
    // down to 0 to 1, then the new name takes slot 0. A name already in the list is not removed,
    // so it can appear twice.
    for (int i = Params::kRecentFiles - 1; i > 0; --i)
        params_.set(first + i, params_.get(first + i - 1));
    params_.set(first, name);

    auto& combo = file_.recentFiles;
    combo.items.clear();
    // Empty slots are skipped, so a combo index need not match its params slot.
    for (int i = 0; i < Params::kRecentFiles; ++i)
        if (!params_.get(first + i).isEmpty())
            combo.items << params_.get(first + i);
    combo.index = 0;
    combo.text = combo.items.value(0);
    combo.toolTip = combo.text;
    cycle_.startBlocked = combo.text.isEmpty();
    InfosFichier();
}

void FileSending::ComboFichierRecent_Change(int index) {
    auto& combo = file_.recentFiles;
    // An out-of-range index becomes -1. value(-1) is then empty, which blocks the start.
    combo.index = (index >= 0 && index < combo.items.size()) ? index : -1;
    combo.text = combo.items.value(combo.index);
    cycle_.startBlocked = combo.text.isEmpty();
    combo.toolTip = combo.text;
    // The file is reopened and measured only while the file tab is shown.
    if (fileTabSelected())
        InfosFichier();
}

void FileSending::InfosFichier() {
    s_.player.open(file_.recentFiles.text);
    // Read right after open(); an unreadable file gives 0. A duration known later arrives through
    // onDurationKnown.
    const double duration = s_.player.duration();
    file_.durationLabel = QStringLiteral("Durée du fichier : ") + minSec(roundEven(duration));
    s_.player.setVolume(file_.volumeSlider.value);
    running_.fitPeriodToFile(duration);
}

// ---------------------------------------------------------------- volume, mute

void FileSending::SliderVolWMP_Change(int value) {
    auto& sl = file_.volumeSlider;
    // The value is clamped to the slider's range, then shown as a percentage of -2500..0. For
    // example, -1250 gives (1250 / 2500) × 100 = 50, so "Volume : 50%".
    sl.value = std::clamp(value, sl.min, sl.max);
    s_.player.setVolume(sl.value);
    file_.volumeLabel = QStringLiteral("Volume : ") +
                        QString::number(roundEven((sl.value + 2500) / 2500.0 * 100.0)) +
                        QStringLiteral("%");
    // Stores the player's own volume, not the slider value.
    params_.set(Params::kVolume, QString::number(s_.player.volume()));
}

void FileSending::CHKMute_Click(bool checked) {
    file_.mute = checked;
    s_.player.setMute(checked);
    params_.set(Params::kMute, checked ? QStringLiteral("Mute") : QStringLiteral("NoMute"));
}

} // namespace ondrix
