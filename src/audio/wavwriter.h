#pragma once

// The recordings' WAV files: a RIFF WAVE file with an 18-byte format chunk
// (46-byte header) and one data chunk, 16-bit PCM.
//
// One file is open per recording. Each append writes the samples first, then
// the data size, then the RIFF size: whenever the program is killed or the
// disk fills, the header never claims a byte the file does not hold, so every
// recording is a playable file at every instant.
//
// That holds for a killed program (the system keeps what was written); a power
// cut loses what the system had not written to the disk yet. Nothing is synced
// per block (an SD card would stall the capture): the file is synced when it
// ends (close), when the next one replaces it (CreerWav), and by syncIfDue()
// once what was written has waited kWavSyncEveryMs, so a power cut loses at
// most the last 10 s. A new file's folder entry is synced with its first sync.

#include <QString>
#include <QtGlobal>

#include <optional>

namespace ondrix::audio {

constexpr int kWavHeaderBytes = 46;
// Sizes are 64-bit inside; a file stops short of the RIFF format's limit.
constexpr qint64 kWavMaxFileBytes = 2147483647; // 2^31 − 1
// 9 s: with the recorder's poll (20 to 60 ms) and the event loop held up now
// and then, nothing written waits more than 10 s for the disk.
constexpr qint64 kWavSyncEveryMs = 9000;

struct WavFormat {
    int rate = 22050;
    int channels = 1;
    int blockAlign() const { return channels * 2; }
};

enum class WavResult {
    Ok,
    // The name cannot be a file's (the system refused it as a name).
    InvalidName,
    // The file could not be created (no right, no folder, disk full).
    CannotCreate,
    // A write fell short (disk full, file-size limit, device gone); the file
    // was cut back to its last whole block and closed. Or the system could
    // not sync the file to the disk (I/O error, disk full on a file system
    // that allocates late): what it holds may not all be there; closed too.
    WriteFailed,
    // No file is open: an append never creates one.
    NoFile,
    // The block would take the file past kWavMaxFileBytes; nothing written.
    TooLarge,
};

class WavWriter {
public:
    WavWriter() = default;
    virtual ~WavWriter(); // close()
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates (or replaces) `path` with an empty header for `format` and makes
    // it the current file. The previous file is synced first (if that fails:
    // WriteFailed, it is closed and no new file is made), and closed only once
    // the new one exists; when the new one cannot be made the current file,
    // its sizes and position stay as they were.
    WavResult CreerWav(const QString& path, WavFormat format);
    // Appends `length` bytes (whole frames) to the current file and updates
    // its two sizes.
    WavResult AjouterWav(const char* data, qint64 length);
    // Syncs the current file to the disk when what was written first since
    // the last sync has waited kWavSyncEveryMs. `nowMs`: the caller's
    // monotonic clock; call it after each append (or each poll). Ok when
    // nothing was due or no file is open; WriteFailed (closed) when the sync
    // failed.
    WavResult syncIfDue(qint64 nowMs);
    // Syncs the current file to disk and closes it. Nothing else is needed to
    // end a file: every append left it complete. Ok when no file is open;
    // WriteFailed when the sync failed (the file is closed all the same).
    WavResult close();

    bool isOpen() const { return fd_ >= 0; }
    // The current file's, or after a close the last file's.
    QString path() const { return path_; }
    // Audio bytes in the current (or last) file (only what was written).
    qint64 dataBytes() const { return dataBytes_; }
    qint64 fileBytes() const { return kWavHeaderBytes + dataBytes_; }
    // The system's reason for the last failure, in French.
    QString lastError() const { return lastError_; }

protected:
    // Lets a test stand the writer at the edge of kWavMaxFileBytes without
    // writing 2 GiB: the next append lands that far into the file, which the
    // file system keeps sparse.
    void setDataBytesForTest(qint64 bytes) { dataBytes_ = bytes; }
    // Writes the file's data to the disk (fdatasync); false with errno set.
    // A test counts the calls or makes them fail. The destructor's close()
    // calls this class's own.
    virtual bool syncData(int fd);

private:
    int fd_ = -1;
    QString path_;
    WavFormat format_;
    qint64 dataBytes_ = 0;
    QString lastError_;
    // Written since the last sync (the header of a new file included), and
    // when a syncIfDue() first saw it.
    bool unsynced_ = false;
    std::optional<qint64> unsyncedSinceMs_;
    // The new file's entry in its folder is on the disk.
    bool entrySynced_ = false;

    bool sync();
};

} // namespace ondrix::audio
