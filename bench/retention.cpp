// One retention pass over a folder of 10 000 recordings (Enr#####.wav, 1 MB
// each as sparse files, a minute apart, among a few foreign files), as the
// recorder runs it at start-up, at each recording's end and split, and
// periodically. The folder is made once in ONDRIX_BENCH_DIR (default: the
// temporary folder), so its inodes are in the cache: the figure is the
// listing, the matching, the sort and the deletions, not a cold disk.
//
//   RetentionPass/nothing_due   both limits hold: nothing deleted
//   RetentionPass/one_deleted   one recording over the size limit (an older
//                               one made again, untimed, before each pass)
//   RetentionPass/age_and_size  both limits set, one too old
//   counters: median, p99 and max of the single passes; the time column is
//   the mean of the same passes

#include "audio/retention.h"
#include "core/events.h"
#include "timing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

using namespace ondrix;
using namespace ondrix::audio;

namespace {

using ondrix::bench::monotonicNs;
using ondrix::bench::percentile;

constexpr int kRecordings = 10'000;
constexpr qint64 kFileBytes = 1'000'000;
// 2026-12-04 14:05:00 UTC; the newest recording a minute before.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'796'393'100, Qt::UTC);

bool makeFile(const QString& path, qint64 bytes, qint64 mtimeS) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(bytes))
        return false;
    f.close();
    const timespec t{static_cast<time_t>(mtimeS), 0};
    const timespec times[2] = {t, t};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// The folder, made once for every benchmark.
class Folder {
public:
    static Folder& get() {
        static Folder folder;
        return folder;
    }
    bool ok() const { return ok_; }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    bool ok_ = false;

    static QString base() {
        const QByteArray env = qgetenv("ONDRIX_BENCH_DIR");
        return env.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(env);
    }

    Folder() : dir_(base() + QStringLiteral("/ondrix-retention-bench-XXXXXX")) {
        ok_ = dir_.isValid();
        const qint64 now = kNow.toSecsSinceEpoch();
        for (int i = 1; ok_ && i <= kRecordings; ++i)
            ok_ = makeFile(dir_.filePath(QStringLiteral("Enr%1.wav").arg(i, 5, 10, QChar(u'0'))),
                           kFileBytes, now - 60 * (kRecordings + 1 - i));
        for (const char* name : {"message.wav", "Zbalise.wav", "notes.txt", "Enr12.wav"})
            ok_ = ok_ && makeFile(dir_.filePath(QString::fromLatin1(name)), 1000, now);
    }
};

QStringList keepSet() {
    // Eight message files and the recording in progress.
    QStringList keep;
    for (int i = 0; i < 8; ++i)
        keep << Folder::get().file(QStringLiteral("message%1.wav").arg(i));
    keep << Folder::get().file(QStringLiteral("Enr%1.wav").arg(kRecordings, 5, 10, QChar(u'0')));
    return keep;
}

enum class Load { NothingDue, OneDeleted, AgeAndSize };

void RetentionPass(benchmark::State& state, Load load) {
    Folder& folder = Folder::get();
    if (!folder.ok()) {
        state.SkipWithError("cannot make the folder");
        return;
    }
    const QRegularExpression files(QStringLiteral("^Enr(\\d{5})\\.wav$"),
                                   QRegularExpression::CaseInsensitiveOption);
    const QStringList keep = keepSet();
    EventBus bus;
    int said = 0;
    bus.subscribe([&said](const Event&) { ++said; });
    RecordingRetention retention(bus);
    // 10 000 files of 1 MB: a limit of 10 000 MB holds until an extra one
    // is made; ages reach 10 001 minutes (about 7 days).
    RetentionLimits limits{20'000, 0};
    if (load == Load::OneDeleted)
        limits = {10'000, 0};
    if (load == Load::AgeAndSize)
        limits = {10'000, 7};
    const QString extra = folder.file(QStringLiteral("Enr00000.wav"));
    const qint64 extraTime = kNow.toSecsSinceEpoch() - 60 * 20'000;

    std::vector<int64_t> times;
    for (auto _ : state) {
        if (load != Load::NothingDue && !makeFile(extra, kFileBytes, extraTime)) {
            state.SkipWithError("cannot make the extra file");
            return;
        }
        const int64_t start = monotonicNs();
        const RetentionOutcome out = retention.run(folder.path(), files, keep, limits, kNow);
        const int64_t took = monotonicNs() - start;
        const size_t expected = load == Load::NothingDue ? 0 : 1;
        if (out.deleted.size() != expected || out.recordings != kRecordings) {
            state.SkipWithError("the pass did not do what was expected");
            return;
        }
        times.push_back(took);
        state.SetIterationTime(static_cast<double>(took) / 1e9);
    }
    state.counters["median_ms"] = percentile(times, 0.5) / 1e6;
    state.counters["p99_ms"] = percentile(times, 0.99) / 1e6;
    state.counters["max_ms"] = percentile(times, 1.0) / 1e6;
}

BENCHMARK_CAPTURE(RetentionPass, nothing_due, Load::NothingDue)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);
BENCHMARK_CAPTURE(RetentionPass, one_deleted, Load::OneDeleted)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);
BENCHMARK_CAPTURE(RetentionPass, age_and_size, Load::AgeAndSize)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

} // namespace

BENCHMARK_MAIN();
