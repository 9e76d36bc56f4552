#pragma once

#include "state/radiolink.h"
#include "state/recorder.h"

namespace ondrix::audio {

// What the squelch opens and closes: the recording behind "Enregistrer ici".
class SquelchTarget {
public:
    virtual ~SquelchTarget() = default;
    // Nothing stops a recording from starting now (no name refused, no file
    // that failed a moment ago, room on the disk).
    virtual bool recordingMayStart() const = 0;
    // Starts a recording; true when one runs.
    virtual bool openRecording() = 0;
    // Ends the recording the squelch opened.
    virtual void closeRecording() = 0;
};

// The squelch: a block heard off the air at or above the threshold opens a
// recording, unless the carrier-detect monitor decides or one already runs;
// a whole check period (the squelch timer, 2 s) below the threshold closes
// it, and only a recording it opened.
class Squelch {
public:
    Squelch(RecorderState& state, const RadioLinkState& radio, SquelchTarget& target);

    // Each block processed: its level, and whether it was heard off the air.
    void block(double levelDb, bool heard);
    // The squelch timer is due (SquelchClose).
    void check();
    // A new capture: nothing heard yet.
    void reset() { heardSinceCheck_ = false; }
    // The recording ended or did not start: it is no longer the squelch's.
    void release();
    // The recording running now is the squelch's.
    bool holdsRecording() const { return opened_; }

private:
    RecorderState& state_;
    const RadioLinkState& radio_;
    SquelchTarget& target_;
    // It opened the recording running now; a block since its last check
    // reached the threshold.
    bool opened_ = false;
    bool heardSinceCheck_ = false;

    bool mayOpen() const;
};

} // namespace ondrix::audio
