#include "platform/pulsestream.h"

#include "platform/pulseconnection.h"

#include <pulse/stream.h>

#include <algorithm>

namespace ondrix {

struct PulseStream::Impl {
    PulseConnection pulse;
    pa_stream* stream = nullptr;
    QByteArray device; // the sink's name; empty: the server's default

    void dropStream() {
        if (!stream)
            return;
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }

    // Connects a new stream to `sink` (null: the default); PA_OK or the error.
    int connectTo(const char* sink, const pa_sample_spec& spec, const pa_buffer_attr& attr) {
        stream = pa_stream_new(pulse.context(), "Ondrix", &spec, nullptr);
        if (!stream)
            return pa_context_errno(pulse.context());
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
        const int error = pulse.outcome(
            QDeadlineTimer(PulseConnection::kPatienceMs),
            pa_stream_connect_playback(stream, sink, &attr, flags, nullptr, nullptr),
            [&] { return pa_stream_get_state(stream) == PA_STREAM_CREATING; },
            [&] { return pa_stream_get_state(stream) == PA_STREAM_READY; });
        if (error != PA_OK)
            dropStream();
        return error;
    }

    bool open(int rate, int channels, int bufferMs, QString* why) {
        PulseConnection::Lock lock(pulse);
        dropStream();
        if (!pulse.connect(QDeadlineTimer(PulseConnection::kPatienceMs), why))
            return false;
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<uint32_t>(rate),
                                  static_cast<uint8_t>(channels)};
        if (!pa_sample_spec_valid(&spec)) {
            *why = QStringLiteral("format de son invalide");
            return false;
        }
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength =
            static_cast<uint32_t>(pa_usec_to_bytes(static_cast<pa_usec_t>(bufferMs) * 1000, &spec));
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        int error = connectTo(device.isEmpty() ? nullptr : device.constData(), spec, attr);
        // The chosen output unplugged must not silence the beacon: the
        // default one plays instead.
        if (error == PA_ERR_NOENTITY && !device.isEmpty())
            error = connectTo(nullptr, spec, attr);
        if (error == PA_OK)
            return true;
        *why =
            error == PA_ERR_NOENTITY
                ? QStringLiteral("aucun périphérique de sortie audio (%1)").arg(pulseError(error))
                : QStringLiteral("le serveur de son refuse le son (%1)").arg(pulseError(error));
        return false;
    }

    bool failed() const {
        return !stream || pa_stream_get_state(stream) != PA_STREAM_READY || !pulse.ready();
    }
};

PulseStream::PulseStream() : d(std::make_unique<Impl>()) {}

PulseStream::~PulseStream() {
    if (!d->pulse.started())
        return;
    PulseConnection::Lock lock(d->pulse);
    d->dropStream();
}

void PulseStream::setDevice(const QString& sink) {
    d->device = sink.toUtf8();
}

bool PulseStream::open(int rate, int channels, int bufferMs, QString* why) {
    QString ignored;
    if (!why)
        why = &ignored;
    if (!d->pulse.started()) {
        *why = QStringLiteral("le client du serveur de son ne démarre pas");
        return false;
    }
    return d->open(rate, channels, bufferMs, why);
}

void PulseStream::close() {
    if (!d->pulse.started())
        return;
    PulseConnection::Lock lock(d->pulse);
    d->dropStream();
}

bool PulseStream::failed() const {
    if (!d->pulse.started())
        return true;
    PulseConnection::Lock lock(d->pulse);
    return d->failed();
}

qsizetype PulseStream::bytesFree() const {
    if (!d->pulse.started())
        return 0;
    PulseConnection::Lock lock(d->pulse);
    if (d->failed())
        return 0;
    const size_t n = pa_stream_writable_size(d->stream);
    return n == static_cast<size_t>(-1) ? 0 : static_cast<qsizetype>(n);
}

qsizetype PulseStream::write(const char* data, qsizetype size) {
    if (!d->pulse.started() || size <= 0)
        return 0;
    PulseConnection::Lock lock(d->pulse);
    if (d->failed())
        return 0;
    const size_t room = pa_stream_writable_size(d->stream);
    if (room == static_cast<size_t>(-1))
        return 0;
    // Whole frames only: a float frame is 4 bytes a channel.
    const size_t frame = pa_frame_size(pa_stream_get_sample_spec(d->stream));
    size_t n = std::min(static_cast<size_t>(size), room);
    n -= n % frame;
    if (n == 0 || pa_stream_write(d->stream, data, n, nullptr, 0, PA_SEEK_RELATIVE) < 0)
        return 0;
    return static_cast<qsizetype>(n);
}

void PulseStream::playWhatIsWritten() {
    if (!d->pulse.started())
        return;
    PulseConnection::Lock lock(d->pulse);
    if (d->failed())
        return;
    if (pa_operation* op = pa_stream_trigger(d->stream, nullptr, nullptr))
        pa_operation_unref(op);
}

qint64 PulseStream::playedUSecs() const {
    if (!d->pulse.started())
        return 0;
    PulseConnection::Lock lock(d->pulse);
    if (d->failed())
        return 0;
    pa_usec_t usecs = 0;
    if (pa_stream_get_time(d->stream, &usecs) < 0)
        return 0;
    return static_cast<qint64>(usecs);
}

} // namespace ondrix
