// One append of a 60 ms block to a recording, as the recorder makes it every
// 60 ms: the samples, then the two sizes, no flush. The file lives in /tmp
// and is made again every 6 MB so it stays small (the flush of the closed
// file is not timed); 5000 calls, so a run writes at most about 120 MB.
//
//   WavAppend/22050/1   2646 bytes
//   WavAppend/96000/2   23040 bytes
//   counters: median, p99 and max of the single calls; the time column is
//   the mean of the same calls

#include "audio/wavwriter.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <vector>

using namespace ondrix::audio;

namespace {

int64_t monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

double percentile(std::vector<int64_t> v, double p) {
    if (v.empty())
        return 0;
    const auto k = static_cast<size_t>(p * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return static_cast<double>(v[k]);
}

void WavAppend(benchmark::State& state) {
    const WavFormat format{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    QTemporaryDir dir(QStringLiteral("/tmp/ondrix-wav-bench-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("bench.wav"));
    std::vector<char> block(static_cast<size_t>(format.rate * 60 / 1000 * format.blockAlign()));
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 37);
    // About 6 MB per file.
    const int blocksPerFile = static_cast<int>(6'000'000 / block.size());

    WavWriter writer;
    if (!dir.isValid() || writer.CreerWav(path, format) != WavResult::Ok) {
        state.SkipWithError("cannot create the file in /tmp");
        return;
    }
    std::vector<int64_t> times;
    int inFile = 0;
    for (auto _ : state) {
        if (inFile == blocksPerFile) {
            if (writer.CreerWav(path, format) != WavResult::Ok) {
                state.SkipWithError("cannot create the file again");
                return;
            }
            inFile = 0;
        }
        const int64_t start = monotonicNs();
        const WavResult r = writer.AjouterWav(block.data(), static_cast<qint64>(block.size()));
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
    state.counters["median_us"] = percentile(times, 0.5) / 1000;
    state.counters["p99_us"] = percentile(times, 0.99) / 1000;
    state.counters["max_us"] = percentile(times, 1.0) / 1000;
}
BENCHMARK(WavAppend)
    ->Args({22050, 1})
    ->Args({96000, 2})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(5000);

} // namespace

BENCHMARK_MAIN();
