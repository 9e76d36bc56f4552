/*
 * Keeps the recorder's file list and acts on it for the operator: listing the directory's WAV
 * files, holding his chosen row, deleting a recording, dropping short ones and running the
 * retention limits. Deletions exclude the file being written, through CurrentRecording, and the
 * message files from the parameters. Purge and retention are given the template's pattern. State
 * is shared with the panel through RecorderState's files and selectedFile, while chosen_ keeps the
 * operator's row by name.
 */
#include "audio/recordingslist.h"

#include "audio/recordertexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace ondrix::audio {

RecordingsList::RecordingsList(RecorderState& state, const Params& params, Services services,
                               const CurrentRecording& current)
    : state_(state), params_(params), s_(services), current_(current), retention_(services.events) {
}

QString RecordingsList::pathOf(const QString& name) const {
    return dir_.isEmpty() ? QString() : QDir(dir_).filePath(name);
}

RecordingName RecordingsList::model() const {
    return templateOf(state_.nameTemplate.isEmpty() ? defaultNameTemplate() : state_.nameTemplate);
}

// Absolute paths, compared as they are by purgeSmallFiles() and passed to the retention run.
QStringList RecordingsList::kept() const {
    QStringList keep;
    if (const QString path = current_.currentPath(); !path.isEmpty())
        keep << QFileInfo(path).absoluteFilePath();
    keep << messageFiles(params_);
    return keep;
}

void RecordingsList::retentionPass() {
    if (dir_.isEmpty())
        return;
    const RetentionOutcome out =
        retention_.run(dir_, filesOf(model()), kept(), retentionLimits(params_), s_.clock.now());
    // The list is re-read only when retention removed something.
    if (!out.deleted.empty())
        refresh();
}

void RecordingsList::purgeSmallFiles() {
    if (state_.recordChecked || dir_.isEmpty())
        return;
    const QRegularExpression pattern = filesOf(model());
    // Never the file being written, nor a message the beacon sends.
    const QStringList keep = kept();
    const QDir dir(dir_);
    QStringList candidates;
    for (const QString& n : dir.entryList(QDir::Files)) {
        if (!pattern.match(n).hasMatch())
            continue;
        if (keep.contains(QFileInfo(dir.filePath(n)).absoluteFilePath()))
            continue;
        candidates << n;
    }
    // At least two matching files must be candidates before any is removed. Then every candidate
    // under minSize ko goes; for example, 20 means under 20480 bytes.
    if (candidates.size() > 1) {
        const qint64 limit = static_cast<qint64>(state_.minSize.value) * 1024;
        for (const QString& n : candidates) {
            const QFileInfo fi(dir.filePath(n));
            if (fi.exists() && fi.size() < limit)
                QFile::remove(fi.filePath());
        }
    }
    refresh();
}

void RecordingsList::refresh() {
    // Every .wav file is listed, in name order ignoring case, not only the files the template
    // names.
    const QStringList files = dir_.isEmpty()
                                  ? QStringList()
                                  : QDir(dir_).entryList({QStringLiteral("*.wav")}, QDir::Files,
                                                         QDir::Name | QDir::IgnoreCase);
    if (files != state_.files) {
        state_.files = files;
        // When the list shrinks, the selection moves to its last row, or to -1 when the list is
        // empty.
        if (state_.selectedFile >= files.size())
            state_.selectedFile = static_cast<int>(files.size()) - 1;
    }
    // The operator's row stays his while the list grows around it.
    if (!chosen_.isEmpty()) {
        // The chosen name is followed, not its index; once that file is gone, the choice lapses.
        const auto i = state_.files.indexOf(chosen_);
        if (i >= 0)
            state_.selectedFile = static_cast<int>(i);
        else
            chosen_.clear();
    }
}

void RecordingsList::selectLast() {
    // The last row is selected only while the operator has picked none.
    if (chosen_.isEmpty())
        state_.selectedFile = static_cast<int>(state_.files.size()) - 1;
}

void RecordingsList::click(int index) {
    if (index >= 0 && index < state_.files.size()) {
        chosen_ = state_.files[index];
        state_.selectedFile = index;
    } else {
        // A click outside the rows drops the choice but leaves selectedFile as it was.
        chosen_.clear();
    }
}

void RecordingsList::open(int index) {
    if (index >= 0 && index < state_.files.size())
        s_.launcher.openFile(pathOf(state_.files[index]));
}

void RecordingsList::deleteSelected() {
    // The list is re-read first, so the fallback last row comes from the directory as it is now.
    refresh();
    if (state_.files.isEmpty())
        return;
    // The row the operator selected, else the last one.
    deleteFile(chosen_.isEmpty() ? state_.files.last() : chosen_);
}

void RecordingsList::deleteFile(const QString& name) {
    // Said without a box: nothing is asked, nothing is deleted.
    const auto refused = [&](const QString& why) {
        s_.dialogs.notify(quoted(name) + why + QStringLiteral(" : il n'est pas supprimé."));
    };
    const QString path = pathOf(name);
    // Refusals come in this order: the file being written, a beacon message, then any name the
    // current template would not produce. Each is told without deleting anything.
    if (const QString current = current_.currentPath();
        !current.isEmpty() && samePath(path, current))
        return refused(QStringLiteral(" est en cours d'enregistrement"));
    const QStringList messages = messageFiles(params_);
    if (std::any_of(messages.begin(), messages.end(),
                    [&](const QString& m) { return samePath(m, path); }))
        return refused(QStringLiteral(" est un message de la balise"));
    const RecordingName m = model();
    if (!filesOf(m).match(name).hasMatch())
        return refused(QStringLiteral(" n'est pas un enregistrement ") + quoted(m.model));
    if (!QFile::remove(path)) {
        s_.dialogs.notify(QStringLiteral("Impossible de supprimer ") + quoted(name) +
                          QStringLiteral("."));
        return;
    }
    s_.events.publish(EventKind::Info, QStringLiteral("Enregistrement supprimé : ") + quoted(name));
    // After a deletion the choice is dropped and the selection returns to the last row.
    chosen_.clear();
    refresh();
    selectLast();
}

void RecordingsList::keyDown(int keyCode) {
    if (keyCode != kDeleteKey)
        return;
    deleteSelected();
    // Called again after deleteSelected(), so a refused deletion also moves an unchosen selection
    // to the last row.
    selectLast();
}

void RecordingsList::mouseMove() {
    if (!state_.files.isEmpty())
        selectLast();
}

} // namespace ondrix::audio
