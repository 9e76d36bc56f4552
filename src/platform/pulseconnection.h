#pragma once

// A connection to the sound server (PulseAudio, or PipeWire through its
// PulseAudio service) on a libpulse thread of its own, as the playback and
// capture streams use it: made again whenever it was lost, never starting a
// server, and never waited for. A connection begins and returns at once; the
// owner learns how it went from its state callback (on the libpulse thread)
// or by asking state() later (on the event loop). A frozen server (stopped,
// or hung) answers nothing, so a connection that has not come up within
// kPatienceMs of its beginning is given up.
//
// The lock is held only for short steps on either side: nothing here waits
// for the server with it held.

#include <QDeadlineTimer>
#include <QString>

#include <pulse/context.h>
#include <pulse/def.h>
#include <pulse/thread-mainloop.h>

namespace ondrix {

class PulseConnection {
public:
    // A server that accepts the connection and then says nothing (frozen,
    // stopped) must not hold a sound up for long: past this, whatever was
    // asked of it counts as failed.
    static constexpr qint64 kPatienceMs = 2000;

    // Starts the libpulse thread; the connection is made at the first ensure().
    PulseConnection();
    // The owner's streams must be gone by then.
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // False when the libpulse thread could not start: nothing else may be called.
    bool started() const { return loop_ != nullptr; }
    pa_threaded_mainloop* loop() const { return loop_; }
    // Null when there is no connection.
    pa_context* context() const { return context_; }

    // Holds the libpulse thread's lock; everything below is called with it
    // held. The libpulse thread holds it only while it handles what the
    // server sent, never while it waits for the server.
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

    // Called on the libpulse thread, the lock held, at each change of state
    // of the connection (PA_CONTEXT_READY, PA_CONTEXT_FAILED, ...), after
    // knownDown() and why() have followed it. Set once, before the first
    // ensure().
    using StateCallback = void (*)(pa_context* c, pa_context_state_t state, void* userdata);
    void setStateCallback(StateCallback callback, void* userdata);

    enum class State { Down, Connecting, Ready };
    // Where the connection stands. One still coming up kPatienceMs after it
    // began is ended here and counts as down from now on.
    State state();
    bool ready() const;
    // The last connection failed, was lost or was given up (see giveUp),
    // and none has come up since. Not so before the first attempt.
    bool knownDown() const { return knownDown_; }
    // Why it is down, in French.
    QString why() const { return why_; }
    // Whether a connection made since the last ensure() has been up.
    bool wasReady() const { return wasReady_; }

    // Begins a connection unless one is up or coming up, and returns at
    // once. False, with why() saying so, when it fails at once (no server
    // listening).
    bool ensure();
    // The server took no notice of a request within the patience: the
    // connection is ended and counts as down, `reason` being why. The next
    // ensure() tries again.
    void giveUp(const QString& reason);
    // Ends the connection; its callbacks are not called any more.
    void disconnect();

private:
    static void onState(pa_context* c, void* self);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    StateCallback callback_ = nullptr;
    void* userdata_ = nullptr;
    QDeadlineTimer patience_;
    bool knownDown_ = false;
    bool wasReady_ = false;
    QString why_;
};

// libpulse's text for an error code.
QString pulseError(int error);

// Why a connection failed, from its error code.
QString noServerAnswers(int error);
// Why a request was given up.
QString serverNotAnswering();

} // namespace ondrix
