// A spoken message longer than its period, for as long as an operator leaves
// it: the window-less program speaks a message of about a minute every 20 s
// on the test rig's null sink, keying a pty under the modem-line shim. Every
// sending must end with the line released, the sendings that would overlap
// are skipped (said once), and the resident memory stays flat.
//
//   speech_overrun [SECONDS]     (default 600; the rig's env sourced)
//
// Prints, every minute and at the end: RTS rises and falls seen by the shim,
// sendings and skips said in the log, and the resident memory (VmRSS).

#include "ptyrig.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include <sys/ioctl.h>

using namespace ondrix::test;

namespace {

long rssKb(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

struct Edges {
    int rises = 0;
    int falls = 0;
    // How long the line stayed up, over the keyings that ended: the length
    // of a sending as the transmitter saw it.
    double shortestS = 0;
    double longestS = 0;
};

Edges rtsEdges(const ModemLines& lines) {
    Edges e;
    bool rts = false;
    int64_t roseNs = 0;
    for (const auto& entry : lines.log()) {
        if (entry.bits < 0)
            continue;
        const bool now = (entry.bits & TIOCM_RTS) != 0;
        if (now != rts) {
            ++(now ? e.rises : e.falls);
            if (now) {
                roseNs = entry.ns;
            } else {
                const double keyedS = static_cast<double>(entry.ns - roseNs) / 1e9;
                e.shortestS = e.falls == 1 ? keyedS : std::min(e.shortestS, keyedS);
                e.longestS = std::max(e.longestS, keyedS);
            }
        }
        rts = now;
    }
    return e;
}

} // namespace

int main(int argc, char** argv) {
    ensureModemShim(argv);
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(30, QByteArray(argv[1]).toInt()) : 600;
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        std::fprintf(stderr, "the test rig is not running: scripts/rig.sh start, then source "
                             "the env file it prints\n");
        return 1;
    }
    QTemporaryDir dir;
    QTemporaryDir shimDir;
    Pty pty;
    ModemLines lines(shimDir.path(), pty.number());
    if (!dir.isValid() || !shimDir.isValid() || !pty.isValid())
        return 1;

    // About a minute at 150 words per minute, within the 254 characters a
    // settings value holds: numbers take long to say.
    QString text;
    for (int i = 0; i < 14; ++i)
        text += QStringLiteral("987654321, ");
    QFile ini(QDir(dir.path()).filePath(QStringLiteral("parametres.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    ini.write(("[Params]\nParam8=RTS\nParam25=2\nParam28=20\nParam30=150\nParam34=COM\n"
               "Param44=1\nParam27=" +
               text + "\n")
                  .toUtf8());
    ini.close();

    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ONDRIX_SERIAL_PORTS"), pty.path());
    env.insert(QStringLiteral("ONDRIX_MODEMSHIM_DIR"), shimDir.path());
    proc.setProcessEnvironment(env);
    proc.start(QStringLiteral(ONDRIX_EXE),
               {QStringLiteral("--headless"), QStringLiteral("--dir"), dir.path()});
    if (!proc.waitForStarted(30000))
        return 1;

    QByteArray out;
    QElapsedTimer t;
    t.start();
    long rssAfterFirstMinute = -1, rssMin = -1, rssMax = -1, rss = -1;
    const auto report = [&](const char* when) {
        const Edges e = rtsEdges(lines);
        std::printf("%s %4llds: RTS rises %d, falls %d, keyed %.1f to %.1f s; sendings %lld, "
                    "skips said %lld; VmRSS %ld kB\n",
                    when, static_cast<long long>(t.elapsed() / 1000), e.rises, e.falls, e.shortestS,
                    e.longestS, static_cast<long long>(out.count("Synthèse vocale :")),
                    static_cast<long long>(out.count("envoi sauté")), rss);
        std::fflush(stdout);
    };
    qint64 nextReport = 60000;
    while (t.elapsed() < qint64{seconds} * 1000 && proc.state() == QProcess::Running) {
        proc.waitForReadyRead(1000);
        out += proc.readAllStandardOutput();
        rss = rssKb(proc.processId());
        if (t.elapsed() >= 60000 && rss > 0) {
            if (rssAfterFirstMinute < 0)
                rssAfterFirstMinute = rssMin = rssMax = rss;
            rssMin = std::min(rssMin, rss);
            rssMax = std::max(rssMax, rss);
        }
        if (t.elapsed() >= nextReport) {
            report("at");
            nextReport += 60000;
        }
    }
    report("end");
    proc.terminate();
    proc.waitForFinished(30000);
    out += proc.readAllStandardOutput();
    const Edges e = rtsEdges(lines);
    std::printf("after the stop: RTS rises %d, falls %d, line now %s\n", e.rises, e.falls,
                (lines.bits() & TIOCM_RTS) ? "KEYED" : "released");
    std::printf("resident memory from the first minute on: %ld kB, then between %ld and %ld kB "
                "(spread %ld kB)\n",
                rssAfterFirstMinute, rssMin, rssMax, rssMax - rssMin);
    return 0;
}
