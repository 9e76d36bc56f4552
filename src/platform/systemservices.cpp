#include "platform/systemservices.h"

#include "app/instance.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <set>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

namespace ondrix {

void ThreadSleeper::sleepMs(int ms) {
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

namespace {

// High, above normal, normal, below normal.
constexpr int kNice[] = {-10, -5, 0, 5};
constexpr int kNormal = 2;

// The threads of this process, as the kernel lists them now.
std::vector<pid_t> threadIds() {
    std::vector<pid_t> ids;
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir)
        return ids;
    while (const dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && id > 0)
            ids.push_back(static_cast<pid_t>(id));
    }
    ::closedir(dir);
    return ids;
}

} // namespace

int PosixPriority::niceFor(int index) {
    return (index >= 0 && index < static_cast<int>(std::size(kNice))) ? kNice[index] : 0;
}

int PosixPriority::indexFor(int nice) {
    int best = 0;
    for (int i = 1; i < static_cast<int>(std::size(kNice)); ++i) {
        if (std::abs(nice - kNice[i]) < std::abs(nice - kNice[best]))
            best = i;
    }
    return best;
}

int PosixPriority::current() const {
    // Every thread has the same value: this one's says it.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    return (nice == -1 && errno != 0) ? kNormal : indexFor(nice);
}

bool PosixPriority::set(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kNice)))
        return false;
    const int nice = niceFor(index);
    // Linux keeps a nice value per thread, and setpriority() on "the process"
    // changes the calling thread alone. This one first: when the system
    // refuses it, nothing has changed.
    const pid_t self = ::gettid();
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(self), nice) != 0)
        return false;
    // Then every other thread, the audio and speech ones included. A thread
    // takes the value of the thread that starts it, so those started later
    // get it too; one started while the list was read is caught by reading
    // it again. A thread that ended meanwhile, or one that will not take it,
    // is passed over.
    std::set<pid_t> done{self};
    for (int pass = 0; pass < 10; ++pass) {
        bool newThread = false;
        for (const pid_t id : threadIds()) {
            if (!done.insert(id).second)
                continue;
            newThread = true;
            setpriority(PRIO_PROCESS, static_cast<id_t>(id), nice);
        }
        if (!newThread)
            break;
    }
    return true;
}

bool ProcessRestart::startNewCopy(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // The new copy may meet this one's lock before this one has ended: told
    // whose it is, it waits for this one rather than refusing to run.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(SingleInstance::kPredecessorVariable),
               QString::number(QCoreApplication::applicationPid()));
    process.setProcessEnvironment(env);
    return process.startDetached();
}

void ProcessRestart::restart() {
    startNewCopy(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    std::_Exit(0);
}

} // namespace ondrix
