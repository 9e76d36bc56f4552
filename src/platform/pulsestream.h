#pragma once

// One playback stream on the sound server (PulseAudio, or PipeWire through
// its PulseAudio service), as PushOutput drives it: opened for each sound,
// written in push mode, its played time read back.
//
// The connection to the server is made again whenever it was lost: Qt 6.4's
// own is made once per process, and after an outage of more than a few
// seconds it never comes back, which left a station silent for good once its
// sound server had restarted.
//
// Nothing here waits for the server: open() returns at once and the stream
// comes up on the libpulse thread; a stream that is not up within
// PulseConnection::kPatienceMs has failed.

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace ondrix {

class PulseStream {
public:
    PulseStream();
    ~PulseStream();
    PulseStream(const PulseStream&) = delete;
    PulseStream& operator=(const PulseStream&) = delete;

    // The output the next open() plays on, by the server's name for it;
    // empty (to start with): the server's default one, followed wherever it
    // moves. A named one is kept to: when it is absent the sound fails
    // rather than play elsewhere (with the transmitter keyed, a dead carrier
    // on the air and the message in the room), and one unplugged mid-sound
    // ends it.
    void setDevice(const QString& sink);

    // Begins a stream of interleaved 32-bit float frames on the output set,
    // holding about `bufferMs`, without waiting for the server. False, with
    // `why` in French, only when it fails at once: an invalid format, the
    // connection known to be down (the last one failed, was lost or did not
    // answer: a new one is begun meanwhile, for a later open), or the named
    // output known to be absent.
    bool open(int rate, int channels, int bufferMs, QString* why);
    // Ends the stream at once: what it holds is not played. No wake() after it.
    void close();

    enum class State {
        Opening, // not up yet
        Ready,   // takes samples
        Failed,  // gone, refused, or not up within the patience: problem() says why
    };
    // Where the stream opened stands (Failed when none is).
    State state();
    // Why it failed, in French.
    QString problem() const;

    // Called on the libpulse thread when the stream opened comes up, so
    // that its first samples need not wait for the next pump. Must not call
    // back in.
    std::function<void()> wake;

    // Bytes the stream takes now (0 unless Ready).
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
