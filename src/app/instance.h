#pragma once

#include <QLockFile>
#include <QString>

#include <chrono>

namespace ondrix {

// One copy of the program per application directory, unless the settings
// allow several (Param14 "1"). The lock is a file in that directory; a copy
// that died leaves a stale lock, which the next start takes over.
class SingleInstance {
public:
    explicit SingleInstance(const QString& appDir);

    // True when this copy may go on: it holds the lock, or another copy holds
    // it and the settings file says several copies may run. A copy started by
    // a restart names its predecessor (its process id): while that one still
    // holds the lock, it is given up to `patience` to end before deciding.
    // Reads the settings file only; writes nothing else than the lock.
    bool mayRun(qint64 predecessor = 0,
                std::chrono::milliseconds patience = std::chrono::seconds(5));

    // The process id of the copy that restarted this one, from the
    // environment variable it set (removed, so that nothing this copy starts
    // inherits it); 0 when this copy was not started by a restart.
    static qint64 takePredecessor();

    static const QString kMsgDejaLance;
    // Where a restarting copy leaves its process id for the new one.
    static constexpr const char* kPredecessorVariable = "ONDRIX_RESTARTED_FROM";

private:
    QString appDir_;
    QLockFile lock_;
};

} // namespace ondrix
