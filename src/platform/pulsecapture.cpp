#include "platform/pulsecapture.h"

#include "platform/pulseconnection.h"

#include <pulse/stream.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace ondrix {

// ------------------------------------------------------------ CaptureFifo

void CaptureFifo::reset(qint64 frames, int channels, int rate) {
    channels_ = std::max(channels, 1);
    rate_ = std::max(rate, 0);
    buffer_.assign(static_cast<size_t>(std::max<qint64>(frames, 1) * channels_), 0);
    stamps_.assign(kStamps, Stamp{});
    written_.store(0, std::memory_order_relaxed);
    taken_.store(0, std::memory_order_relaxed);
    dropped_.store(0, std::memory_order_relaxed);
    stampsWritten_.store(0, std::memory_order_relaxed);
    stampsTaken_.store(0, std::memory_order_relaxed);
}

void CaptureFifo::write(const qint16* values, qint64 count, qint64 heardUs) {
    if (count <= 0 || buffer_.empty())
        return;
    const quint64 at = written_.load(std::memory_order_relaxed);
    const auto room = static_cast<qint64>(static_cast<quint64>(capacity()) -
                                          (at - taken_.load(std::memory_order_acquire)));
    // Whole frames only, or the channels would be swapped from there on.
    qint64 kept = std::min(count, room);
    kept -= kept % channels_;
    if (kept < count)
        dropped_.fetch_add(static_cast<quint64>(count - kept), std::memory_order_relaxed);
    if (kept == 0)
        return;
    // The stamp first: a value the reader sees always has its stamp.
    const quint64 stamp = stampsWritten_.load(std::memory_order_relaxed);
    if (stamp - stampsTaken_.load(std::memory_order_acquire) < stamps_.size()) {
        stamps_[static_cast<size_t>(stamp % stamps_.size())] = {at, heardUs};
        stampsWritten_.store(stamp + 1, std::memory_order_release);
    }
    const auto size = static_cast<quint64>(capacity());
    qint64 done = 0;
    while (done < kept) {
        const auto pos = static_cast<size_t>((at + static_cast<quint64>(done)) % size);
        const qint64 n = std::min<qint64>(kept - done, static_cast<qint64>(size - pos));
        if (values)
            std::memcpy(&buffer_[pos], values + done, static_cast<size_t>(n) * sizeof(qint16));
        else
            std::fill_n(&buffer_[pos], n, qint16(0));
        done += n;
    }
    written_.store(at + static_cast<quint64>(kept), std::memory_order_release);
}

qint64 CaptureFifo::available() const {
    return static_cast<qint64>(written_.load(std::memory_order_acquire) -
                               taken_.load(std::memory_order_relaxed));
}

qint64 CaptureFifo::read(qint16* into, qint64 count) {
    if (count <= 0 || buffer_.empty())
        return 0;
    const quint64 at = taken_.load(std::memory_order_relaxed);
    const qint64 n = std::min(count, available());
    const auto size = static_cast<quint64>(capacity());
    qint64 done = 0;
    while (done < n) {
        const auto pos = static_cast<size_t>((at + static_cast<quint64>(done)) % size);
        const qint64 part = std::min<qint64>(n - done, static_cast<qint64>(size - pos));
        std::memcpy(into + done, &buffer_[pos], static_cast<size_t>(part) * sizeof(qint16));
        done += part;
    }
    taken_.store(at + static_cast<quint64>(n), std::memory_order_release);
    retireStamps();
    return n;
}

quint64 CaptureFifo::currentStamp() const {
    const quint64 published = stampsWritten_.load(std::memory_order_acquire);
    const quint64 next = taken_.load(std::memory_order_relaxed);
    quint64 current = stampsTaken_.load(std::memory_order_relaxed);
    while (current + 1 < published &&
           stamps_[static_cast<size_t>((current + 1) % stamps_.size())].index <= next)
        ++current;
    return current;
}

void CaptureFifo::retireStamps() {
    if (stampsWritten_.load(std::memory_order_acquire) == 0)
        return;
    stampsTaken_.store(currentStamp(), std::memory_order_release);
}

qint64 CaptureFifo::nextHeardUs() const {
    if (stamps_.empty() || stampsWritten_.load(std::memory_order_acquire) == 0)
        return 0;
    const Stamp& stamp = stamps_[static_cast<size_t>(currentStamp() % stamps_.size())];
    const auto values = static_cast<qint64>(taken_.load(std::memory_order_relaxed) - stamp.index);
    if (rate_ <= 0)
        return stamp.heardUs;
    return stamp.heardUs + values / channels_ * 1'000'000 / rate_;
}

void CaptureFifo::clear() {
    taken_.store(written_.load(std::memory_order_acquire), std::memory_order_release);
    retireStamps();
}

// ------------------------------------------------------------ PulseCapture

namespace {

qint64 steadyUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

struct PulseCapture::Impl {
    Impl() { pulse.setStateCallback(&Impl::onContext, this); }

    // First: the libpulse thread ends last.
    PulseConnection pulse;
    CaptureFifo fifo;
    bool running = false;
    QString problem; // why the last start failed

    // The libpulse thread's lock's: the stream asked for by start(), until
    // stop().
    bool wanted = false;
    pa_sample_spec spec{};
    pa_buffer_attr attr{};
    QString device; // empty: the server's default
    QDeadlineTimer patience;
    pa_stream* stream = nullptr;
    bool up = false;     // it came up
    int streamError = 0; // the server's word when it failed
    QString failure;     // set once it has failed

    // ------------------------------------------------ libpulse thread

    static void onContext(pa_context*, pa_context_state_t state, void* self) {
        auto* d = static_cast<Impl*>(self);
        if (state == PA_CONTEXT_READY && d->wanted && !d->stream && d->failure.isEmpty())
            d->connectStream();
    }

    static void onStream(pa_stream* s, void* self) {
        auto* d = static_cast<Impl*>(self);
        const pa_stream_state_t state = pa_stream_get_state(s);
        if (state == PA_STREAM_READY)
            d->up = true;
        else if (!PA_STREAM_IS_GOOD(state))
            d->streamError = pa_context_errno(pa_stream_get_context(s));
    }

    // Everything the server has delivered goes into the FIFO, stamped with
    // when its first frame was heard: the server's timing is asked once for
    // the lot, the pieces after the first timed from it.
    static void onReadable(pa_stream* s, size_t, void* self) {
        auto* d = static_cast<Impl*>(self);
        const qint64 heardUs = d->headHeardUs(s);
        uint64_t before = 0; // bytes taken ahead of the piece
        const void* data = nullptr;
        size_t bytes = 0;
        while (pa_stream_peek(s, &data, &bytes) == 0 && bytes > 0) {
            // A hole (data lost upstream) is kept as silence: the recording
            // keeps its length, and its clock.
            d->fifo.write(static_cast<const qint16*>(data),
                          static_cast<qint64>(bytes / sizeof(qint16)),
                          heardUs + static_cast<qint64>(pa_bytes_to_usec(before, &d->spec)));
            before += bytes;
            pa_stream_drop(s);
        }
    }

    // When the frame at the head of what the server delivered was heard:
    // its latency is how long ago that was (the device's buffer, the
    // server's, the transport and what waits here), interpolated from the
    // server's timing reports.
    qint64 headHeardUs(pa_stream* s) const {
        const qint64 now = steadyUs();
        pa_usec_t latency = 0;
        int negative = 0;
        if (pa_stream_get_latency(s, &latency, &negative) == 0)
            return negative ? now + static_cast<qint64>(latency)
                            : now - static_cast<qint64>(latency);
        // No report yet: what waits here was heard before now, at least.
        const size_t waiting = pa_stream_readable_size(s);
        return waiting == static_cast<size_t>(-1)
                   ? now
                   : now - static_cast<qint64>(pa_bytes_to_usec(waiting, &spec));
    }

    // On either thread, the connection up: asks for the stream wanted.
    void connectStream() {
        stream = pa_stream_new(pulse.context(), "Ondrix", &spec, nullptr);
        if (!stream) {
            failure = refused(pa_context_errno(pulse.context()));
            return;
        }
        pa_stream_set_state_callback(stream, &Impl::onStream, this);
        pa_stream_set_read_callback(stream, &Impl::onReadable, this);
        const QByteArray name = device.toUtf8();
        auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
        if (!name.isEmpty())
            flags = static_cast<pa_stream_flags_t>(flags | PA_STREAM_DONT_MOVE);
        if (pa_stream_connect_record(stream, name.isEmpty() ? nullptr : name.constData(), &attr,
                                     flags) < 0) {
            streamError = pa_context_errno(pulse.context());
            failure = streamFailure();
            dropStream();
        }
    }

    // ------------------------------------------------ event loop

    static QString refused(int error) {
        return QStringLiteral("le serveur de son refuse l'enregistrement (%1)")
            .arg(pulseError(error));
    }

    QString streamFailure() const {
        if (up)
            return QStringLiteral("le périphérique d'entrée a disparu");
        if (streamError == PA_ERR_NOENTITY)
            return device.isEmpty()
                       ? QStringLiteral("aucun périphérique d'entrée audio (%1)")
                             .arg(pulseError(streamError))
                       : QStringLiteral("périphérique d'entrée introuvable : %1").arg(device);
        return refused(streamError);
    }

    void dropStream() {
        if (!stream)
            return;
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }

    // Why the input was lost since start(); empty while it is not. Lock held.
    QString lost() {
        if (!running)
            return {};
        if (!failure.isEmpty())
            return failure;
        const PulseConnection::State connection = pulse.state();
        if (connection == PulseConnection::State::Down) {
            failure = pulse.why();
        } else if (stream) {
            const pa_stream_state_t s = pa_stream_get_state(stream);
            if (s == PA_STREAM_READY && connection == PulseConnection::State::Ready)
                return {};
            if (!PA_STREAM_IS_GOOD(s))
                failure = streamFailure();
        }
        if (failure.isEmpty() && !up && patience.hasExpired()) {
            // Asked and never answered: a frozen server. The connection is
            // given up too, so the next start is refused at once.
            failure = serverNotAnswering();
            dropStream();
            pulse.giveUp(failure);
        }
        if (!failure.isEmpty())
            dropStream();
        return failure;
    }

    bool start(const QString& name, int rate, int channels) {
        const pa_sample_spec asked{PA_SAMPLE_S16LE, static_cast<uint32_t>(std::max(rate, 0)),
                                   static_cast<uint8_t>(std::clamp(channels, 0, 255))};
        if (rate <= 0 || channels <= 0 || channels > static_cast<int>(PA_CHANNELS_MAX) ||
            !pa_sample_spec_valid(&asked)) {
            problem = QStringLiteral("format de son invalide");
            return false;
        }
        // No stream, so no writer: the FIFO may be made anew.
        fifo.reset(static_cast<qint64>(rate) * kFifoSeconds, channels, rate);
        PulseConnection::Lock lock(pulse);
        const PulseConnection::State connection = pulse.state();
        if (pulse.knownDown()) {
            // The server is looked for meanwhile: a later start finds it.
            if (connection == PulseConnection::State::Down)
                (void)pulse.ensure();
            problem = pulse.why();
            return false;
        }
        if (connection == PulseConnection::State::Down && !pulse.ensure()) {
            problem = pulse.why();
            return false;
        }
        spec = asked;
        attr = {};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(-1);
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        // Small fragments: the samples come regularly, not in bursts the
        // size of the server's own buffer.
        attr.fragsize = static_cast<uint32_t>(
            pa_usec_to_bytes(static_cast<pa_usec_t>(kFragmentMs) * 1000, &spec));
        device = name;
        up = false;
        streamError = 0;
        failure.clear();
        patience = QDeadlineTimer(PulseConnection::kPatienceMs);
        wanted = true;
        if (pulse.ready())
            connectStream();
        if (!failure.isEmpty()) {
            problem = failure;
            wanted = false;
            failure.clear();
            return false;
        }
        running = true;
        return true;
    }

    void stop() {
        if (pulse.started()) {
            PulseConnection::Lock lock(pulse);
            dropStream();
            wanted = false;
            failure.clear();
        }
        // No writer any more.
        fifo.clear();
        running = false;
    }
};

PulseCapture::PulseCapture() : d(std::make_unique<Impl>()) {}

PulseCapture::~PulseCapture() {
    d->stop();
    if (!d->pulse.started())
        return;
    // No callback reaches what is being destroyed.
    PulseConnection::Lock lock(d->pulse);
    d->pulse.disconnect();
}

bool PulseCapture::start(const QString& device, int rate, int channels) {
    d->stop();
    d->problem.clear();
    if (!d->pulse.started()) {
        d->problem = QStringLiteral("le client du serveur de son ne démarre pas");
        return false;
    }
    return d->start(device, rate, channels);
}

void PulseCapture::stop() {
    d->stop();
}

bool PulseCapture::isRunning() const {
    return d->running;
}

qint64 PulseCapture::available() const {
    return d->fifo.available();
}

qint64 PulseCapture::read(qint16* into, qint64 count) {
    return d->fifo.read(into, count);
}

qint64 PulseCapture::nextCapturedMs() const {
    const qint64 us = d->fifo.nextHeardUs();
    // Nothing captured yet: nothing to time but now.
    return (us != 0 ? us : steadyUs()) / 1000;
}

quint64 PulseCapture::droppedValues() const {
    return d->fifo.dropped();
}

bool PulseCapture::failed() const {
    if (!d->running)
        return false;
    PulseConnection::Lock lock(d->pulse);
    return !d->lost().isEmpty();
}

QString PulseCapture::problem() const {
    if (d->running) {
        PulseConnection::Lock lock(d->pulse);
        const QString lost = d->lost();
        if (!lost.isEmpty())
            return lost;
    }
    return d->problem;
}

} // namespace ondrix
