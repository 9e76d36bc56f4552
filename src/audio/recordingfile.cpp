/*
 * Writes one recording as WAV files in the set directory, for a host box that starts and stops it.
 * start() ends any running file, then begin() takes a name from the template and refuses, with a
 * message, a bad template, a fixed name that is a message file, an exhausted numbering or too
 * little room. append() and blockPolled() feed the file and split numbered recordings by size or
 * every 600 s. Write failures go through writeTrouble(), which keeps mayStart() false for a
 * minute.
 */
#include "audio/recordingfile.h"

#include "audio/recordertexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace ondrix::audio {

// The guard is bound to the given free-space source or to systemFreeSpace_. That member is
// declared before spaceGuard_, so it is already built when the guard takes it.
RecordingFile::RecordingFile(RecorderState& state, const Params& params, Services services,
                             RecordingFileHost& host)
    : state_(state), params_(params), s_(services), host_(host),
      spaceGuard_(services.freeSpace ? *services.freeSpace : systemFreeSpace_, services.clock,
                  services.events) {}

RecordingFile::~RecordingFile() {
    writer_.close();
}

void RecordingFile::setDirectory(const QString& dir) {
    dir_ = dir;
    spaceGuard_.setDirectory(dir);
}

QString RecordingFile::pathOf(const QString& name) const {
    // No directory given: nowhere to record (never the current folder).
    return dir_.isEmpty() ? QString() : QDir(dir_).filePath(name);
}

QString RecordingFile::currentPath() const {
    return writer_.isOpen() ? writer_.path() : QString();
}

RecordingName RecordingFile::nextName(const QString& nameTemplate) const {
    return nextRecordingName(dir_, nameTemplate);
}

// All three must hold: no refused template since the last templateChanged(), the space guard not
// suspended, and the minute after a write failure over.
bool RecordingFile::mayStart() const {
    return !templateRefused_ && !spaceGuard_.suspended() &&
           s_.clock.monotonicMs() >= writeTroubleUntilMs_;
}

void RecordingFile::checkSpace() {
    (void)spaceGuard_.check();
}

qint64 RecordingFile::fileSeconds() const {
    // Samples are 16-bit, so 22050 Hz mono is 44100 bytes a second and 441000 data bytes read as
    // 10 s. A zero rate or channel count gives 0 instead of dividing.
    const qint64 perSecond = static_cast<qint64>(format_.rate) * format_.channels * 2;
    return perSecond > 0 ? writer_.dataBytes() / perSecond : 0;
}

void RecordingFile::start(const WavFormat& format, bool byOperator) {
    // The flag is set before stop() and begin() so a failure in either is told to the operator. It
    // is cleared afterwards so later failures follow the once-per-run rule.
    operatorStart_ = byOperator;
    stop();
    format_ = format;
    begin();
    operatorStart_ = false;
}

void RecordingFile::begin() {
    if (state_.nameTemplate.isEmpty())
        state_.nameTemplate = defaultNameTemplate();
    startMs_ = s_.clock.monotonicMs();
    shownSecond_ = -1;
    splitArmed_ = false;
    // Checks run in this order, and each refusal calls host_.recordingRefused() with a message:
    // template syntax, a fixed name that is a message file, no free number, then disk room. Only
    // then is the file created.
    if (!validTemplate(state_.nameTemplate)) {
        templateRefused_ = true;
        ++state_.nameFocusRequests;
        refuse(QStringLiteral("Nom de fichier invalide."));
        return;
    }
    name_ = nextName(state_.nameTemplate);
    state_.fileLabel = name_.numbered() ? name_.name : QStringLiteral("Nom invariant !!");
    // A fixed name is replaced at each recording and never split by time: it
    // reaches the format's size limit first.
    maxFileS_ = name_.numbered() ? kSplitSeconds : std::numeric_limits<qint64>::max();
    // A fixed name is written over at each recording: never a message's.
    if (!name_.numbered()) {
        const QString path = pathOf(name_.name);
        const QStringList messages = messageFiles(params_);
        if (std::any_of(messages.begin(), messages.end(),
                        [&](const QString& m) { return samePath(m, path); })) {
            templateRefused_ = true;
            ++state_.nameFocusRequests;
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
    if (const SpaceDecision d = spaceGuard_.beforeStart(); !d.allowed) {
        host_.recordingRefused();
        if (!d.notice.isEmpty())
            s_.dialogs.notify(d.notice);
        else if (operatorStart_)
            s_.dialogs.notify(QStringLiteral("Disque presque plein : enregistrement suspendu."));
        return;
    }
    // InvalidName counts as a template fault and holds starts until the template changes. Any
    // other failure unticks the box and starts the one-minute hold instead.
    const WavResult r = writer_.CreerWav(pathOf(name_.name), format_);
    if (r == WavResult::InvalidName) {
        templateRefused_ = true;
        ++state_.nameFocusRequests;
        refuse(QStringLiteral("Nom de fichier invalide."));
        return;
    }
    if (r != WavResult::Ok) {
        state_.recordChecked = false;
        state_.nameEnabled = true;
        writeTrouble(QStringLiteral("Impossible de créer ") + quoted(name_.name) +
                     QStringLiteral(" : ") + writer_.lastError() + QStringLiteral("."));
        return;
    }
    state_.recording = true;
    state_.nameEnabled = false;
    // Until the first block is written, a write failure is still told to the operator who ticked
    // the box.
    operatorFirstBlock_ = operatorStart_;
    s_.events.publish(EventKind::RecordingStarted,
                      QStringLiteral("Enregistrement : début ") + quoted(name_.name));
}

void RecordingFile::refuse(const QString& text) {
    host_.recordingRefused();
    s_.dialogs.notify(text);
}

void RecordingFile::stop() {
    if (!state_.recording)
        return;
    // Length, path, name and emptiness are read before close().
    const qint64 seconds = fileSeconds();
    const QString path = writer_.path();
    const QString name = QFileInfo(path).fileName();
    const bool empty = writer_.dataBytes() == 0;
    const bool synced = writer_.close() == WavResult::Ok;
    state_.recording = false;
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
    // false: the file ended with the recording, not at a split.
    host_.fileClosed(false);
}

void RecordingFile::append(std::span<const std::int16_t> block) {
    const auto bytes = static_cast<qint64>(block.size_bytes());
    // The limit is checked before writing, so no file passes kWavMaxFileBytes. A numbered
    // recording moves to its next file; a fixed name stops.
    if (writer_.fileBytes() + bytes > kWavMaxFileBytes) {
        if (name_.numbered()) {
            split();
            // split() may have failed and, through writeTrouble(), had the host end the recording;
            // the block is then dropped.
            if (!state_.recording)
                return;
        } else {
            writeTrouble(QStringLiteral("Le fichier ") + quoted(name_.name) +
                         QStringLiteral(" a atteint 2 Go : enregistrement arrêté."));
            return;
        }
    }
    const WavResult r = writer_.AjouterWav(reinterpret_cast<const char*>(block.data()), bytes);
    if (r == WavResult::Ok) {
        writeTroubleSaid_ = false;
        operatorFirstBlock_ = false;
        afterWrite();
        return;
    }
    writeTrouble(QStringLiteral("Écriture impossible dans ") + quoted(name_.name) +
                 QStringLiteral(" : ") + writer_.lastError() +
                 QStringLiteral(". Enregistrement arrêté."));
}

void RecordingFile::afterWrite() {
    if (writer_.syncIfDue(s_.clock.monotonicMs()) != WavResult::Ok) {
        writeTrouble(QStringLiteral("Écriture impossible dans ") + quoted(name_.name) +
                     QStringLiteral(" : ") + writer_.lastError() +
                     QStringLiteral(". Enregistrement arrêté."));
        return;
    }
    const SpaceDecision d = spaceGuard_.check();
    if (d.allowed)
        return;
    // Ended cleanly while there is still room for its header.
    if (!d.notice.isEmpty())
        s_.dialogs.notify(d.notice);
    host_.recordingFailed();
}

void RecordingFile::writeTrouble(const QString& text) {
    // Said once per run of failures, but always to an operator who has just
    // ticked "Enregistrer ici" himself.
    if (!writeTroubleSaid_ || operatorStart_ || operatorFirstBlock_) {
        writeTroubleSaid_ = true;
        s_.dialogs.notify(text);
    }
    // Every failure, told or not, restarts the 60 s hold that keeps mayStart() false.
    writeTroubleUntilMs_ = s_.clock.monotonicMs() + kWriteTroubleHoldMs;
    // begin() clears recordChecked before calling writeTrouble(), so a file that could not be
    // created is not reported to the host as a failure.
    if (state_.recordChecked)
        host_.recordingFailed();
}

void RecordingFile::blockPolled(bool evenBlock) {
    if (!state_.recording)
        return;
    if (evenBlock)
        state_.bytesLabel = groupedText(writer_.dataBytes() / 1024) + QStringLiteral(" ko");
    // elapsed counts from begin(), not from the last split, so 600 s boundaries fall at 600, 1200,
    // and so on, seconds into the recording.
    const qint64 elapsed = (s_.clock.monotonicMs() - startMs_) / 1000;
    // Several polls fall within one second. A poll off a boundary arms the split, and the first
    // poll on a boundary splits and disarms it, so second 600 splits once and second 0 never does.
    // A fixed name's maximum keeps every later second off a boundary.
    if (elapsed % maxFileS_ != 0) {
        splitArmed_ = true;
    } else if (splitArmed_) {
        splitArmed_ = false;
        split();
    }
    if (elapsed != shownSecond_) {
        shownSecond_ = elapsed;
        state_.timeLabel = hmsText(elapsed);
    }
}

void RecordingFile::split() {
    // A template with no free number, or with no field at all, ends the recording through
    // writeTrouble().
    const RecordingName next = nextName(state_.nameTemplate);
    if (next.exhausted || !next.numbered()) {
        writeTrouble(QStringLiteral("Plus de numéro libre pour ") + quoted(name_.model) +
                     QStringLiteral(" : enregistrement arrêté."));
        return;
    }
    const QString oldName = QFileInfo(writer_.path()).fileName();
    // Each file says its own length, not the recording's.
    const qint64 seconds = fileSeconds();
    const WavResult r = writer_.CreerWav(pathOf(next.name), format_);
    if (r != WavResult::Ok) {
        writeTrouble(QStringLiteral("Impossible de créer ") + quoted(next.name) +
                     QStringLiteral(" : ") + writer_.lastError() + QStringLiteral("."));
        return;
    }
    s_.events.publish(EventKind::RecordingEnded,
                      QStringLiteral("Enregistrement : fin ") + quoted(oldName) +
                          QStringLiteral(" (") + QString::number(seconds) + QStringLiteral(" s)"));
    name_ = next;
    state_.fileLabel = next.name.right(18);
    s_.events.publish(EventKind::RecordingStarted,
                      QStringLiteral("Enregistrement : début ") + quoted(next.name));
    host_.fileClosed(true);
}

} // namespace ondrix::audio
