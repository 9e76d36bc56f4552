#pragma once

#include "audio/audioinput.h"
#include "audio/recordingfile.h"
#include "audio/retention.h"
#include "core/clock.h"
#include "core/dialogs.h"
#include "core/events.h"
#include "core/params.h"
#include "core/services.h"
#include "state/recorder.h"

namespace ondrix::audio {

// The recordings of the application directory (File1): the list, the row
// the operator selected (kept by name while the list grows), deleting one
// (never the file being written, a message of the beacon, nor a file the
// template does not name), the clean-up of recordings smaller than the panel
// says and of the oldest past [Station] EnregMaxMo and EnregMaxJours.
class RecordingsList {
public:
    struct Services {
        const Clock& clock;
        Dialogs& dialogs;
        const EventBus& events;
        ondrix::Launcher& launcher;
    };
    RecordingsList(RecorderState& state, const Params& params, Services services,
                   const CurrentRecording& current);

    void setDirectory(const QString& dir) { dir_ = dir; }

    // Reads the directory again; the operator's row stays his.
    void refresh();
    // The last row, unless the operator chose one.
    void selectLast();
    // The operator selects a row (-1: none).
    void click(int index);
    // Opens a recording with the system's player.
    void open(int index);
    // Deletes the selected recording, else the last one ("Suppr.").
    void deleteSelected();
    // The Delete key on the list.
    void keyDown(int keyCode);
    void mouseMove();
    // Deletes the template's recordings smaller than the panel's minimum,
    // when there are several (PurgerPetitsFichiers); not while recording.
    void purgeSmallFiles();
    // Deletes the oldest recordings of the template past [Station]
    // EnregMaxMo and EnregMaxJours.
    void retentionPass();

    static constexpr int kDeleteKey = 46;

private:
    RecorderState& state_;
    const Params& params_;
    Services s_;
    const CurrentRecording& current_;
    QString dir_;
    RecordingRetention retention_;
    // The row the operator selected, by name: it stays selected while the
    // list grows, and is what "Suppr." deletes.
    QString chosen_;

    void deleteFile(const QString& name);
    QString pathOf(const QString& name) const;
    RecordingName model() const;
    // The files never deleted: the messages and the file being written.
    QStringList kept() const;
};

} // namespace ondrix::audio
