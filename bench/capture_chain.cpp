// The capture chain on one 60 ms block, as the recorder runs it before the
// append: high-pass filter (5 Hz), pre-gain, peak level. The signal is a
// 1 kHz tone at −12 dBFS with noise at about −40 dBFS, a fresh block each
// time from 3 s of it, the filter's state carried from block to block.
//
//   CaptureChain/22050/1    1323 values
//   CaptureChain/96000/2    11520 values
//   median over the repetitions

#include "audio/numerics.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

using namespace ondrix::audio;

namespace {

void CaptureChain(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    const int values = blockValues(rate, channels);
    constexpr int kBlocks = 50;

    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 330.0);
    std::vector<std::int16_t> signal(static_cast<size_t>(values) * kBlocks);
    for (size_t i = 0; i < signal.size(); ++i) {
        const double t = static_cast<double>(i / static_cast<size_t>(channels)) / rate;
        const double v = 8200.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * t) + noise(rng);
        signal[i] = static_cast<std::int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
    }

    HighPassFilter filter;
    filter.ConcevoirFiltre(5.0, 3.0, -50.0, rate);
    std::vector<std::int16_t> block(static_cast<size_t>(values));
    int next = 0;
    for (auto _ : state) {
        std::copy_n(signal.begin() + static_cast<std::ptrdiff_t>(next) * values, values,
                    block.begin());
        next = (next + 1) % kBlocks;
        filter.AppliquerFiltre(block, channels);
        AppliquerGain(block, 4.5);
        const PeakLevel level = NiveauCrete(block, channels);
        benchmark::DoNotOptimize(level);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * values);
}
BENCHMARK(CaptureChain)
    ->Args({22050, 1})
    ->Args({96000, 2})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly();

} // namespace

BENCHMARK_MAIN();
