// The process adapters for real: the priority of every thread, and a restart
// whose new copy meets the old one's lock. The binary plays three parts: the
// tests, and the old and new copies of a restart (--old-copy, --new-copy).

#include "app/instance.h"
#include "platform/systemservices.h"
#include "testexit.h"
#include "waituntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The nice value in a /proc/.../stat line: the 19th field, counted after the
// name in brackets (which may hold blanks).
int niceFromStat(const QByteArray& stat) {
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    constexpr int kNiceAfterName = 16;
    return fields.size() > kNiceAfterName ? fields[kNiceAfterName].toInt() : -100;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every thread of this process and its nice value, as the kernel shows them.
std::map<int, int> threadNices() {
    std::map<int, int> nices;
    for (const QString& tid :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray stat = readAll(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        if (!stat.isEmpty())
            nices[tid.toInt()] = niceFromStat(stat);
    }
    return nices;
}

int niceOfThisThread() {
    return niceFromStat(readAll(QStringLiteral("/proc/thread-self/stat")));
}

// Run in a process of its own, which ends with the verdict: lowering the
// priority cannot be undone without the right to raise it.
[[noreturn]] void lowerThePriorityOfAProcessWithThreads() {
    int failures = 0;
    const auto fail = [&failures](const char* what, int tid, int nice) {
        std::fprintf(stderr, "%s: thread %d has nice %d\n", what, tid, nice);
        ++failures;
    };
    ondrix::PosixPriority priority;
    const int lowered = ondrix::PosixPriority::niceFor(3);
    if (niceOfThisThread() > lowered) {
        std::fprintf(stderr, "started below the lowest priority of the list: nothing to check\n");
        std::_Exit(0);
    }

    // Threads already there, parked until told to go on; the first then
    // starts a thread of its own.
    std::mutex m;
    std::condition_variable cv;
    bool goOn = false;
    int laterThreadNice = -100;
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&, i] {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return goOn; });
            if (i == 0) {
                lock.unlock();
                int nice = -100;
                std::thread([&nice] { nice = niceOfThisThread(); }).join();
                lock.lock();
                laterThreadNice = nice;
            }
        });
    }

    if (!priority.set(3))
        fail("lowering refused", 0, niceOfThisThread());
    const std::map<int, int> nices = threadNices();
    if (nices.size() < threads.size() + 1)
        fail("threads missing from /proc/self/task", 0, static_cast<int>(nices.size()));
    for (const auto& [tid, nice] : nices) {
        if (nice != lowered)
            fail("not lowered", tid, nice);
    }
    if (priority.current() != 3)
        fail("current() does not name the priority in force", 0, priority.current());
    {
        const std::lock_guard<std::mutex> lock(m);
        goOn = true;
    }
    cv.notify_all();
    for (std::thread& t : threads)
        t.join();
    if (laterThreadNice != lowered)
        fail("a thread started later by another thread", 0, laterThreadNice);
    std::fflush(stderr);
    std::_Exit(failures == 0 ? 0 : 1);
}

// The restart's two copies, each a run of this binary on the folder `dir`.
const QString kStarted = QStringLiteral("new-copy-started");
const QString kVerdict = QStringLiteral("new-copy-verdict");

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(bytes);
        f.commit();
    }
}

// The copy that restarts: holds the lock, starts the new copy as a restart
// does, and, once that one runs, takes half a second more to end, as a
// copy busy closing its devices would. It ends as a restart ends, leaving
// its lock file behind.
int oldCopy(const QString& dir) {
    ondrix::SingleInstance guard(dir);
    if (!guard.mayRun())
        return 3;
    if (!ondrix::ProcessRestart::startNewCopy(QCoreApplication::applicationFilePath(),
                                              {QStringLiteral("--new-copy"), dir}))
        return 4;
    if (!ondrix::test::waitUntil([&] { return QFile::exists(QDir(dir).filePath(kStarted)); }, 30s))
        return 5;
    QThread::msleep(500);
    std::fflush(nullptr);
    std::_Exit(0);
}

// The restarted copy: says it has started, then whether it may run.
int newCopy(const QString& dir) {
    writeFileAtomically(QDir(dir).filePath(kStarted), "1");
    ondrix::SingleInstance guard(dir);
    const bool runs = guard.mayRun(ondrix::SingleInstance::takePredecessor());
    writeFileAtomically(QDir(dir).filePath(kVerdict), runs ? "runs" : "refused");
    return 0;
}

} // namespace

TEST(PosixPriority, AppliesToEveryThreadAndToThoseStartedLater) {
    EXPECT_EXIT(lowerThePriorityOfAProcessWithThreads(), ::testing::ExitedWithCode(0), "");
}

TEST(PosixPriority, CurrentNamesTheNearestPriorityOfTheList) {
    struct Case {
        int nice;
        int index;
    };
    const Case cases[] = {{-20, 0}, {-10, 0}, {-8, 0}, {-7, 1}, {-5, 1}, {-3, 1},
                          {-2, 2},  {0, 2},   {2, 2},  {3, 3},  {5, 3},  {19, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(ondrix::PosixPriority::indexFor(c.nice), c.index) << c.nice;
}

TEST(Restart, TheNewCopyWaitsForTheOldOneToEndBeforeDeciding) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess old;
    old.setStandardOutputFile(QProcess::nullDevice());
    old.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    old.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--old-copy"), dir.path()});
    ASSERT_TRUE(old.waitForFinished(60000));
    EXPECT_EQ(old.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(old.exitCode(), 0);
    const QString verdict = dir.filePath(kVerdict);
    ASSERT_TRUE(ondrix::test::waitUntil([&] { return QFile::exists(verdict); }, 60s));
    EXPECT_EQ(readAll(verdict), "runs");
}

int main(int argc, char** argv) {
    if (argc == 3 &&
        (std::strcmp(argv[1], "--old-copy") == 0 || std::strcmp(argv[1], "--new-copy") == 0)) {
        QCoreApplication app(argc, argv);
        const QString dir = QString::fromLocal8Bit(argv[2]);
        return std::strcmp(argv[1], "--old-copy") == 0 ? oldCopy(dir) : newCopy(dir);
    }
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests re-run the binary: the one that lowers the priority starts
    // threads of its own in a process that has only its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QCoreApplication app(argc, argv);
    ondrix::test::exitAfterTests(RUN_ALL_TESTS());
}
