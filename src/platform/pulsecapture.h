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
//
// Each write carries when its first frame was heard; a ring of those stamps
// beside the values, lock-free as they are, tells the reader when the next
// value it takes was heard, however long it was held up.
class CaptureFifo {
public:
    // Room for `frames` frames of `channels` values at `rate` Hz, empty.
    // Neither side may be using it meanwhile.
    void reset(qint64 frames, int channels, int rate);
    qint64 capacity() const { return static_cast<qint64>(buffer_.size()); }

    // Writer: appends `count` values (whole frames; null: silence, which
    // keeps the clock as sound does), the first frame heard at `heardUs`
    // (microseconds of std::chrono::steady_clock); the frames that do not
    // fit are dropped and counted.
    void write(const qint16* values, qint64 count, qint64 heardUs);

    // Reader.
    qint64 available() const;
    qint64 read(qint16* into, qint64 count);
    // When the next value read() gives was heard (steady_clock
    // microseconds): the stamp of the write it came in, plus its place in
    // that write at the rate. With nothing waiting, when the next value
    // would have been heard had the last write gone on; 0 before any.
    qint64 nextHeardUs() const;
    // Drops what waits.
    void clear();
    // Values dropped since reset().
    quint64 dropped() const { return dropped_.load(std::memory_order_relaxed); }

    // Stamps kept at most: the writes a full FIFO can hold, at the fewest
    // values a write brings; past that a write goes without one and is
    // timed from the one before it.
    static constexpr size_t kStamps = 4096;

private:
    struct Stamp {
        quint64 index = 0; // of the write's first value, counted from reset()
        qint64 heardUs = 0;
    };
    // The stamp the next value to read belongs to: the last one at or
    // before it. Reader only.
    quint64 currentStamp() const;
    void retireStamps();

    std::vector<qint16> buffer_;
    int channels_ = 1;
    int rate_ = 0;
    // Counted from reset(); each side moves its own.
    std::atomic<quint64> written_{0};
    std::atomic<quint64> taken_{0};
    std::atomic<quint64> dropped_{0};
    std::vector<Stamp> stamps_;
    std::atomic<quint64> stampsWritten_{0};
    std::atomic<quint64> stampsTaken_{0};
};

// The sound input through the sound server (PulseAudio, or PipeWire through
// its PulseAudio service), on a connection of its own made again whenever it
// was lost, as PulseStream's is. The server delivers a block's worth (60 ms: the
// recorder takes nothing smaller, and each delivery wakes a thread) into a FIFO
// of kFifoSeconds.
//
// start() never waits for the server: the stream comes up on the libpulse
// thread. isRunning() holds from a successful start() to stop(), the input
// lost or not: failed() says so (a stream not up within
// PulseConnection::kPatienceMs counts as lost), and what was captured before
// stays to be read.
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

    // False at once for an invalid format, a client that does not start, or
    // a server known to be down (looked for again meanwhile, for a later
    // start); everything else (an absent device, a frozen server) comes
    // through failed().
    bool start(const QString& device, int rate, int channels) override;
    void stop() override;
    bool isRunning() const override;
    qint64 available() const override;
    qint64 read(qint16* into, qint64 count) override;
    qint64 nextCapturedMs() const override;
    quint64 droppedValues() const override;
    bool failed() const override;
    QString problem() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace ondrix
