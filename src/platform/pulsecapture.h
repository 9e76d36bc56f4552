#pragma once

#include "audio/audioinput.h"

#include <atomic>
#include <memory>
#include <vector>

namespace ondrix {

// Interleaved 16-bit values handed from the sound server's thread (the one
// writer) to the event loop's (the one reader) without a lock, so a reader
// held up never holds up the server's thread. When it is full, what comes is
// dropped rather than what waits: the waiting values are the recording's next.
class CaptureFifo {
public:
    // Room for `frames` frames of `channels` values, empty. Neither side may
    // be using it meanwhile.
    void reset(qint64 frames, int channels);
    qint64 capacity() const { return static_cast<qint64>(buffer_.size()); }

    // Writer: appends `count` values (whole frames; null: silence); the
    // frames that do not fit are dropped and counted.
    void write(const qint16* values, qint64 count);

    // Reader.
    qint64 available() const;
    qint64 read(qint16* into, qint64 count);
    // Drops what waits.
    void clear();
    // Values dropped since reset().
    quint64 dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    std::vector<qint16> buffer_;
    int channels_ = 1;
    // Counted from reset(); each side moves its own.
    std::atomic<quint64> written_{0};
    std::atomic<quint64> taken_{0};
    std::atomic<quint64> dropped_{0};
};

// The sound input through the sound server (PulseAudio, or PipeWire through
// its PulseAudio service), on a connection of its own made again whenever it
// was lost, as PulseStream's is. The server delivers a block's worth (60 ms: the
// recorder takes nothing smaller, and each delivery wakes a thread) into a FIFO
// of kFifoSeconds.
//
// isRunning() holds from a successful start() to stop(), the input lost or
// not: failed() says so, and what was captured before stays to be read.
// A named device is kept to: should it go, the input is lost rather than
// moved to another (the operator's radio is not the laptop's microphone).
// The default one follows the server's default.
class PulseCapture : public AudioInput {
public:
    static constexpr int kFifoSeconds = 4;
    static constexpr int kFragmentMs = 60;

    PulseCapture();
    ~PulseCapture() override;
    PulseCapture(const PulseCapture&) = delete;
    PulseCapture& operator=(const PulseCapture&) = delete;

    // Waits at most PulseConnection::kPatienceMs in all for the server.
    bool start(const QString& device, int rate, int channels) override;
    void stop() override;
    bool isRunning() const override;
    qint64 available() const override;
    qint64 read(qint16* into, qint64 count) override;
    quint64 droppedValues() const override;
    bool failed() const override;
    QString problem() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace ondrix
