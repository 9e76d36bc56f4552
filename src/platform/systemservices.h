#pragma once

#include "core/clock.h"
#include "core/services.h"
#include "message/speechengine.h"

#include <QString>
#include <QStringList>

namespace ondrix {

class ThreadSleeper : public Sleeper {
public:
    void sleepMs(int ms) override;
};

// Process priority through setpriority(2), for each thread of the process.
// Raising it needs privileges most stations do not have; the refusal is
// reported as false and nothing else.
class PosixPriority : public ProcessPriority {
public:
    bool set(int index) override;
    int current() const override;
    // The nice value of a list index, and the list index nearest a nice value.
    static int niceFor(int index);
    static int indexFor(int nice);
};

// Starts a new copy of this program with the same arguments, then ends this
// one at once: no shut-down sequence runs (the kernel closes the port, and
// HUPCL drops its lines).
class ProcessRestart : public ProgramControl {
public:
    void restart() override;
    // Starts `program` detached, told this process's id (SingleInstance's
    // kPredecessorVariable) so that it waits for this one to end before it
    // decides whether it may run. False when it could not be started.
    static bool startNewCopy(const QString& program, const QStringList& arguments);
};

} // namespace ondrix
