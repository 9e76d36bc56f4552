#include "platform/pulseconnection.h"

#include <pulse/error.h>
#include <pulse/subscribe.h>

namespace ondrix {

QString pulseError(int error) {
    return QString::fromUtf8(pa_strerror(error));
}

PulseConnection::PulseConnection() {
    loop_ = pa_threaded_mainloop_new();
    if (loop_ && pa_threaded_mainloop_start(loop_) < 0) {
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }
}

PulseConnection::~PulseConnection() {
    if (!loop_)
        return;
    {
        Lock lock(*this);
        disconnect();
    }
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

bool PulseConnection::ready() const {
    return context_ && pa_context_get_state(context_) == PA_CONTEXT_READY;
}

void PulseConnection::disconnect() {
    if (!context_)
        return;
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
}

bool PulseConnection::begin(pa_context_notify_cb_t onState, void* userdata, QString* why) {
    // Lost, or never made: a new connection each time.
    disconnect();
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Ondrix");
    if (!context_) {
        *why = QStringLiteral("le client du serveur de son ne démarre pas");
        return false;
    }
    if (onState)
        pa_context_set_state_callback(context_, onState, userdata);
    // No autospawn: a station must not start a sound server of its own.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        *why = QStringLiteral("aucun serveur de son ne répond (%1)")
                   .arg(pulseError(pa_context_errno(context_)));
        disconnect();
        return false;
    }
    return true;
}

bool PulseConnection::connect(QDeadlineTimer deadline, QString* why) {
    if (ready())
        return true;
    if (!begin(nullptr, nullptr, why))
        return false;
    const int error = outcome(
        deadline, 0,
        [&] {
            const pa_context_state_t s = pa_context_get_state(context_);
            return PA_CONTEXT_IS_GOOD(s) && s != PA_CONTEXT_READY;
        },
        [&] { return ready(); });
    if (error == PA_OK)
        return true;
    disconnect();
    *why = QStringLiteral("aucun serveur de son ne répond (%1)").arg(pulseError(error));
    return false;
}

} // namespace ondrix
