#include "app/instance.h"

#include "app/inifile.h"
#include "app/settings.h"

#include <QDeadlineTimer>
#include <QDir>

#include <cerrno>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ondrix {

const QString SingleInstance::kMsgDejaLance = QStringLiteral("Le logiciel est déjà lancé !");

namespace {

enum class ProcessEnd { Ended, StillRunning, CannotWait };

// Waits for process `pid` to end, at most until `deadline`, on a pidfd: no
// polling, and a process that ended but is not reaped yet counts as ended.
ProcessEnd waitForEnd(qint64 pid, QDeadlineTimer deadline) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (fd < 0)
        return errno == ESRCH ? ProcessEnd::Ended : ProcessEnd::CannotWait;
    pollfd p{fd, POLLIN, 0};
    int r = 0;
    do {
        r = ::poll(&p, 1, static_cast<int>(deadline.remainingTime()));
    } while (r < 0 && errno == EINTR);
    ::close(fd);
    return r > 0 ? ProcessEnd::Ended : ProcessEnd::StillRunning;
}

} // namespace

SingleInstance::SingleInstance(const QString& appDir)
    : appDir_(appDir), lock_(QDir(appDir).filePath(QStringLiteral(".ondrix.lock"))) {
    // A lock is stale only when its process is gone, never by age: a station
    // runs for weeks.
    lock_.setStaleLockTime(0);
}

qint64 SingleInstance::takePredecessor() {
    bool ok = false;
    const qint64 pid = qEnvironmentVariable(kPredecessorVariable).toLongLong(&ok);
    qunsetenv(kPredecessorVariable);
    return ok && pid > 0 ? pid : 0;
}

bool SingleInstance::mayRun(qint64 predecessor, std::chrono::milliseconds patience) {
    if (lock_.tryLock(0))
        return true;
    if (lock_.error() != QLockFile::LockFailedError)
        return true; // no lock can be made here (read-only folder): nothing to refuse
    // The copy that restarted this one may still be ending, its lock still
    // held: it is not a copy running beside this one.
    qint64 holder = 0;
    QString host;
    QString app;
    if (predecessor > 0 && lock_.getLockInfo(&holder, &host, &app) && holder == predecessor) {
        const QDeadlineTimer deadline(patience);
        switch (waitForEnd(predecessor, deadline)) {
        case ProcessEnd::Ended:
            // Its lock is stale now, and taken over.
            if (lock_.tryLock(0))
                return true;
            break;
        case ProcessEnd::CannotWait:
            if (lock_.tryLock(static_cast<int>(deadline.remainingTime())))
                return true;
            break;
        case ProcessEnd::StillRunning:
            break;
        }
    }
    // Read only: a copy that may not run must leave the file as it found it.
    return IniFile::peek(QDir(appDir_).filePath(Settings::kFileName), Settings::kSectionParams,
                         QStringLiteral("Param14")) == QLatin1String("1");
}

} // namespace ondrix
