#pragma once

// A connection to the sound server (PulseAudio, or PipeWire through its
// PulseAudio service) on a libpulse thread of its own, as the playback and
// capture streams use it: made again whenever it was lost, never starting a
// server, never waiting long on one that does not answer.
//
// A caller that waits for an outcome looks at the states, the lock let go
// between looks: no callback has to wake it.

#include <QDeadlineTimer>
#include <QString>

#include <pulse/context.h>
#include <pulse/def.h>
#include <pulse/thread-mainloop.h>

#include <chrono>
#include <thread>

namespace ondrix {

class PulseConnection {
public:
    // A server that accepts the connection and then says nothing (frozen,
    // stopped) must not freeze the program: past this, it is taken as absent.
    static constexpr qint64 kPatienceMs = 2000;

    // Starts the libpulse thread; the connection is made at the first connect().
    PulseConnection();
    // The owner's streams must be gone by then.
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // False when the libpulse thread could not start: nothing else may be called.
    bool started() const { return loop_ != nullptr; }
    pa_threaded_mainloop* loop() const { return loop_; }
    // Null until connected.
    pa_context* context() const { return context_; }

    // Holds the libpulse thread's lock; everything below is called with it held.
    class Lock {
    public:
        explicit Lock(const PulseConnection& c) : loop_(c.loop_) {
            pa_threaded_mainloop_lock(loop_);
        }
        ~Lock() { pa_threaded_mainloop_unlock(loop_); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* loop_;
    };

    // Connected now, or connects (again: a server that came back, or came up
    // late, is found) within `deadline`. False, with `why` in French, when no
    // server answers. The owner drops its streams first: a lost connection is
    // replaced.
    bool connect(QDeadlineTimer deadline, QString* why);
    // Starts a new connection and returns at once; `onState` (may be null) is
    // called on the libpulse thread at each change of its state. False, with
    // `why`, when it fails at once.
    bool begin(pa_context_notify_cb_t onState, void* userdata, QString* why);
    bool ready() const;
    // Ends the connection; its callbacks are not called any more.
    void disconnect();

    // Waits until `settled` says so or the deadline passes; the lock is let
    // go between looks so the libpulse thread can move.
    template <typename Settled> bool waitFor(QDeadlineTimer deadline, Settled settled) {
        while (!settled()) {
            if (deadline.hasExpired())
                return false;
            pa_threaded_mainloop_unlock(loop_);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            pa_threaded_mainloop_lock(loop_);
        }
        return true;
    }

    // After a connect call returned `called`: waits while `pending` says the
    // outcome is not known yet; PA_OK once `ready`, else the error
    // (PA_ERR_TIMEOUT past the deadline).
    template <typename Pending, typename Ready>
    int outcome(QDeadlineTimer deadline, int called, Pending pending, Ready isReady) {
        if (called < 0)
            return pa_context_errno(context_);
        if (!waitFor(deadline, [&] { return !pending(); }))
            return PA_ERR_TIMEOUT;
        return isReady() ? PA_OK : pa_context_errno(context_);
    }

private:
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

// libpulse's text for an error code.
QString pulseError(int error);

} // namespace ondrix
