// How long the event loop is held up while the sound server is frozen. The
// station runs in this process with its real adapters: listening on the
// rig's input, decoding DTMF, recording (another station's tone played on the
// null sink the whole time) and a file cycle sending a 0.5 s tone every 11 s
// (the period of 10 s and a tick; VOX). A timer meant to fire every 5 ms
// measures the gaps of the event loop for PHASE seconds before, PHASE seconds
// with the rig's sound server stopped (SIGSTOP), and PHASE seconds after
// SIGCONT; the longest gap and the 99th percentile of each phase are printed,
// with what the station said meanwhile. The freeze begins 3 s before a
// sending is due: that sending meets the frozen server.
//
//   server_freeze [PHASE]     (default 10; needs the test rig's environment)
//
// Exits 2 when a gap passed 50 ms.

#include "capture.h"
#include "station/station.h"
#include "tonefile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace ondrix;
using namespace ondrix::test;

namespace {

class PrintedDialogs : public Dialogs {
public:
    MsgAnswer message(const QString& text, MsgButtons buttons, const QString&) override {
        std::printf("  message: %s\n", qPrintable(text));
        return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
    }
    QString openFile(const QString&, const QString&) override { return {}; }
    void notify(const QString& text) override { std::printf("  notice: %s\n", qPrintable(text)); }
};

struct Phase {
    const char* name;
    std::vector<qint64> gapsUs;
    int sendings = 0;
};

qint64 percentile(std::vector<qint64> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto at = static_cast<size_t>(p * static_cast<double>(v.size() - 1));
    return v[at];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int phaseS = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;
    if (!rigRunning())
        return 1;
    const pid_t server = rigServerPid();
    if (server <= 0) {
        std::fprintf(stderr, "the rig's pulseaudio.pid is not found (ONDRIX_RIG_DIR)\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString beacon = dir.filePath(QStringLiteral("balise.wav"));
    const QString other = dir.filePath(QStringLiteral("correspondant.wav"));
    QString why;
    if (!writeToneFile(beacon, ToneFormat::Wav, {0.5, 48000, 1, 1000.0, 0.5}, &why) ||
        !writeToneFile(other, ToneFormat::Wav, {4.0 * phaseS + 20, 22050, 1, 700.0, 0.25}, &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    {
        QFile ini(dir.filePath(QStringLiteral("parametres.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            return 1;
        // A file cycle every 10 s (and a tick), VOX, recording with the
        // squelch at -40 dB, DTMF decoding on.
        ini.write(QStringLiteral("[Params]\nParam0=%1\nParam25=1\nParam28=10\nParam15=1000\n"
                                 "Param34=VOX ON\nParam35=REC ON\nParam36=-40\nParam45=1\n")
                      .arg(beacon)
                      .toUtf8());
    }
    PrintedDialogs dialogs;
    Station station(dir.path(), dialogs);
    std::vector<Phase> phases{{"before", {}, 0}, {"frozen", {}, 0}, {"after", {}, 0}};
    size_t current = 0;
    bool measuring = false;
    QElapsedTimer sinceStart;
    station.presenter().events().subscribe([&](const Event& e) {
        if (e.kind == EventKind::SendingStarted && measuring)
            ++phases[current].sendings;
        if (hasLine(e))
            std::printf("  %6.2f s [%s] %s\n", static_cast<double>(sinceStart.elapsed()) / 1000.0,
                        measuring ? phases[current].name : "start", qPrintable(e.text));
    });
    station.presenter().execute(cmd::SetMeterShown{false}); // as without a window
    station.start();
    sinceStart.start();
    station.presenter().execute(cmd::ToggleCycle{});
    if (!station.presenter().state<CycleState>().running ||
        !station.presenter().state<RecorderState>().listening) {
        std::fprintf(stderr, "the cycle or the listening did not start\n");
        return 1;
    }

    QProcess player;
    player.start(QStringLiteral("paplay"), {other});

    QElapsedTimer sinceFire;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 gap = sinceFire.nsecsElapsed() / 1000;
        sinceFire.start();
        if (measuring)
            phases[current].gapsUs.push_back(gap);
    });

    std::unique_ptr<FrozenServer> frozen;
    const auto next = [&] {
        if (!measuring) {
            measuring = true; // the start-up settled
        } else if (current + 1 < phases.size()) {
            ++current;
        }
        if (current == 1 && !frozen)
            frozen = std::make_unique<FrozenServer>(server);
        if (current == 2)
            frozen.reset();
    };
    // The freeze begins 3 s before a sending is due, so that one sending
    // meets the frozen server and the next is due after it: the first
    // sending at once, then one every period and a tick.
    constexpr int kSpacingMs = 11'000;
    const int phaseMs = phaseS * 1000;
    int freezeAtMs = kSpacingMs - 3000;
    while (freezeAtMs - phaseMs < 2000)
        freezeAtMs += kSpacingMs;
    QTimer::singleShot(freezeAtMs - phaseMs, [&] {
        sinceFire.start();
        probe.start(5);
        next();
    });
    QTimer::singleShot(freezeAtMs, next);
    QTimer::singleShot(freezeAtMs + phaseMs, next);
    QTimer::singleShot(freezeAtMs + 2 * phaseMs, [&] {
        probe.stop();
        measuring = false;
        std::printf("server_freeze: the rig's sound server stopped for %d s\n", phaseS);
        std::printf("%-7s %8s %10s %10s %9s\n", "phase", "ticks", "max ms", "p99 ms", "sendings");
        int status = 0;
        for (const Phase& p : phases) {
            const qint64 longest =
                p.gapsUs.empty() ? 0 : *std::max_element(p.gapsUs.begin(), p.gapsUs.end());
            std::printf("%-7s %8zu %10.1f %10.1f %9d\n", p.name, p.gapsUs.size(),
                        static_cast<double>(longest) / 1000.0,
                        static_cast<double>(percentile(p.gapsUs, 0.99)) / 1000.0, p.sendings);
            if (longest > 50'000)
                status = 2;
        }
        player.kill();
        player.waitForFinished(5000);
        app.exit(status);
    });
    return app.exec();
}
