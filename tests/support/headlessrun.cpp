/*
 * Runs the real program as a child process with `--headless --dir DIR` and reads its output as it
 * comes. The constructor builds the child's environment, and `writeSettings` prepares the settings
 * file it reads. Standard output piles up in `out_` on every read, so `waitForLine`, `out` and
 * `lines` all see the whole output since launch. Standard error is read only in `waitExit`, so
 * `err()` stays empty until the child has ended within the wait. The destructor kills a child that
 * is still running.
 */
#include "headlessrun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>

#include <algorithm>

#include <signal.h>

namespace ondrix::test {

bool writeSettings(const QString& dir, const QMap<QString, QString>& params,
                   const QMap<QString, QString>& station) {
    QFile f(QDir(dir).filePath(QStringLiteral("parametres.ini")));
    // Truncate drops any keys left by an earlier run in the same directory.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray text = "[Params]\n";
    for (auto it = params.begin(); it != params.end(); ++it)
        text += it.key().toUtf8() + '=' + it.value().toUtf8() + '\n';
    if (!station.isEmpty()) {
        text += "[Station]\n";
        for (auto it = station.begin(); it != station.end(); ++it)
            text += it.key().toUtf8() + '=' + it.value().toUtf8() + '\n';
    }
    // True only when every byte was written; a short write gives false.
    return f.write(text) == text.size();
}

HeadlessRun::HeadlessRun(const QString& exe, const QString& dir, const QByteArray& serialPorts) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ONDRIX_SERIAL_PORTS"), QString::fromLocal8Bit(serialPorts));
    // With these gone, the child finds no display, as on a station without a screen.
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(var));
    proc_.setProcessEnvironment(env);
    // The start is asynchronous; `waitStarted` tells whether it succeeded.
    proc_.start(exe, {QStringLiteral("--headless"), QStringLiteral("--dir"), dir});
    started_ = std::chrono::steady_clock::now();
}

HeadlessRun::~HeadlessRun() {
    if (proc_.state() != QProcess::NotRunning) {
        proc_.kill();
        // Waits up to 5 s so the killed child is reaped before `proc_` is destroyed.
        proc_.waitForFinished(5000);
    }
}

bool HeadlessRun::waitStarted(int ms) {
    return proc_.waitForStarted(ms);
}

bool HeadlessRun::running() const {
    return proc_.state() != QProcess::NotRunning;
}

qint64 HeadlessRun::pid() const {
    return proc_.processId();
}

bool HeadlessRun::waitForLine(const QString& text, int ms) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        readOut();
        // `out_` holds everything read since launch, so text already matched by an earlier call
        // matches again.
        if (out_.contains(text))
            return true;
        const qint64 left = ms - t.elapsed();
        if (left <= 0 || proc_.state() == QProcess::NotRunning)
            return false;
        // Sleeps at most 100 ms at a time, so the deadline or an ended child is noticed soon; with
        // ms = 250 the waits are about 100, 100 and 50 ms.
        proc_.waitForReadyRead(static_cast<int>(std::min<qint64>(left, 100)));
    }
}

void HeadlessRun::terminate() {
    ::kill(static_cast<pid_t>(proc_.processId()), SIGTERM);
}

int HeadlessRun::waitExit(int ms) {
    if (!proc_.waitForFinished(ms))
        return -1;
    readOut();
    err_ += QString::fromUtf8(proc_.readAllStandardError());
    // An exit by signal or crash gives -1, the same value as a timeout.
    return proc_.exitStatus() == QProcess::NormalExit ? proc_.exitCode() : -1;
}

QString HeadlessRun::out() {
    readOut();
    return out_;
}

QStringList HeadlessRun::lines() {
    return out().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void HeadlessRun::readOut() {
    out_ += QString::fromUtf8(proc_.readAllStandardOutput());
}

} // namespace ondrix::test
