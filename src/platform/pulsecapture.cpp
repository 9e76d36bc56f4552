#include "platform/pulsecapture.h"

#include "platform/pulseconnection.h"

#include <pulse/stream.h>

#include <algorithm>
#include <cstring>

namespace ondrix {

// ------------------------------------------------------------ CaptureFifo

void CaptureFifo::reset(qint64 frames, int channels) {
    channels_ = std::max(channels, 1);
    buffer_.assign(static_cast<size_t>(std::max<qint64>(frames, 1) * channels_), 0);
    written_.store(0, std::memory_order_relaxed);
    taken_.store(0, std::memory_order_relaxed);
    dropped_.store(0, std::memory_order_relaxed);
}

void CaptureFifo::write(const qint16* values, qint64 count) {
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
    return n;
}

void CaptureFifo::clear() {
    taken_.store(written_.load(std::memory_order_acquire), std::memory_order_release);
}

// ------------------------------------------------------------ PulseCapture

struct PulseCapture::Impl {
    PulseConnection pulse;
    pa_stream* stream = nullptr;
    CaptureFifo fifo;
    bool running = false;
    QString problem; // why the last start failed

    // On the libpulse thread, its lock held: everything the server has
    // delivered goes into the FIFO.
    static void onReadable(pa_stream* s, size_t, void* self) {
        auto* d = static_cast<Impl*>(self);
        while (pa_stream_readable_size(s) > 0) {
            const void* data = nullptr;
            size_t bytes = 0;
            if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0)
                return;
            // A hole (data lost upstream) is kept as silence: the recording
            // keeps its length, and its clock.
            d->fifo.write(static_cast<const qint16*>(data),
                          static_cast<qint64>(bytes / sizeof(qint16)));
            pa_stream_drop(s);
        }
    }

    void dropStream() {
        if (!stream)
            return;
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }

    // Why the input was lost since start(); empty while it is not. Lock held.
    QString lost() const {
        if (!running || !stream)
            return {};
        if (!pulse.ready())
            return QStringLiteral("le serveur de son s'est arrêté");
        if (pa_stream_get_state(stream) != PA_STREAM_READY)
            return QStringLiteral("le périphérique d'entrée a disparu");
        return {};
    }

    bool start(const QString& device, int rate, int channels) {
        // One deadline for the whole: the connection and the stream.
        const QDeadlineTimer deadline(PulseConnection::kPatienceMs);
        const pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<uint32_t>(std::max(rate, 0)),
                                  static_cast<uint8_t>(std::clamp(channels, 0, 255))};
        if (rate <= 0 || channels <= 0 || channels > static_cast<int>(PA_CHANNELS_MAX) ||
            !pa_sample_spec_valid(&spec)) {
            problem = QStringLiteral("format de son invalide");
            return false;
        }
        // No stream, so no writer: the FIFO may be made anew.
        fifo.reset(static_cast<qint64>(rate) * kFifoSeconds, channels);
        PulseConnection::Lock lock(pulse);
        if (!pulse.connect(deadline, &problem))
            return false;
        stream = pa_stream_new(pulse.context(), "Ondrix", &spec, nullptr);
        if (!stream) {
            problem = QStringLiteral("le serveur de son refuse l'enregistrement (%1)")
                          .arg(pulseError(pa_context_errno(pulse.context())));
            return false;
        }
        pa_stream_set_read_callback(stream, &Impl::onReadable, this);
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(-1);
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        // Small fragments: the samples come regularly, not in bursts the
        // size of the server's own buffer.
        attr.fragsize = static_cast<uint32_t>(
            pa_usec_to_bytes(static_cast<pa_usec_t>(kFragmentMs) * 1000, &spec));
        const QByteArray name = device.toUtf8();
        auto flags = PA_STREAM_ADJUST_LATENCY;
        if (!name.isEmpty())
            flags = static_cast<pa_stream_flags_t>(flags | PA_STREAM_DONT_MOVE);
        const int error = pulse.outcome(
            deadline,
            pa_stream_connect_record(stream, name.isEmpty() ? nullptr : name.constData(), &attr,
                                     flags),
            [&] { return pa_stream_get_state(stream) == PA_STREAM_CREATING; },
            [&] { return pa_stream_get_state(stream) == PA_STREAM_READY; });
        if (error == PA_OK) {
            running = true;
            return true;
        }
        dropStream();
        if (error == PA_ERR_NOENTITY)
            problem = name.isEmpty()
                          ? QStringLiteral("aucun périphérique d'entrée audio (%1)")
                                .arg(pulseError(error))
                          : QStringLiteral("périphérique d'entrée introuvable : %1").arg(device);
        else if (error == PA_ERR_TIMEOUT)
            problem = QStringLiteral("le serveur de son ne répond pas (%1)").arg(pulseError(error));
        else
            problem = QStringLiteral("le serveur de son refuse l'enregistrement (%1)")
                          .arg(pulseError(error));
        return false;
    }

    void stop() {
        if (pulse.started()) {
            PulseConnection::Lock lock(pulse);
            dropStream();
        }
        // No writer any more.
        fifo.clear();
        running = false;
    }
};

PulseCapture::PulseCapture() : d(std::make_unique<Impl>()) {}

PulseCapture::~PulseCapture() {
    d->stop();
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
