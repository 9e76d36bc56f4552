/*
 * Asks the sound server whether it answers, with a private PulseAudio main loop: a context
 * connects without autospawn, and the loop is driven by hand until the context is ready, fails or
 * runs out of patience. Everything created is freed before returning.
 */
#include "platform/soundserver.h"

#include <QElapsedTimer>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>

namespace ondrix {

namespace {
// Elapsed time is checked before each poll, so the wait can run one poll past this.
constexpr qint64 kPatienceMs = 2000;
constexpr int kPollUs = 100'000;
} // namespace

bool soundServerAnswers(QString* why) {
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop) {
        if (why)
            *why = QStringLiteral("le client du serveur de son ne démarre pas");
        return false;
    }
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Ondrix");
    bool ready = false;
    // The reason given when no context could be made at all.
    int error = PA_ERR_CONNECTIONREFUSED;
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (state == PA_CONTEXT_READY) {
                ready = true;
                break;
            }
            // A failed or terminated context ends the wait at once rather than after the full
            // patience.
            if (!PA_CONTEXT_IS_GOOD(state) || waited.elapsed() > kPatienceMs)
                break;
            if (pa_mainloop_prepare(loop, kPollUs) < 0 || pa_mainloop_poll(loop) < 0 ||
                pa_mainloop_dispatch(loop) < 0)
                break;
        }
        if (!ready)
            error = pa_context_errno(context);
        pa_context_disconnect(context);
    } else if (context) {
        error = pa_context_errno(context);
    }
    if (context)
        pa_context_unref(context);
    pa_mainloop_free(loop);
    if (!ready && why)
        *why = QStringLiteral("aucun serveur de son ne répond (%1)")
                   .arg(QString::fromUtf8(pa_strerror(error)));
    return ready;
}

} // namespace ondrix
