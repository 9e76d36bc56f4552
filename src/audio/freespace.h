#pragma once

// The free space left for the recordings, and the guard that stops them
// before the disk is full: a full disk fails every write of the station
// (recordings, the settings, the log book), not only the recording.

#include "core/clock.h"
#include "core/events.h"

#include <QString>

#include <optional>

namespace ondrix::audio {

class FreeSpace {
public:
    virtual ~FreeSpace() = default;
    // Bytes this program may still write on the file system holding `path`
    // (what an ordinary user may use: the blocks kept for root do not count);
    // none when the system cannot tell.
    virtual std::optional<qint64> availableBytes(const QString& path) const = 0;
};

// The system's figure (statvfs).
class SystemFreeSpace final : public FreeSpace {
public:
    std::optional<qint64> availableBytes(const QString& path) const override;
};

struct SpaceGuardLimits {
    // Below this, no recording starts and one in progress ends.
    qint64 suspendBelowBytes = 200'000'000;
    // Recording is allowed again from this much: 20 MB above the threshold,
    // so a recording that takes the disk just below it and a deletion that
    // frees a little do not suspend and resume it over and over. At 96 kHz
    // stereo a recording writes 20 MB in under a minute.
    qint64 resumeFromBytes = 220'000'000;
    // Free space is read at most this often while recording (and while
    // suspended): each block is 60 ms, a reading costs a system call.
    qint64 readEveryMs = 1000;
};

struct SpaceDecision {
    // A recording may start, or go on.
    bool allowed = true;
    // Set only when this decision suspended recording: the notice to show
    // the operator, once per time the disk fills.
    QString notice;
};

// Decides whether recordings may be written in the application directory.
// Each change is an event: suspended (Error, "Disque presque plein (150 Mo
// libres) : enregistrement suspendu") and resumed (Info, "Espace disque
// disponible (230 Mo libres) : enregistrement repris"). Free space the system
// cannot tell changes nothing: the writes themselves still report a full
// disk.
class SpaceGuard {
public:
    SpaceGuard(const FreeSpace& space, const Clock& clock, const EventBus& events,
               SpaceGuardLimits limits = {});

    // The application directory; empty: nothing is read, everything allowed.
    void setDirectory(const QString& dir);

    // Before a recording starts: the free space is read now (while
    // suspended, at most once per readEveryMs: the squelch may ask at every
    // block of a busy channel).
    [[nodiscard]] SpaceDecision beforeStart();
    // While a recording runs (after each block), and from a periodic timer so
    // a return of the space is said without waiting for a recording: reads at
    // most once per readEveryMs. Not allowed: end the recording now.
    [[nodiscard]] SpaceDecision check();

    bool suspended() const { return suspended_; }
    // The latest reading, none before the first or when it was unknown.
    std::optional<qint64> lastAvailable() const { return last_; }

private:
    const FreeSpace& space_;
    const Clock& clock_;
    const EventBus& events_;
    SpaceGuardLimits limits_;
    QString dir_;
    bool suspended_ = false;
    std::optional<qint64> last_;
    std::optional<qint64> lastReadMs_;

    SpaceDecision read();
    bool due() const;
};

} // namespace ondrix::audio
