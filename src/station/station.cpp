/*
 * Wires the real adapters into the presenter and runs its start-up and shut-down. The presenter
 * sees the player and speech engine only through taps, whose notifications go through notify():
 * while start() runs the presenter's start-up they are queued, then replayed in order before the
 * TimerDriver is made. A shut-down asked for before start-up ends is recorded and run at its end.
 */
#include "station/station.h"

#include <QElapsedTimer>

#include <utility>

namespace ondrix {

// Takes over the inner player's callbacks; the tap's own hook is looked up when the call runs, so
// a hook set during start-up still gets a queued notification.
Station::PlayerTap::PlayerTap(FilePlayer& inner, Station& station)
    : inner_(inner), station_(station) {
    inner_.onDurationKnown = [this] {
        station_.notify([this] {
            if (onDurationKnown)
                onDurationKnown();
        });
    };
    inner_.onFinished = [this] {
        station_.notify([this] {
            if (onFinished)
                onFinished();
        });
    };
    inner_.onOutputFailed = [this] {
        station_.notify([this] {
            if (onOutputFailed)
                onOutputFailed();
        });
    };
}

Station::SpeakerTap::SpeakerTap(SpeechEngine& inner, Station& station)
    : inner_(inner), station_(station) {
    inner_.onStarted = [this] {
        station_.notify([this] {
            if (onStarted)
                onStarted();
        });
    };
    inner_.onFinished = [this] {
        station_.notify([this] {
            if (onFinished)
                onFinished();
        });
    };
    inner_.onError = [this](SpeechFailure failure, const QString& error) {
        station_.notify([this, failure, error] {
            if (onError)
                onError(failure, error);
        });
    };
}

// Adds the measured elapsed time, not the ms asked for, so an oversleep counts too.
void Station::CountedPauses::sleepMs(int ms) {
    QElapsedTimer t;
    t.start();
    inner_.sleepMs(ms);
    total += t.elapsed();
}

// pauses_ wraps either the caller's sleeper or threadSleeper_, which is declared earlier and so
// already built.
Station::Station(const QString& appDir, Dialogs& dialogs, Sleeper* pauses, QObject* parent)
    : QObject(parent), pauses_(pauses ? *pauses : threadSleeper_),
      presenter_(MainPresenter::Services{playerTap_, dialogs, speakerTap_, priority_, &serial_,
                                         &pauses_, nullptr, &restart_, &capture_, &devices_,
                                         &launcher_, nullptr, &tones_}),
      journal_(appDir, clock_) {
    presenter_.setAppDir(appDir);
    // The output chosen on the "Audio" page carries everything played.
    devices_.routeOutput = [this](const QString& id) {
        player_.setOutputDevice(id);
        speaker_.setOutputDevice(id);
        tones_.setOutputDevice(id);
    };
    journal_.attach(presenter_.events());
    // Said once per run of failures, never stopping the beacon.
    journal_.onWriteFailed = [this](const QString& why) {
        presenter_.events().publish(EventKind::Error, why);
    };
}

// Timers go before releaseAll so no tick acts on a released presenter.
Station::~Station() {
    journal_.detach();
    // Nothing may tick once the station is going, and the transmitter is
    // released with the port.
    timers_.reset();
    presenter_.releaseAll();
    devices_.onChanged = nullptr;
    devices_.routeOutput = nullptr;
    // The adapters outlive the presenter's hooks on the taps only as long as
    // the taps do: unhook them first.
    player_.onDurationKnown = nullptr;
    player_.onFinished = nullptr;
    player_.onOutputFailed = nullptr;
    speaker_.onStarted = nullptr;
    speaker_.onFinished = nullptr;
    speaker_.onError = nullptr;
}

// Returns at once on a nested or repeated call.
void Station::start() {
    if (started_ || starting_)
        return;
    QElapsedTimer t;
    t.start();
    starting_ = true;
    presenter_.start();
    starting_ = false;
    started_ = true;
    // std::exchange empties the queue first; with starting_ false, a call replayed here runs
    // directly instead of being queued again.
    for (const auto& call : std::exchange(heldNotifications_, {}))
        call();
    // Created only after the replay, so no tick precedes a held notification.
    timers_ = std::make_unique<TimerDriver>(presenter_);
    startUpMs_ = t.elapsed();
    if (shutDownPending_)
        requestShutDown();
}

void Station::notify(std::function<void()> call) {
    if (starting_)
        heldNotifications_.push_back(std::move(call));
    else
        call();
}

void Station::requestShutDown() {
    // Also true while start() is still running, since started_ is set only after
    // presenter_.start() returns.
    if (!started_) {
        shutDownPending_ = true;
        return;
    }
    if (stopped_)
        return;
    stopped_ = true;
    presenter_.Form_Unload();
    timers_.reset();
    emit stopped();
}

} // namespace ondrix
