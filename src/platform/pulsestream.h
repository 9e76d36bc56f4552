#pragma once

// One playback stream on the sound server (PulseAudio, or PipeWire through
// its PulseAudio service), as PushOutput drives it: opened for each sound,
// written in push mode, its played time read back.
//
// The connection to the server is made again whenever it was lost: Qt 6.4's
// own is made once per process, and after an outage of more than a few
// seconds it never comes back, which left a station silent for good once its
// sound server had restarted.

#include <QString>
#include <QtGlobal>

#include <memory>

namespace ondrix {

class PulseStream {
public:
    PulseStream();
    ~PulseStream();
    PulseStream(const PulseStream&) = delete;
    PulseStream& operator=(const PulseStream&) = delete;

    // The output the next open() plays on, by the server's name for it;
    // empty (to start with): the default one. When it is not there at
    // open(), the default one plays instead.
    void setDevice(const QString& sink);
    // Opens a stream of interleaved 32-bit float frames on the output set,
    // holding about `bufferMs`; connects to the server first when not
    // connected. False, with `why` in French, when it cannot.
    bool open(int rate, int channels, int bufferMs, QString* why);
    // Ends the stream at once: what it holds is not played.
    void close();
    // The server or the stream has gone since open().
    bool failed() const;
    // Bytes the stream takes now (0 when failed or closed).
    qsizetype bytesFree() const;
    // Writes up to bytesFree() bytes; returns how many it took.
    qsizetype write(const char* data, qsizetype size);
    // Plays what has been written even when it is short of the amount the
    // server waits for before starting (a sound shorter than the buffer).
    void playWhatIsWritten();
    // How much of the stream has been played, the device's latency counted,
    // in microseconds from its start.
    qint64 playedUSecs() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace ondrix
