// One append of a 60 ms block to a recording, as the recorder makes it every
// 60 ms: the samples, then the two sizes, then syncIfDue.
//
//   WavAppend/<folder>/22050/1       2646 bytes, the sync not due (5000 calls;
//                                    the file made again every 6 MB, untimed)
//   WavAppend/<folder>/96000/2       23040 bytes
//   WavAppendSync/<folder>/22050/1   an append whose sync is due: the 9 s
//                                    written since the previous sync (150
//                                    blocks, appended untimed just before)
//                                    go to the disk in the timed call
//   WavAppendSync/<folder>/96000/2
//
// Folders: ONDRIX_BENCH_DIRS (separated by ':'), by default the temporary
// folder and /dev/shm (a tmpfs, where a sync has nothing to wait for).
// Counters: median, p99 and max of the single calls; the time column is the
// mean of the same calls. A run writes about 300 MB per folder.

#include "audio/wavwriter.h"
#include "timing.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

using namespace ondrix::audio;

namespace {

using ondrix::bench::monotonicNs;
using ondrix::bench::percentile;

void report(benchmark::State& state, const std::vector<int64_t>& times) {
    state.counters["median_us"] = percentile(times, 0.5) / 1000;
    state.counters["p99_us"] = percentile(times, 0.99) / 1000;
    state.counters["max_us"] = percentile(times, 1.0) / 1000;
}

std::vector<char> blockFor(WavFormat format) {
    std::vector<char> block(static_cast<size_t>(format.rate * 60 / 1000 * format.blockAlign()));
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 37);
    return block;
}

// Counts the syncs that really ran, so a timed call is known to hold one.
class CountingWriter : public WavWriter {
public:
    int syncs = 0;

protected:
    bool syncData(int fd) override {
        ++syncs;
        return WavWriter::syncData(fd);
    }
};

void WavAppend(benchmark::State& state, const QString& folder, WavFormat format) {
    QTemporaryDir dir(folder + QStringLiteral("/ondrix-wav-bench-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("bench.wav"));
    const std::vector<char> block = blockFor(format);
    // About 6 MB per file.
    const int blocksPerFile = static_cast<int>(6'000'000 / block.size());

    WavWriter writer;
    if (!dir.isValid() || writer.CreerWav(path, format) != WavResult::Ok) {
        state.SkipWithError("cannot create the file");
        return;
    }
    std::vector<int64_t> times;
    int inFile = 0;
    qint64 nowMs = 0;
    for (auto _ : state) {
        if (inFile == blocksPerFile) {
            if (writer.CreerWav(path, format) != WavResult::Ok) {
                state.SkipWithError("cannot create the file again");
                return;
            }
            inFile = 0;
            nowMs = 0;
        }
        // The clock stands still: the sync is never due here.
        const int64_t start = monotonicNs();
        WavResult r = writer.AjouterWav(block.data(), static_cast<qint64>(block.size()));
        if (r == WavResult::Ok)
            r = writer.syncIfDue(nowMs);
        const int64_t took = monotonicNs() - start;
        if (r != WavResult::Ok) {
            state.SkipWithError("append failed");
            return;
        }
        ++inFile;
        times.push_back(took);
        state.SetIterationTime(static_cast<double>(took) / 1e9);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(block.size()));
    report(state, times);
}

void WavAppendSync(benchmark::State& state, const QString& folder, WavFormat format) {
    QTemporaryDir dir(folder + QStringLiteral("/ondrix-wav-bench-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("bench.wav"));
    const std::vector<char> block = blockFor(format);
    const int blocksPerSync = static_cast<int>(kWavSyncEveryMs / 60);
    // A new file every 60 MB or so, its first sync (the folder's entry too)
    // left out of the figures.
    const int syncsPerFile =
        std::max(1, static_cast<int>(60'000'000 / block.size()) / (blocksPerSync + 1));

    CountingWriter writer;
    if (!dir.isValid()) {
        state.SkipWithError("no folder");
        return;
    }
    std::vector<int64_t> times;
    int inFile = syncsPerFile;
    qint64 nowMs = 0;
    for (auto _ : state) {
        if (inFile == syncsPerFile) {
            if (writer.CreerWav(path, format) != WavResult::Ok ||
                writer.syncIfDue(nowMs) != WavResult::Ok ||
                writer.syncIfDue(nowMs + kWavSyncEveryMs) != WavResult::Ok) {
                state.SkipWithError("cannot create the file");
                return;
            }
            inFile = 0;
        }
        // 9 s of blocks since the last sync, untimed; the first starts the
        // wait.
        for (int i = 0; i < blocksPerSync; ++i) {
            if (writer.AjouterWav(block.data(), static_cast<qint64>(block.size())) !=
                    WavResult::Ok ||
                writer.syncIfDue(nowMs) != WavResult::Ok) {
                state.SkipWithError("append failed");
                return;
            }
            nowMs += 60;
        }
        const int before = writer.syncs;
        const int64_t start = monotonicNs();
        WavResult r = writer.AjouterWav(block.data(), static_cast<qint64>(block.size()));
        if (r == WavResult::Ok)
            r = writer.syncIfDue(nowMs);
        const int64_t took = monotonicNs() - start;
        nowMs += 60;
        if (r != WavResult::Ok || writer.syncs != before + 1) {
            state.SkipWithError("the sync did not run when due");
            return;
        }
        ++inFile;
        times.push_back(took);
        state.SetIterationTime(static_cast<double>(took) / 1e9);
    }
    (void)writer.close();
    report(state, times);
}

QStringList folders() {
    const QByteArray env = qgetenv("ONDRIX_BENCH_DIRS");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QStringList out{QDir::tempPath()};
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        out << QStringLiteral("/dev/shm");
    return out;
}

} // namespace

int main(int argc, char** argv) {
    for (const QString& folder : folders()) {
        for (const WavFormat format : {WavFormat{22050, 1}, WavFormat{96000, 2}}) {
            const std::string suffix = "/" + folder.toStdString() + "/" +
                                       std::to_string(format.rate) + "/" +
                                       std::to_string(format.channels);
            benchmark::RegisterBenchmark(("WavAppend" + suffix).c_str(), WavAppend, folder, format)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond)
                ->Iterations(5000);
            benchmark::RegisterBenchmark(("WavAppendSync" + suffix).c_str(), WavAppendSync, folder,
                                         format)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond)
                ->Iterations(format.rate == 22050 ? 100 : 40);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
