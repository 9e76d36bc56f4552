// Records from the sound server's default input for a long run (ten minutes
// by default) through the station's real capture and recorder, and compares
// the frames written with the time the recording lasted. With --stall, the
// event loop is held still for 500 ms every minute, as a busy desktop might:
// the FIFO before the recorder must lose nothing.
//
// Usage: capture_run [--seconds N] [--rate R] [--mono] [--stall]
// (needs the test rig's env sourced: scripts/rig.sh start)

#include "station/station.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>

#include <sys/resource.h>

using namespace ondrix;

namespace {

class PrintedDialogs : public Dialogs {
public:
    MsgAnswer message(const QString& text, MsgButtons buttons, const QString&) override {
        std::printf("message: %s\n", qPrintable(text));
        return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
    }
    QString openFile(const QString&, const QString&) override { return {}; }
    void notify(const QString& text) override { std::printf("notice: %s\n", qPrintable(text)); }
};

// Frames in the data chunks of the recordings, read plainly.
qint64 framesIn(const QString& dir, int blockAlign) {
    qint64 frames = 0;
    for (const QString& n : QDir(dir).entryList({QStringLiteral("Enr*.wav")}, QDir::Files)) {
        QFile f(QDir(dir).filePath(n));
        if (f.open(QIODevice::ReadOnly))
            frames += (f.size() - 46) / blockAlign;
    }
    return frames;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int seconds = 600;
    int rate = 96000;
    bool stereo = true;
    bool stall = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--seconds") && i + 1 < args.size())
            seconds = args[++i].toInt();
        else if (args[i] == QLatin1String("--rate") && i + 1 < args.size())
            rate = args[++i].toInt();
        else if (args[i] == QLatin1String("--mono"))
            stereo = false;
        else if (args[i] == QLatin1String("--stall"))
            stall = true;
    }
    QTemporaryDir dir;
    {
        QFile ini(dir.filePath(QStringLiteral("parametres.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            return 1;
        ini.write(QStringLiteral("[Params]\nParam35=REC ON\nParam34=VOX ON\n[Station]\n"
                                 "FrequenceEnreg=%1\nStereoEnreg=%2\n")
                      .arg(rate)
                      .arg(stereo ? 1 : 0)
                      .toUtf8());
    }
    PrintedDialogs dialogs;
    Station station(dir.path(), dialogs);
    int overruns = 0;
    station.presenter().events().subscribe([&](const Event& e) {
        if (e.text.startsWith(QStringLiteral("Capture en retard")))
            ++overruns;
        if (e.kind == EventKind::Error || e.kind == EventKind::Message)
            std::printf("event: %s\n", qPrintable(e.text));
    });
    station.start();
    if (!station.presenter().state<RecorderState>().listening) {
        std::printf("not listening: no input\n");
        return 1;
    }
    const int channels = stereo ? 2 : 1;
    QElapsedTimer clock;
    qint64 recordStartMs = 0;
    int stalls = 0;
    double cpu0 = 0;
    // Let the capture settle, then record.
    QTimer::singleShot(2000, [&] {
        station.presenter().execute(cmd::SetRecording{true});
        clock.start();
        cpu0 = cpuSeconds();
        recordStartMs = 0;
    });
    QTimer stallTimer;
    if (stall) {
        QObject::connect(&stallTimer, &QTimer::timeout, [&] {
            // Not in the last seconds: what the FIFO holds at the stop is
            // not the recording's.
            if (clock.isValid() && clock.elapsed() < (seconds - 5) * 1000LL) {
                QThread::msleep(500);
                ++stalls;
            }
        });
        stallTimer.start(60'000);
    }
    QTimer::singleShot(2000 + seconds * 1000, [&] {
        station.presenter().execute(cmd::SetRecording{false});
        const double elapsed = double(clock.elapsed() - recordStartMs) / 1000.0;
        const double cpu = cpuSeconds() - cpu0;
        const qint64 frames = framesIn(dir.path(), channels * 2);
        const double expected = elapsed * rate;
        const double block = rate * 0.06;
        std::printf("capture_run: %d Hz %s, %.1f s recorded, %d stalls of 500 ms\n", rate,
                    stereo ? "stereo" : "mono", elapsed, stalls);
        std::printf("frames recorded %lld, expected %.0f, difference %+.0f (%.2f blocks)\n",
                    static_cast<long long>(frames), expected, double(frames) - expected,
                    (double(frames) - expected) / block);
        std::printf("overruns said: %d; CPU %.2f s (%.2f %% of one core)\n", overruns, cpu,
                    100.0 * cpu / elapsed);
        app.exit(std::abs(double(frames) - expected) <= block && overruns == 0 ? 0 : 2);
    });
    return app.exec();
}
