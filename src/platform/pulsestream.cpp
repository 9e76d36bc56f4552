#include "platform/pulsestream.h"

#include "platform/pulseconnection.h"

#include <QByteArray>
#include <QSet>

#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>

#include <algorithm>
#include <utility>

namespace ondrix {

namespace {

void release(pa_operation* op) {
    if (op)
        pa_operation_unref(op);
}

QString absentOutput(const QByteArray& sink) {
    return QStringLiteral("sortie audio « %1 » absente").arg(QString::fromUtf8(sink));
}

} // namespace

struct PulseStream::Impl {
    explicit Impl(PulseStream* owner) : q(owner) { pulse.setStateCallback(&Impl::onContext, this); }

    // First: the libpulse thread ends last.
    PulseConnection pulse;
    PulseStream* q;
    QByteArray device; // the event loop's: the output the next open() asks for

    // Everything below is the libpulse thread's lock's.

    // The stream asked for by open(), until close().
    bool wanted = false;
    pa_sample_spec spec{};
    pa_buffer_attr attr{};
    QByteArray sink; // empty: the server's default
    QDeadlineTimer patience;
    pa_stream* stream = nullptr;
    bool up = false;     // it came up
    int streamError = 0; // the server's word when it failed
    QString failure;     // set once it has failed

    // The outputs on this connection, once listed.
    QSet<QByteArray> sinks;
    QSet<QByteArray> readingSinks;
    bool sinksKnown = false;

    // ------------------------------------------------ libpulse thread

    static void onContext(pa_context* c, pa_context_state_t state, void* self) {
        auto* d = static_cast<Impl*>(self);
        if (state == PA_CONTEXT_READY) {
            // The outputs are followed so that a named one known to be
            // absent is refused at once, before anything is keyed for it.
            pa_context_set_subscribe_callback(c, &Impl::onEvent, d);
            release(pa_context_subscribe(c, PA_SUBSCRIPTION_MASK_SINK, nullptr, nullptr));
            d->askSinks(c);
            if (d->wanted && !d->stream && d->failure.isEmpty())
                d->connectStream();
        } else if (!PA_CONTEXT_IS_GOOD(state)) {
            d->sinksKnown = false;
        }
    }

    static void onEvent(pa_context* c, pa_subscription_event_type_t type, uint32_t, void* self) {
        const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SINK &&
            kind != PA_SUBSCRIPTION_EVENT_CHANGE)
            static_cast<Impl*>(self)->askSinks(c);
    }

    void askSinks(pa_context* c) { release(pa_context_get_sink_info_list(c, &Impl::onSink, this)); }

    // A list's answer comes whole, entry after entry then its end.
    static void onSink(pa_context*, const pa_sink_info* info, int end, void* self) {
        auto* d = static_cast<Impl*>(self);
        if (end < 0) {
            d->readingSinks.clear();
        } else if (end == 0) {
            d->readingSinks.insert(QByteArray(info->name));
        } else {
            d->sinks = std::exchange(d->readingSinks, {});
            d->sinksKnown = true;
        }
    }

    static void onStream(pa_stream* s, void* self) {
        auto* d = static_cast<Impl*>(self);
        const pa_stream_state_t state = pa_stream_get_state(s);
        if (state == PA_STREAM_READY) {
            d->up = true;
            if (d->q->wake)
                d->q->wake();
        } else if (!PA_STREAM_IS_GOOD(state)) {
            d->streamError = pa_context_errno(pa_stream_get_context(s));
        }
    }

    // On either thread, the connection up: asks for the stream wanted.
    void connectStream() {
        stream = pa_stream_new(pulse.context(), "Ondrix", &spec, nullptr);
        if (!stream) {
            failure = refused(pa_context_errno(pulse.context()));
            return;
        }
        pa_stream_set_state_callback(stream, &Impl::onStream, this);
        auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
        // A named output is never traded for another: unplugged, it ends
        // the sound instead of moving it to the default one.
        if (!sink.isEmpty())
            flags = static_cast<pa_stream_flags_t>(flags | PA_STREAM_DONT_MOVE);
        if (pa_stream_connect_playback(stream, sink.isEmpty() ? nullptr : sink.constData(), &attr,
                                       flags, nullptr, nullptr) < 0) {
            streamError = pa_context_errno(pulse.context());
            failure = streamFailure();
            dropStream();
        }
    }

    // ------------------------------------------------ event loop

    static QString refused(int error) {
        return QStringLiteral("le serveur de son refuse le son (%1)").arg(pulseError(error));
    }

    QString streamFailure() const {
        if (!sink.isEmpty() && (streamError == PA_ERR_NOENTITY || streamError == PA_ERR_KILLED))
            return absentOutput(sink);
        if (streamError == PA_ERR_NOENTITY)
            return QStringLiteral("aucun périphérique de sortie audio (%1)")
                .arg(pulseError(streamError));
        if (up)
            return QStringLiteral("la sortie audio a cessé de fonctionner");
        return refused(streamError);
    }

    void dropStream() {
        if (!stream)
            return;
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }

    void close() {
        dropStream();
        wanted = false;
        up = false;
        streamError = 0;
        failure.clear();
    }

    bool open(int rate, int channels, int bufferMs, QString* why) {
        close();
        spec = {PA_SAMPLE_FLOAT32LE, static_cast<uint32_t>(rate), static_cast<uint8_t>(channels)};
        if (rate <= 0 || channels <= 0 || channels > static_cast<int>(PA_CHANNELS_MAX) ||
            !pa_sample_spec_valid(&spec)) {
            *why = QStringLiteral("format de son invalide");
            return false;
        }
        const PulseConnection::State connection = pulse.state();
        if (pulse.knownDown()) {
            // Refused at once, so that nothing is keyed for a sound that
            // would not come; the server is looked for meanwhile, and a
            // later sound plays once it answers.
            if (connection == PulseConnection::State::Down)
                (void)pulse.ensure();
            *why = pulse.why();
            return false;
        }
        if (connection == PulseConnection::State::Down && !pulse.ensure()) {
            *why = pulse.why();
            return false;
        }
        sink = device;
        if (!sink.isEmpty() && pulse.ready() && sinksKnown && !sinks.contains(sink)) {
            *why = absentOutput(sink);
            return false;
        }
        attr = {};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength =
            static_cast<uint32_t>(pa_usec_to_bytes(static_cast<pa_usec_t>(bufferMs) * 1000, &spec));
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        wanted = true;
        patience = QDeadlineTimer(PulseConnection::kPatienceMs);
        if (pulse.ready())
            connectStream();
        if (!failure.isEmpty()) {
            *why = failure;
            close();
            return false;
        }
        return true;
    }

    State state() {
        if (!wanted || !failure.isEmpty())
            return State::Failed;
        const PulseConnection::State connection = pulse.state();
        if (connection == PulseConnection::State::Down) {
            failure = pulse.why();
            dropStream();
            return State::Failed;
        }
        if (stream) {
            const pa_stream_state_t s = pa_stream_get_state(stream);
            if (s == PA_STREAM_READY && connection == PulseConnection::State::Ready)
                return State::Ready;
            if (!PA_STREAM_IS_GOOD(s)) {
                failure = streamFailure();
                dropStream();
                return State::Failed;
            }
        }
        if (!up && patience.hasExpired()) {
            // The server took the request and said nothing: frozen. The
            // connection is given up with the sound, so that the next one
            // is refused at once rather than wait as long again.
            failure = serverNotAnswering();
            dropStream();
            pulse.giveUp(failure);
            return State::Failed;
        }
        return State::Opening;
    }

    bool playing() const {
        return stream && pa_stream_get_state(stream) == PA_STREAM_READY && pulse.ready();
    }
};

PulseStream::PulseStream() : d(std::make_unique<Impl>(this)) {}

PulseStream::~PulseStream() {
    if (!d->pulse.started())
        return;
    PulseConnection::Lock lock(d->pulse);
    d->close();
    // No callback reaches what is being destroyed.
    d->pulse.disconnect();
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
    PulseConnection::Lock lock(d->pulse);
    return d->open(rate, channels, bufferMs, why);
}

void PulseStream::close() {
    if (!d->pulse.started())
        return;
    PulseConnection::Lock lock(d->pulse);
    d->close();
}

PulseStream::State PulseStream::state() {
    if (!d->pulse.started())
        return State::Failed;
    PulseConnection::Lock lock(d->pulse);
    return d->state();
}

QString PulseStream::problem() const {
    if (!d->pulse.started())
        return QStringLiteral("le client du serveur de son ne démarre pas");
    PulseConnection::Lock lock(d->pulse);
    return d->failure;
}

qsizetype PulseStream::bytesFree() const {
    if (!d->pulse.started())
        return 0;
    PulseConnection::Lock lock(d->pulse);
    if (!d->playing())
        return 0;
    const size_t n = pa_stream_writable_size(d->stream);
    return n == static_cast<size_t>(-1) ? 0 : static_cast<qsizetype>(n);
}

qsizetype PulseStream::write(const char* data, qsizetype size) {
    if (!d->pulse.started() || size <= 0)
        return 0;
    PulseConnection::Lock lock(d->pulse);
    if (!d->playing())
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
    if (!d->playing())
        return;
    release(pa_stream_trigger(d->stream, nullptr, nullptr));
}

qint64 PulseStream::playedUSecs() const {
    if (!d->pulse.started())
        return 0;
    PulseConnection::Lock lock(d->pulse);
    if (!d->playing())
        return 0;
    pa_usec_t usecs = 0;
    if (pa_stream_get_time(d->stream, &usecs) < 0)
        return 0;
    return static_cast<qint64>(usecs);
}

} // namespace ondrix
