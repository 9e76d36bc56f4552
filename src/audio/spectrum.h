#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace ondrix::audio {

// The spectrum of what is heard: a 1024-point transform of the latest
// samples, 513 levels in dB from 0 Hz to half the rate, and the waterfall's
// palette.
constexpr int kSpectrumPoints = 1024;
constexpr int kSpectrumBins = kSpectrumPoints / 2 + 1;
// CouleursCascade: 521 entries.
constexpr int kCascadeColours = 521;

// FenetreFFT(i), i = 0..1024: the periodic four-term Blackman-Harris window.
double blackmanHarris(int i);
// A bin's level: 20 log10(1 + |X| / 1000), |X| unscaled.
float binDb(float magnitude);
// The palette entry for a level: db × 6.2 rounded half to even, clamped to
// the palette.
int cascadeIndex(float db);
// CouleursCascade(index) as 0xRRGGBB; an index outside the palette is black.
std::uint32_t cascadeColour(int index);

// The three frequency labels of the spectrum and where they go, in bins.
struct SpectrumLabel {
    int bin;
    QString text;
};
std::array<SpectrumLabel, 3> spectrumLabels(int rate);

// Keeps the latest 1024 samples heard (left channel) and turns them into a
// spectrum on demand. The transform is planned once, at construction; not
// copyable (it owns the transform's plan and buffers).
class SpectrumAnalyser {
public:
    SpectrumAnalyser();
    ~SpectrumAnalyser();
    SpectrumAnalyser(const SpectrumAnalyser&) = delete;
    SpectrumAnalyser& operator=(const SpectrumAnalyser&) = delete;

    // Forgets what was heard: the history is silence again (a new capture).
    void clear();
    // Appends a block's left channel (interleaved when channels is 2) to the
    // history; only the latest 1024 samples are kept.
    void feed(std::span<const std::int16_t> block, int channels);
    // Window, rounding, transform and dB of the history, oldest sample first:
    // kSpectrumBins values into `db` (resized).
    void compute(std::vector<float>& db);
    // A waterfall line for a spectrum: palette indices, one per bin.
    static void waterfallLine(std::span<const float> db, std::vector<std::uint16_t>& indices);

private:
    struct Impl;
    Impl* impl_;
};

} // namespace ondrix::audio
