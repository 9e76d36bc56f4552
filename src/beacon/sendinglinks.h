#pragma once

#include "core/ports.h"

#include "core/dialogs.h"

#include <QString>

namespace ondrix {

// The start refused for want of a PTT line while keying by serial port.
struct SendingTexts {
    static const QString kMsgModeCOM;
};

// What the file and speech sending parts ask of the beacon cycle they send for.
class RunningCycle {
public:
    virtual ~RunningCycle() = default;
    // The cycle starts or stops: the period restarts from now, and it is said.
    virtual void setRunning(bool on) = 0;
    // A message file of this length was chosen: the shortest period leaves
    // it room, and the period bar shows its share.
    virtual void fitPeriodToFile(double seconds) = 0;
};

// The sound output's troubles, shared by both sending parts: each is said
// once per run of sendings that meet it, whichever part meets it.
class OutputTroubles {
public:
    static const QString kMsgSortieIndisponible;

    explicit OutputTroubles(Dialogs& dialogs) : dialogs_(dialogs) {}

    // None until set: the output then always counts as present.
    void setPresence(const OutputPresence* presence) { presence_ = presence; }
    // Whether the chosen output is there; said once per run of sendings
    // skipped when it is not.
    bool outputPresent();
    // No output to play on, for this reason: said once until a sending is
    // heard whole again (clearProblem).
    void sayProblem(const QString& reason);
    void clearProblem() { problemSaid_ = false; }

private:
    Dialogs& dialogs_;
    const OutputPresence* presence_ = nullptr;
    bool absentSaid_ = false;
    bool problemSaid_ = false;
};

} // namespace ondrix
