#include "platform/pulsesounddevices.h"

#include "platform/pulseconnection.h"

#include <QMetaObject>
#include <QTimer>

#include <pulse/introspect.h>
#include <pulse/subscribe.h>

#include <chrono>
#include <thread>
#include <utility>

namespace ondrix {

namespace {

void release(pa_operation* op) {
    if (op)
        pa_operation_unref(op);
}

template <typename Info> SoundDevice deviceOf(const Info& info) {
    const QString id = QString::fromUtf8(info.name);
    return {id, info.description ? QString::fromUtf8(info.description) : id};
}

} // namespace

// What the server lists and names as its defaults.
struct DeviceSnapshot {
    QList<SoundDevice> inputs;
    QList<SoundDevice> outputs;
    QString defaultInput;
    QString defaultOutput;
    bool operator==(const DeviceSnapshot&) const = default;
};

struct PulseSoundDevices::Impl {
    explicit Impl(PulseSoundDevices* owner) : q(owner) {
        pulse.setStateCallback(&Impl::onState, this);
        retry.setSingleShot(true);
        retry.setInterval(kRetryMs);
        QObject::connect(&retry, &QTimer::timeout, owner, [this] { lookAgain(); });
    }

    // First: the libpulse thread ends last.
    PulseConnection pulse;
    PulseSoundDevices* q;
    QTimer retry;

    // The event loop's.
    DeviceSnapshot known;

    // The libpulse thread's, its lock held: the lists being read, and what
    // has been read whole since the connection began.
    QList<SoundDevice> readingIn;
    QList<SoundDevice> readingOut;
    DeviceSnapshot listed;
    bool haveIn = false;
    bool haveOut = false;
    bool haveServer = false;

    // ------------------------------------------------ libpulse thread

    static void onState(pa_context* c, pa_context_state_t state, void* self) {
        auto* d = static_cast<Impl*>(self);
        if (state == PA_CONTEXT_READY) {
            pa_context_set_subscribe_callback(c, &Impl::onEvent, d);
            release(pa_context_subscribe(
                c,
                static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK |
                                                    PA_SUBSCRIPTION_MASK_SOURCE |
                                                    PA_SUBSCRIPTION_MASK_SERVER),
                nullptr, nullptr));
            askOutputs(c, d);
            askInputs(c, d);
            askServer(c, d);
        } else if (!PA_CONTEXT_IS_GOOD(state)) {
            QMetaObject::invokeMethod(
                d->q, [d] { d->lost(); }, Qt::QueuedConnection);
        }
    }

    // A device came, went or changed, or the defaults moved: that part is
    // read again whole (the event loop's side tells whether it differs).
    static void onEvent(pa_context* c, pa_subscription_event_type_t type, uint32_t, void* self) {
        auto* d = static_cast<Impl*>(self);
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SINK)
            askOutputs(c, d);
        else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE)
            askInputs(c, d);
        else if (facility == PA_SUBSCRIPTION_EVENT_SERVER)
            askServer(c, d);
    }

    static void askOutputs(pa_context* c, Impl* d) {
        release(pa_context_get_sink_info_list(c, &Impl::onSink, d));
    }
    static void askInputs(pa_context* c, Impl* d) {
        release(pa_context_get_source_info_list(c, &Impl::onSource, d));
    }
    static void askServer(pa_context* c, Impl* d) {
        release(pa_context_get_server_info(c, &Impl::onServer, d));
    }

    // A list's answer comes whole, entry after entry then its end, before
    // the next list's.
    static void onSink(pa_context*, const pa_sink_info* info, int end, void* self) {
        auto* d = static_cast<Impl*>(self);
        if (end < 0) {
            d->readingOut.clear();
        } else if (end == 0) {
            d->readingOut.append(deviceOf(*info));
        } else {
            d->listed.outputs = std::exchange(d->readingOut, {});
            d->haveOut = true;
            d->tell();
        }
    }

    static void onSource(pa_context*, const pa_source_info* info, int end, void* self) {
        auto* d = static_cast<Impl*>(self);
        if (end < 0) {
            d->readingIn.clear();
        } else if (end == 0) {
            if (info->monitor_of_sink == PA_INVALID_INDEX)
                d->readingIn.append(deviceOf(*info));
        } else {
            d->listed.inputs = std::exchange(d->readingIn, {});
            d->haveIn = true;
            d->tell();
        }
    }

    static void onServer(pa_context*, const pa_server_info* info, void* self) {
        auto* d = static_cast<Impl*>(self);
        if (!info)
            return;
        d->listed.defaultInput = QString::fromUtf8(info->default_source_name);
        d->listed.defaultOutput = QString::fromUtf8(info->default_sink_name);
        d->haveServer = true;
        d->tell();
    }

    // Hands what is known to the event loop, once all of it has come: the
    // first lists arrive together, with one onChanged.
    void tell() {
        if (!haveIn || !haveOut || !haveServer)
            return;
        QMetaObject::invokeMethod(
            q, [this, snapshot = listed] { received(snapshot); }, Qt::QueuedConnection);
    }

    // ------------------------------------------------ event loop

    // onChanged has been called once.
    bool told = false;

    // Lock held. Begins a connection; returns at once.
    void begin() {
        readingIn.clear();
        readingOut.clear();
        listed = {};
        haveIn = haveOut = haveServer = false;
        (void)pulse.ensure();
        // Looked at again: a server that took the connection and says
        // nothing is given up then, and looked for anew.
        retry.start();
    }

    void received(const DeviceSnapshot& snapshot) {
        // The first lists are told even when the construction already took
        // them.
        if (told && known == snapshot)
            return;
        told = true;
        known = snapshot;
        if (q->onChanged)
            q->onChanged();
    }

    void lost() {
        retry.start();
        received({});
    }

    void lookAgain() {
        {
            PulseConnection::Lock lock(pulse);
            switch (pulse.state()) {
            case PulseConnection::State::Ready:
                return;
            case PulseConnection::State::Connecting:
                retry.start();
                return;
            case PulseConnection::State::Down:
                begin();
                break;
            }
        }
        // Given up (frozen) or failed: nothing is known of it any more.
        received({});
    }
};

PulseSoundDevices::PulseSoundDevices(QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(this)) {
    if (!d->pulse.started())
        return;
    PulseConnection::Lock lock(d->pulse);
    d->begin();
    // A server that answers is known before the settings are applied, so a
    // card chosen by name is not taken for absent at the first sending;
    // one that does not answer at once holds the start-up no longer than
    // this, and its lists come later through onChanged.
    const QDeadlineTimer deadline(kFirstListsMs);
    while (!(d->haveIn && d->haveOut && d->haveServer) && !deadline.hasExpired()) {
        pa_threaded_mainloop_unlock(d->pulse.loop());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pa_threaded_mainloop_lock(d->pulse.loop());
    }
    if (d->haveIn && d->haveOut && d->haveServer)
        d->known = d->listed;
}

PulseSoundDevices::~PulseSoundDevices() {
    d->retry.stop();
    if (!d->pulse.started())
        return;
    PulseConnection::Lock lock(d->pulse);
    d->pulse.disconnect();
}

QList<SoundDevice> PulseSoundDevices::inputs() const {
    return d->known.inputs;
}

QList<SoundDevice> PulseSoundDevices::outputs() const {
    return d->known.outputs;
}

QString PulseSoundDevices::defaultInput() const {
    return d->known.defaultInput;
}

QString PulseSoundDevices::defaultOutput() const {
    return d->known.defaultOutput;
}

void PulseSoundDevices::useOutput(const QString& id) {
    if (routeOutput)
        routeOutput(id);
}

} // namespace ondrix
