// The spectrum on the receive side: one 60 ms block at 22050 Hz mono taken
// into the history, then window, transform and dB (the step the recorder
// runs); the transform alone on a history that no longer changes; and the
// waterfall line of a spectrum. The signal is a 1 kHz tone at −12 dBFS with
// noise at about −40 dBFS, a fresh block each time from 3 s of it.
//
//   SpectrumStep       feed + compute
//   SpectrumCompute    compute
//   WaterfallLine      palette indices of 513 levels
//   median over the repetitions

#include "audio/spectrum.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

using namespace ondrix::audio;

namespace {

constexpr int kRate = 22050;
constexpr int kBlockFrames = kRate * 60 / 1000;
constexpr int kBlocks = 50;

std::vector<std::int16_t> makeSignal() {
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 330.0);
    std::vector<std::int16_t> signal(static_cast<std::size_t>(kBlockFrames) * kBlocks);
    for (std::size_t i = 0; i < signal.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double v = 8200.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * t) + noise(rng);
        signal[i] = static_cast<std::int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
    }
    return signal;
}

std::span<const std::int16_t> blockAt(const std::vector<std::int16_t>& signal, int index) {
    return std::span(signal).subspan(static_cast<std::size_t>(index) * kBlockFrames, kBlockFrames);
}

void SpectrumStep(benchmark::State& state) {
    const std::vector<std::int16_t> signal = makeSignal();
    SpectrumAnalyser analyser;
    std::vector<float> db;
    int next = 0;
    for (auto _ : state) {
        analyser.feed(blockAt(signal, next), 1);
        next = (next + 1) % kBlocks;
        analyser.compute(db);
        benchmark::DoNotOptimize(db.data());
        benchmark::ClobberMemory();
    }
}

void SpectrumCompute(benchmark::State& state) {
    const std::vector<std::int16_t> signal = makeSignal();
    SpectrumAnalyser analyser;
    analyser.feed(blockAt(signal, 0), 1);
    std::vector<float> db;
    for (auto _ : state) {
        analyser.compute(db);
        benchmark::DoNotOptimize(db.data());
        benchmark::ClobberMemory();
    }
}

void WaterfallLine(benchmark::State& state) {
    const std::vector<std::int16_t> signal = makeSignal();
    SpectrumAnalyser analyser;
    analyser.feed(blockAt(signal, 0), 1);
    std::vector<float> db;
    analyser.compute(db);
    std::vector<std::uint16_t> colours;
    for (auto _ : state) {
        SpectrumAnalyser::waterfallLine(db, colours);
        benchmark::DoNotOptimize(colours.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(SpectrumStep)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(SpectrumCompute)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(WaterfallLine)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

} // namespace

BENCHMARK_MAIN();
