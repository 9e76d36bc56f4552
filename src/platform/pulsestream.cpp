#include "platform/pulsestream.h"

#include <QElapsedTimer>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <chrono>
#include <thread>

namespace ondrix {

namespace {

// A server that accepts the connection and then says nothing (frozen,
// stopped) must not freeze the program: past this, it is taken as absent.
constexpr qint64 kPatienceMs = 2000;

QString pulseError(int error) {
    return QString::fromUtf8(pa_strerror(error));
}

} // namespace

struct PulseStream::Impl {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;

    struct Lock {
        explicit Lock(pa_threaded_mainloop* l) : loop(l) { pa_threaded_mainloop_lock(loop); }
        ~Lock() { pa_threaded_mainloop_unlock(loop); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        pa_threaded_mainloop* loop;
    };

    // Waits, the lock held, until `settled` says so or the patience runs
    // out; the lock is let go between looks so the server's thread can move.
    template <typename Settled> bool waitFor(Settled settled) {
        QElapsedTimer waited;
        waited.start();
        while (!settled()) {
            if (waited.elapsed() > kPatienceMs)
                return false;
            pa_threaded_mainloop_unlock(loop);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            pa_threaded_mainloop_lock(loop);
        }
        return true;
    }

    // After a connect call returned `called`: waits while `pending` says the
    // outcome is not known yet; PA_OK once `ready`, else the error.
    template <typename Pending, typename Ready>
    int outcome(int called, Pending pending, Ready ready) {
        if (called < 0)
            return pa_context_errno(context);
        if (!waitFor([&] { return !pending(); }))
            return PA_ERR_TIMEOUT;
        return ready() ? PA_OK : pa_context_errno(context);
    }

    void dropStream() {
        if (!stream)
            return;
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }

    void dropContext() {
        dropStream();
        if (!context)
            return;
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }

    bool connected(QString* why) {
        if (context && pa_context_get_state(context) == PA_CONTEXT_READY)
            return true;
        // Lost, or never made: a new connection each time, so a server that
        // came back (or came up late) is found.
        dropContext();
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Ondrix");
        if (!context) {
            *why = QStringLiteral("le client du serveur de son ne démarre pas");
            return false;
        }
        // No autospawn: a station must not start a sound server of its own.
        const int error = outcome(
            pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr),
            [&] {
                const pa_context_state_t s = pa_context_get_state(context);
                return PA_CONTEXT_IS_GOOD(s) && s != PA_CONTEXT_READY;
            },
            [&] { return pa_context_get_state(context) == PA_CONTEXT_READY; });
        if (error == PA_OK)
            return true;
        dropContext();
        *why = QStringLiteral("aucun serveur de son ne répond (%1)").arg(pulseError(error));
        return false;
    }

    bool open(int rate, int channels, int bufferMs, QString* why) {
        Lock lock(loop);
        dropStream();
        if (!connected(why))
            return false;
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<uint32_t>(rate),
                                  static_cast<uint8_t>(channels)};
        if (!pa_sample_spec_valid(&spec)) {
            *why = QStringLiteral("format de son invalide");
            return false;
        }
        stream = pa_stream_new(context, "Ondrix", &spec, nullptr);
        if (!stream) {
            *why = QStringLiteral("le serveur de son refuse le son (%1)")
                       .arg(pulseError(pa_context_errno(context)));
            return false;
        }
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength =
            static_cast<uint32_t>(pa_usec_to_bytes(static_cast<pa_usec_t>(bufferMs) * 1000, &spec));
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
        const int error = outcome(
            pa_stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr),
            [&] { return pa_stream_get_state(stream) == PA_STREAM_CREATING; },
            [&] { return pa_stream_get_state(stream) == PA_STREAM_READY; });
        if (error == PA_OK)
            return true;
        dropStream();
        *why =
            error == PA_ERR_NOENTITY
                ? QStringLiteral("aucun périphérique de sortie audio (%1)").arg(pulseError(error))
                : QStringLiteral("le serveur de son refuse le son (%1)").arg(pulseError(error));
        return false;
    }

    bool failed() const {
        return !stream || pa_stream_get_state(stream) != PA_STREAM_READY ||
               pa_context_get_state(context) != PA_CONTEXT_READY;
    }
};

PulseStream::PulseStream() : d(std::make_unique<Impl>()) {
    d->loop = pa_threaded_mainloop_new();
    if (d->loop && pa_threaded_mainloop_start(d->loop) < 0) {
        pa_threaded_mainloop_free(d->loop);
        d->loop = nullptr;
    }
}

PulseStream::~PulseStream() {
    if (!d->loop)
        return;
    {
        Impl::Lock lock(d->loop);
        d->dropContext();
    }
    pa_threaded_mainloop_stop(d->loop);
    pa_threaded_mainloop_free(d->loop);
}

bool PulseStream::open(int rate, int channels, int bufferMs, QString* why) {
    QString ignored;
    if (!why)
        why = &ignored;
    if (!d->loop) {
        *why = QStringLiteral("le client du serveur de son ne démarre pas");
        return false;
    }
    return d->open(rate, channels, bufferMs, why);
}

void PulseStream::close() {
    if (!d->loop)
        return;
    Impl::Lock lock(d->loop);
    d->dropStream();
}

bool PulseStream::failed() const {
    if (!d->loop)
        return true;
    Impl::Lock lock(d->loop);
    return d->failed();
}

qsizetype PulseStream::bytesFree() const {
    if (!d->loop)
        return 0;
    Impl::Lock lock(d->loop);
    if (d->failed())
        return 0;
    const size_t n = pa_stream_writable_size(d->stream);
    return n == static_cast<size_t>(-1) ? 0 : static_cast<qsizetype>(n);
}

qsizetype PulseStream::write(const char* data, qsizetype size) {
    if (!d->loop || size <= 0)
        return 0;
    Impl::Lock lock(d->loop);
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
    if (!d->loop)
        return;
    Impl::Lock lock(d->loop);
    if (d->failed())
        return;
    if (pa_operation* op = pa_stream_trigger(d->stream, nullptr, nullptr))
        pa_operation_unref(op);
}

qint64 PulseStream::playedUSecs() const {
    if (!d->loop)
        return 0;
    Impl::Lock lock(d->loop);
    if (d->failed())
        return 0;
    pa_usec_t usecs = 0;
    if (pa_stream_get_time(d->stream, &usecs) < 0)
        return 0;
    return static_cast<qint64>(usecs);
}

} // namespace ondrix
