#include "platform/pulsesounddevices.h"

#include "platform/pulseconnection.h"

#include <QMetaObject>
#include <QTimer>

#include <pulse/introspect.h>
#include <pulse/subscribe.h>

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

struct PulseSoundDevices::Impl {
    explicit Impl(PulseSoundDevices* owner) : q(owner) {
        retry.setSingleShot(true);
        retry.setInterval(kRetryMs);
        QObject::connect(&retry, &QTimer::timeout, owner, [this] { reconnect(); });
    }

    PulseSoundDevices* q;
    PulseConnection pulse;
    QTimer retry;

    // The event loop's.
    QList<SoundDevice> inputs;
    QList<SoundDevice> outputs;

    // The libpulse thread's, its lock held: the lists being read, and the
    // last ones read whole since the connection began.
    QList<SoundDevice> readingIn;
    QList<SoundDevice> readingOut;
    QList<SoundDevice> listedIn;
    QList<SoundDevice> listedOut;
    bool haveIn = false;
    bool haveOut = false;
    bool gone = false;

    // ------------------------------------------------ libpulse thread

    static void onState(pa_context* c, void* self) {
        auto* d = static_cast<Impl*>(self);
        switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY:
            pa_context_set_subscribe_callback(c, &Impl::onEvent, d);
            release(
                pa_context_subscribe(c,
                                     static_cast<pa_subscription_mask_t>(
                                         PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE),
                                     nullptr, nullptr));
            askOutputs(c, d);
            askInputs(c, d);
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            d->gone = true;
            QMetaObject::invokeMethod(
                d->q, [d] { d->lost(); }, Qt::QueuedConnection);
            break;
        default:
            break;
        }
    }

    // A device came, went or changed: the whole list is read again (the
    // event loop's side tells whether it differs).
    static void onEvent(pa_context* c, pa_subscription_event_type_t type, uint32_t, void* self) {
        auto* d = static_cast<Impl*>(self);
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SINK)
            askOutputs(c, d);
        else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE)
            askInputs(c, d);
    }

    static void askOutputs(pa_context* c, Impl* d) {
        release(pa_context_get_sink_info_list(c, &Impl::onSink, d));
    }
    static void askInputs(pa_context* c, Impl* d) {
        release(pa_context_get_source_info_list(c, &Impl::onSource, d));
    }

    // A list's answer comes whole, entry after entry then its end, before
    // the next list's.
    static void onSink(pa_context*, const pa_sink_info* info, int end, void* self) {
        auto* d = static_cast<Impl*>(self);
        if (end < 0)
            d->readingOut.clear();
        else if (end == 0)
            d->readingOut.append(deviceOf(*info));
        else
            d->listed(true, std::exchange(d->readingOut, {}));
    }

    static void onSource(pa_context*, const pa_source_info* info, int end, void* self) {
        auto* d = static_cast<Impl*>(self);
        if (end < 0)
            d->readingIn.clear();
        else if (end == 0) {
            if (info->monitor_of_sink == PA_INVALID_INDEX)
                d->readingIn.append(deviceOf(*info));
        } else
            d->listed(false, std::exchange(d->readingIn, {}));
    }

    void listed(bool isOutputs, const QList<SoundDevice>& list) {
        (isOutputs ? listedOut : listedIn) = list;
        (isOutputs ? haveOut : haveIn) = true;
        QMetaObject::invokeMethod(
            q, [this, isOutputs, list] { received(isOutputs, list); }, Qt::QueuedConnection);
    }

    // ------------------------------------------------ event loop

    // Lock held.
    bool begin() {
        readingIn.clear();
        readingOut.clear();
        haveIn = haveOut = gone = false;
        QString why;
        return pulse.begin(&Impl::onState, this, &why);
    }

    void received(bool isOutputs, const QList<SoundDevice>& list) {
        QList<SoundDevice>& mine = isOutputs ? outputs : inputs;
        if (mine == list)
            return;
        mine = list;
        if (q->onChanged)
            q->onChanged();
    }

    void lost() {
        const bool had = !inputs.isEmpty() || !outputs.isEmpty();
        inputs.clear();
        outputs.clear();
        retry.start();
        if (had && q->onChanged)
            q->onChanged();
    }

    void reconnect() {
        PulseConnection::Lock lock(pulse);
        if (!begin())
            retry.start();
    }
};

PulseSoundDevices::PulseSoundDevices(QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(this)) {
    if (!d->pulse.started())
        return;
    PulseConnection::Lock lock(d->pulse);
    if (!d->begin()) {
        d->retry.start();
        return;
    }
    // The first lists at once: whoever made us reads them next.
    (void)d->pulse.waitFor(QDeadlineTimer(PulseConnection::kPatienceMs),
                           [&] { return (d->haveIn && d->haveOut) || d->gone; });
    d->inputs = d->listedIn;
    d->outputs = d->listedOut;
}

PulseSoundDevices::~PulseSoundDevices() {
    d->retry.stop();
    if (!d->pulse.started())
        return;
    PulseConnection::Lock lock(d->pulse);
    d->pulse.disconnect();
}

QList<SoundDevice> PulseSoundDevices::inputs() const {
    return d->inputs;
}

QList<SoundDevice> PulseSoundDevices::outputs() const {
    return d->outputs;
}

void PulseSoundDevices::useOutput(const QString& id) {
    if (routeOutput)
        routeOutput(id);
}

} // namespace ondrix
