/*
 * Keeps one libpulse context on a threaded main loop started at construction, and makes it again
 * on each ensure() after it was lost, failed or given up. onState runs on the libpulse thread: it
 * records whether the server is known down and why, then passes the change to the owner's
 * callback. state() and ensure() run on the event loop with the lock held and read the same
 * fields. A connection still coming up when the patience deadline set by ensure() expires is ended
 * by state() through giveUp(). Every teardown goes through disconnect(), which detaches the
 * callbacks first so that none reaches a freed context.
 */
#include "platform/pulseconnection.h"

#include <pulse/error.h>
#include <pulse/subscribe.h>

namespace ondrix {

QString pulseError(int error) {
    return QString::fromUtf8(pa_strerror(error));
}

QString noServerAnswers(int error) {
    return QStringLiteral("aucun serveur de son ne répond (%1)").arg(pulseError(error));
}

QString serverNotAnswering() {
    return QStringLiteral("le serveur de son ne répond pas");
}

PulseConnection::PulseConnection() {
    loop_ = pa_threaded_mainloop_new();
    // A loop that was made but would not start is freed and set to null, so started() is false and
    // the destructor does nothing.
    if (loop_ && pa_threaded_mainloop_start(loop_) < 0) {
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }
}

PulseConnection::~PulseConnection() {
    if (!loop_)
        return;
    {
        // The lock is released when this block ends, before pa_threaded_mainloop_stop, which must
        // not be called with the lock held.
        Lock lock(*this);
        disconnect();
    }
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

void PulseConnection::setStateCallback(StateCallback callback, void* userdata) {
    callback_ = callback;
    userdata_ = userdata;
}

bool PulseConnection::ready() const {
    return context_ && pa_context_get_state(context_) == PA_CONTEXT_READY;
}

PulseConnection::State PulseConnection::state() {
    if (!context_)
        return State::Down;
    const pa_context_state_t s = pa_context_get_state(context_);
    if (s == PA_CONTEXT_READY)
        return State::Ready;
    if (!PA_CONTEXT_IS_GOOD(s))
        return State::Down;
    // Still connecting past kPatienceMs: the context is ended here, so the first state() call
    // after the deadline reports a frozen server as down.
    if (!patience_.hasExpired())
        return State::Connecting;
    giveUp(serverNotAnswering());
    return State::Down;
}

void PulseConnection::onState(pa_context* c, void* self) {
    auto* p = static_cast<PulseConnection*>(self);
    const pa_context_state_t s = pa_context_get_state(c);
    if (s == PA_CONTEXT_READY) {
        p->knownDown_ = false;
        p->wasReady_ = true;
        p->why_.clear();
    } else if (!PA_CONTEXT_IS_GOOD(s)) {
        p->knownDown_ = true;
        // wasReady_ tells a server that stopped after answering from one that never answered; only
        // the second case puts the errno in the message.
        p->why_ = p->wasReady_ ? QStringLiteral("le serveur de son s'est arrêté")
                               : noServerAnswers(pa_context_errno(c));
    }
    if (p->callback_)
        p->callback_(c, s, p->userdata_);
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

void PulseConnection::giveUp(const QString& reason) {
    disconnect();
    knownDown_ = true;
    why_ = reason;
}

bool PulseConnection::ensure() {
    if (state() != State::Down)
        return true;
    // Lost, given up or never made: a new connection each time.
    disconnect();
    // Reset so that wasReady() speaks only of the connection made here.
    wasReady_ = false;
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Ondrix");
    if (!context_) {
        knownDown_ = true;
        why_ = QStringLiteral("le client du serveur de son ne démarre pas");
        return false;
    }
    pa_context_set_state_callback(context_, &PulseConnection::onState, this);
    // No autospawn: a station must not start a sound server of its own.
    // The socket is connected without blocking; what follows (the
    // handshake) comes through the state callback.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        const int error = pa_context_errno(context_);
        disconnect();
        knownDown_ = true;
        why_ = noServerAnswers(error);
        return false;
    }
    patience_ = QDeadlineTimer(kPatienceMs);
    return true;
}

} // namespace ondrix
