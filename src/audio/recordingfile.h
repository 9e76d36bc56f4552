#pragma once

#include "audio/freespace.h"
#include "audio/recordingname.h"
#include "audio/retention.h"
#include "audio/wavwriter.h"
#include "core/clock.h"
#include "core/dialogs.h"
#include "core/events.h"
#include "core/params.h"
#include "state/recorder.h"

#include <cstdint>
#include <span>

namespace ondrix::audio {

// The file being written, as the recordings' list must leave it alone.
class CurrentRecording {
public:
    virtual ~CurrentRecording() = default;
    // Its path; empty when none is being written.
    virtual QString currentPath() const = 0;
};

// What the file asks of the "Enregistrer ici" box around it.
class RecordingFileHost {
public:
    virtual ~RecordingFileHost() = default;
    // No file could be started: the box is unticked, nothing to close.
    virtual void recordingRefused() = 0;
    // The file cannot go on (a write failed, the disk is nearly full): the
    // box is unticked and the file closed.
    virtual void recordingFailed() = 0;
    // A file was closed, at the end of a recording or when it was split:
    // the recordings' limits and list follow.
    virtual void fileClosed(bool split) = 0;
};

// The recording being written: its name from the template, the WAV writer,
// the split every 600 s or at the format's size limit, write failures said
// once and holding the squelch shut for a minute, and the free-space guard
// that keeps recordings from filling the disk.
class RecordingFile : public CurrentRecording {
public:
    struct Services {
        const Clock& clock;
        Dialogs& dialogs;
        const EventBus& events;
        // Free space on the recordings' disk; none: the system's figure.
        const FreeSpace* freeSpace = nullptr;
    };
    RecordingFile(RecorderState& state, const Params& params, Services services,
                  RecordingFileHost& host);
    ~RecordingFile() override;
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // Where recordings are written; empty: nowhere.
    void setDirectory(const QString& dir);

    // Starts a file of the template at `format` (ENREGISTRE), ending any
    // running one. `byOperator`: his own tick, so a failure is said to him
    // whatever was said before.
    void start(const WavFormat& format, bool byOperator);
    // Ends the file being written.
    void stop();
    // Appends a block heard off the air.
    void append(std::span<const std::int16_t> block);
    // A block was polled while recording: the elapsed time and the split by
    // time; `evenBlock`: every other block, when the byte count is shown.
    void blockPolled(bool evenBlock);
    // The template was changed: a refused one no longer holds the squelch.
    void templateChanged() { templateRefused_ = false; }
    // Nothing keeps a new file from starting now.
    bool mayStart() const;
    // The periodic look at the disk: room back is said without waiting for
    // a transmission.
    void checkSpace();

    QString currentPath() const override;
    qint64 dataBytes() const { return writer_.dataBytes(); }
    const WavWriter& writer() const { return writer_; }
    const RecordingName& name() const { return name_; }
    // The next name the template gives in the directory (NomFichierSuivant).
    RecordingName nextName(const QString& nameTemplate) const;

    // How long the squelch stays shut after a recording could not be
    // written: a full disk must not make a file every 20 ms.
    static constexpr qint64 kWriteTroubleHoldMs = 60'000;
    // A numbered recording moves to its next number this often.
    static constexpr qint64 kSplitSeconds = 600;

private:
    RecorderState& state_;
    const Params& params_;
    Services s_;
    RecordingFileHost& host_;
    QString dir_;
    // Recordings never fill the disk: none is written with too little room
    // left.
    SystemFreeSpace systemFreeSpace_;
    SpaceGuard spaceGuard_;

    WavFormat format_;
    WavWriter writer_;
    RecordingName name_;
    qint64 startMs_ = 0;              // DebutEnregistrement, monotonic
    qint64 maxFileS_ = kSplitSeconds; // DureeMaxFichier
    bool splitArmed_ = false;         // a boundary may split again
    qint64 shownSecond_ = -1;
    // A template refused or a file that could not be written: no new file
    // until the template changes or this time passes.
    bool templateRefused_ = false;
    qint64 writeTroubleUntilMs_ = 0;
    bool writeTroubleSaid_ = false;
    // The operator's own tick is being acted on.
    bool operatorStart_ = false;
    // ... and his recording has not written its first block yet: a failure
    // there is his to hear too.
    bool operatorFirstBlock_ = false;

    void begin();
    void split();
    void refuse(const QString& text);
    void writeTrouble(const QString& text);
    void afterWrite();
    QString pathOf(const QString& name) const;
    // Seconds of audio in the file being written.
    qint64 fileSeconds() const;
};

} // namespace ondrix::audio
