// The recorder panel's two pictures drawn without a window: the spectrum
// (ground, curve and labels) on a 513×60 picture, and one waterfall line
// scrolled into a 513×60 picture. The spectrum is that of a 1 kHz tone with
// noise at 22050 Hz, as the analyser gives it.
//
//   DrawSpectrum       one curve with its labels
//   ScrollWaterfall    one line
//   median over the repetitions

#include "audio/spectrum.h"
#include "gui/spectrumviews.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

using namespace ondrix;

namespace {

constexpr int kRate = 22050;

SpectrumLine makeLine() {
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 330.0);
    std::vector<std::int16_t> block(kRate * 60 / 1000);
    for (std::size_t i = 0; i < block.size(); ++i) {
        const double v =
            8200.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * i / kRate) + noise(rng);
        block[i] = static_cast<std::int16_t>(std::lround(v));
    }
    audio::SpectrumAnalyser analyser;
    analyser.feed(block, 1);
    SpectrumLine line;
    line.sampleRate = kRate;
    analyser.compute(line.db);
    return line;
}

void DrawSpectrum(benchmark::State& state) {
    const SpectrumLine line = makeLine();
    QImage image(audio::kSpectrumBins, 60, QImage::Format_RGB32);
    for (auto _ : state) {
        drawSpectrum(image, line);
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
}

void ScrollWaterfall(benchmark::State& state) {
    const SpectrumLine spectrum = makeLine();
    WaterfallLine line;
    audio::SpectrumAnalyser::waterfallLine(spectrum.db, line.colours);
    QImage image(audio::kSpectrumBins, 60, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (auto _ : state) {
        scrollWaterfall(image, line);
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(DrawSpectrum)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(ScrollWaterfall)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv) {
    // Text needs the font database, which needs an application; no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
