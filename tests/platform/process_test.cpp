// The process adapters for real: a restart whose new copy meets the old one's
// lock. The binary plays three parts: the tests, and the old and new copies of
// a restart (--old-copy, --new-copy).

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
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace std::chrono_literals;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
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
    QCoreApplication app(argc, argv);
    ondrix::test::exitAfterTests(RUN_ALL_TESTS());
}
