#pragma once

// The recordings' WAV files: a RIFF WAVE file with an 18-byte format chunk
// (46-byte header) and one data chunk, 16-bit PCM.
//
// One file is open per recording. Each append writes the samples first, then
// the data size, then the RIFF size: whenever the program is killed or the
// disk fills, the header never claims a byte the file does not hold, so every
// recording is a playable file at every instant. Nothing is flushed to disk
// per block (an SD card would stall the capture); close() does, at the end of
// a recording and at each split.

#include <QString>
#include <QtGlobal>

namespace ondrix::audio {

constexpr int kWavHeaderBytes = 46;
// Sizes are 64-bit inside; a file stops short of the RIFF format's limit.
constexpr qint64 kWavMaxFileBytes = 2147483647; // 2^31 − 1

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
    // was cut back to its last whole block and closed.
    WriteFailed,
    // No file is open: an append never creates one.
    NoFile,
    // The block would take the file past kWavMaxFileBytes; nothing written.
    TooLarge,
};

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter(); // close()
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates (or replaces) `path` with an empty header for `format` and makes
    // it the current file. The previous file is closed only once the new one
    // exists; on failure the current file, its sizes and position stay as
    // they were.
    WavResult CreerWav(const QString& path, WavFormat format);
    // Appends `length` bytes (whole frames) to the current file and updates
    // its two sizes.
    WavResult AjouterWav(const char* data, qint64 length);
    // Flushes the current file to disk and closes it. Nothing else is needed
    // to end a file: every append left it complete. Does nothing when no file
    // is open.
    void close();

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

private:
    int fd_ = -1;
    QString path_;
    WavFormat format_;
    qint64 dataBytes_ = 0;
    QString lastError_;
};

} // namespace ondrix::audio
