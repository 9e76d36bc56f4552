// The DTMF decoder on one captured 60 ms block, resampling to 8 kHz
// included: at 22050 Hz mono (the usual capture), 48000 Hz stereo (the left
// channel taken out first) and 8000 Hz mono (no resampler). The signal is
// the 16 keys at 40 ms on, 40 ms off and -10 dBFS per tone, in white noise
// 15 dB below them, then silence with the noise: about 3 s, fed block after
// block over and over, so that digits are found along the way.
//
//   DtmfFeed/RATE/CHANNELS   one feed(), median over the repetitions

#include "dtmf/dtmfdecoder.h"

#include "dtmfsignals.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <span>

using ondrix::dtmf::DtmfDecoder;
using namespace ondrix::test;

namespace {

Samples capturedSignal(int rate, int channels) {
    SignalBuilder signal(rate);
    signal.silence(100.0).digits(kAllDtmfKeys, {}).silence(1600.0);
    const double noise = SignalBuilder::noisePowerFor(15.0, -10.0, -10.0, rate);
    signal.noise(noise, 11);
    return channels == 1 ? signal.mono() : signal.stereoWithNoiseRight(noise, 12);
}

void DtmfFeed(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    const Samples signal = capturedSignal(rate, channels);
    const std::size_t block = captureBlockFrames(rate) * static_cast<std::size_t>(channels);
    const std::size_t blocks = signal.size() / block;

    DtmfDecoder decoder;
    std::size_t digits = 0;
    decoder.onDigit = [&digits](char) { ++digits; };
    if (!decoder.start(rate, channels)) {
        state.SkipWithError("start refused");
        return;
    }
    std::size_t next = 0;
    for (auto _ : state) {
        decoder.feed(std::span(signal).subspan(next * block, block));
        next = (next + 1) % blocks;
        benchmark::ClobberMemory();
    }
    state.counters["digits"] = static_cast<double>(digits);
}

BENCHMARK(DtmfFeed)
    ->Args({22050, 1})
    ->Args({48000, 2})
    ->Args({8000, 1})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly();

} // namespace

BENCHMARK_MAIN();
