// The spectrum analyser checked against values worked out another way: by
// hand where the case is exact, by a direct DFT in long double otherwise.

#include "audio/spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <iostream>
#include <numbers>
#include <random>
#include <vector>

using namespace ondrix::audio;

namespace {

constexpr int N = kSpectrumPoints;
using Samples = std::vector<std::int16_t>;

// 60 ms at the rate, as the capture delivers it.
int blockFrames(int rate) {
    return rate * 60 / 1000;
}

std::int16_t toSample(long double v) {
    return static_cast<std::int16_t>(std::clamp(std::llround(v), -32768LL, 32767LL));
}

// A sine at `bin` (frequency in bins of the transform), `dbfs` below full
// scale (32767), starting at `phase`.
Samples tone(int frames, double bin, double dbfs, double phase = 0.0) {
    const long double amplitude = 32767.0L * std::pow(10.0L, dbfs / 20.0L);
    Samples s(static_cast<std::size_t>(frames));
    for (int n = 0; n < frames; ++n)
        s[static_cast<std::size_t>(n)] = toSample(
            amplitude * std::cos(2.0L * std::numbers::pi_v<long double> * bin * n / N + phase));
    return s;
}

std::vector<float> spectrumOf(const Samples& block, int channels = 1) {
    SpectrumAnalyser analyser;
    analyser.feed(block, channels);
    std::vector<float> db;
    analyser.compute(db);
    return db;
}

// What the analyser must hold after `block` from silence: the latest 1024
// samples, oldest first.
Samples historyAfter(const Samples& block) {
    Samples h(N, 0);
    const std::size_t kept = std::min<std::size_t>(block.size(), N);
    std::copy(block.end() - static_cast<std::ptrdiff_t>(kept), block.end(), h.end() - kept);
    return h;
}

// The transform's input: each sample times the window, to the nearest integer,
// halves to even (long double holds the product exactly).
std::vector<long long> windowed(const Samples& history) {
    std::vector<long long> x(N);
    for (int i = 0; i < N; ++i) {
        const long double v = static_cast<long double>(history[static_cast<std::size_t>(i)]) *
                              static_cast<long double>(blackmanHarris(i));
        long double whole = std::floor(v);
        const long double fraction = v - whole;
        if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0.0L))
            whole += 1.0L;
        x[static_cast<std::size_t>(i)] = static_cast<long long>(whole);
    }
    return x;
}

// The level of every bin by a direct DFT in long double.
std::vector<long double> referenceDb(const Samples& history) {
    const std::vector<long long> x = windowed(history);
    std::vector<long double> cosTable(N), sinTable(N);
    for (int m = 0; m < N; ++m) {
        const long double phi = 2.0L * std::numbers::pi_v<long double> * m / N;
        cosTable[static_cast<std::size_t>(m)] = std::cos(phi);
        sinTable[static_cast<std::size_t>(m)] = std::sin(phi);
    }
    std::vector<long double> db(kSpectrumBins);
    for (int k = 0; k < kSpectrumBins; ++k) {
        long double re = 0, im = 0;
        for (int n = 0; n < N; ++n) {
            const auto m = static_cast<std::size_t>((k * n) % N);
            re += x[static_cast<std::size_t>(n)] * cosTable[m];
            im -= x[static_cast<std::size_t>(n)] * sinTable[m];
        }
        db[static_cast<std::size_t>(k)] = 20.0L * std::log10(1.0L + std::hypot(re, im) * 0.001L);
    }
    return db;
}

int referenceIndex(long double db) {
    return static_cast<int>(std::clamp(std::llrint(db * 6.2L), 0LL, kCascadeColours - 1LL));
}

int peakBin(const std::vector<float>& db) {
    return static_cast<int>(std::max_element(db.begin(), db.end()) - db.begin());
}

} // namespace

TEST(SpectrumWindow, BlackmanHarrisValues) {
    EXPECT_NEAR(blackmanHarris(0), 0.00006, 1e-12);
    EXPECT_NEAR(blackmanHarris(1024), 0.00006, 1e-12);
    EXPECT_NEAR(blackmanHarris(512), 1.0, 1e-12);
    EXPECT_NEAR(blackmanHarris(256), 0.35875 - 0.14128, 1e-12);
    for (int i = 1; i < N; ++i)
        ASSERT_NEAR(blackmanHarris(i), blackmanHarris(N - i), 1e-12) << i;
    for (int i = 0; i < N; ++i)
        ASSERT_GT(blackmanHarris(i), 0.0) << i;
}

TEST(SpectrumAnalyser, SilenceAndFullScaleDc) {
    const std::vector<float> silence = spectrumOf(Samples(1323, 0));
    ASSERT_EQ(silence.size(), static_cast<std::size_t>(kSpectrumBins));
    for (float db : silence)
        ASSERT_EQ(db, 0.0f);

    // Bin 0 of a constant is the sum of its windowed, rounded samples. The
    // periodic window sums to 1024 × 0.35875 = 367.36 exactly, so the sum is
    // 32767 × 367.36 = 12 037 285.12 before each sample's rounding and
    // 12 037 291 after it: 20·log10(1 + 12 037.291) = 81.611297 dB.
    const std::vector<long long> x = windowed(Samples(N, 32767));
    long long sum = 0;
    for (long long v : x)
        sum += v;
    EXPECT_EQ(sum, 12037291);
    const std::vector<float> dc = spectrumOf(Samples(1323, 32767));
    EXPECT_NEAR(dc[0], 81.611297, 1e-4);
    EXPECT_EQ(peakBin(dc), 0);
    // The window's main lobe is four bins wide; beyond it, only the rounding.
    for (int k = 4; k < kSpectrumBins; ++k)
        ASSERT_LT(dc[static_cast<std::size_t>(k)], 0.5f) << k;
}

// A full-scale tone on a bin: the same peak whatever its phase (the
// magnitude, not the real component), at its bin.
TEST(SpectrumAnalyser, ToneOnABinPeaksThereInAnyPhase) {
    for (int bin : {3, 100, 230, 509}) {
        SCOPED_TRACE(bin);
        const std::vector<float> cosine = spectrumOf(tone(N, bin, 0.0));
        const std::vector<float> sine = spectrumOf(tone(N, bin, 0.0, -std::numbers::pi / 2));
        EXPECT_EQ(peakBin(cosine), bin);
        EXPECT_EQ(peakBin(sine), bin);
        EXPECT_NEAR(cosine[static_cast<std::size_t>(bin)], sine[static_cast<std::size_t>(bin)],
                    0.01);
        // 32767 × 1024 × 0.35875 / 2 at the peak: 75.591 dB.
        EXPECT_NEAR(cosine[static_cast<std::size_t>(bin)], 75.591, 0.01);
    }
}

TEST(SpectrumAnalyser, HistorySlidesAcrossBlocks) {
    const int frames8k = blockFrames(8000);
    const Samples signal = tone(2 * frames8k, 40.5, -6.0);

    // Two 60 ms blocks at 8 kHz are one 960-sample block fed at once.
    SpectrumAnalyser twoBlocks;
    twoBlocks.feed(std::span(signal).first(static_cast<std::size_t>(frames8k)), 1);
    twoBlocks.feed(std::span(signal).last(static_cast<std::size_t>(frames8k)), 1);
    std::vector<float> db;
    twoBlocks.compute(db);
    EXPECT_EQ(db, spectrumOf(signal));

    // A block longer than the history keeps its last 1024 samples only.
    const Samples long96k = tone(blockFrames(96000), 77.25, -3.0);
    SpectrumAnalyser analyser;
    analyser.feed(signal, 1);
    analyser.feed(long96k, 1);
    analyser.compute(db);
    EXPECT_EQ(db, spectrumOf(Samples(long96k.end() - N, long96k.end())));

    // Stereo: the left channel (even offsets) alone.
    const Samples left = tone(blockFrames(22050), 200.0, -1.0);
    const Samples right = tone(blockFrames(22050), 31.0, 0.0);
    Samples interleaved;
    for (std::size_t i = 0; i < left.size(); ++i) {
        interleaved.push_back(left[i]);
        interleaved.push_back(right[i]);
    }
    EXPECT_EQ(spectrumOf(interleaved, 2), spectrumOf(left));
    EXPECT_EQ(peakBin(spectrumOf(interleaved, 2)), 200);

    // A new capture starts from silence.
    analyser.clear();
    analyser.compute(db);
    EXPECT_EQ(db, std::vector<float>(kSpectrumBins, 0.0f));
}

// The whole step against a direct DFT of the same rounded windowed samples:
// every bin within 0.005 dB, and the waterfall's colour the same but on the
// edge between two. The single-precision transform is off by about 1e-7 of
// the signal's norm in every bin; at the rounding's noise floor (|X| near 9)
// that is enough to cross the first colour edge now and then: 4 bins of the
// 7182 here (0.06 %), about 1 in 8000 over hundreds of random signals.
TEST(SpectrumAnalyser, MatchesADirectTransform) {
    std::mt19937 noiseSource(20240613);
    std::uniform_int_distribution<int> anySample(-32768, 32767);
    Samples noise(1323);
    for (std::int16_t& s : noise)
        s = static_cast<std::int16_t>(anySample(noiseSource));
    Samples square(1323), clippedSine(1323);
    for (int n = 0; n < 1323; ++n) {
        square[static_cast<std::size_t>(n)] = (n / 25) % 2 ? -32768 : 32767;
        clippedSine[static_cast<std::size_t>(n)] =
            toSample(65534.0 * std::sin(2.0 * std::numbers::pi * 50.3 * n / N));
    }
    Samples twoTone = tone(1323, 60.0, -6.02);
    const Samples second = tone(1323, 200.3, -6.02, 1.0);
    for (std::size_t i = 0; i < twoTone.size(); ++i)
        twoTone[i] = static_cast<std::int16_t>(twoTone[i] + second[i]);

    struct Case {
        const char* name;
        Samples block; // one 60 ms block (1323 samples at 22050 Hz, 480 at 8000)
    };
    const Case cases[] = {
        {"silence", Samples(1323, 0)},
        {"full-scale DC", Samples(1323, 32767)},
        {"negative full-scale DC", Samples(1323, -32768)},
        {"tone on bin 100, full scale", tone(1323, 100.0, 0.0)},
        {"tone between bins, full scale", tone(1323, 100.5, 0.0)},
        {"tone on bin 17, -20 dBFS", tone(1323, 17.0, -20.0, 0.3)},
        {"tone at bin 333.3, -20 dBFS", tone(1323, 333.3, -20.0)},
        {"tone between bins, -60 dBFS", tone(1323, 250.5, -60.0)},
        {"tone on bin 400, -60 dBFS", tone(1323, 400.0, -60.0, 1.2)},
        {"two tones", twoTone},
        {"white noise", noise},
        {"full-scale square", square},
        {"clipped sine", clippedSine},
        {"short block at 8 kHz", tone(blockFrames(8000), 150.7, -3.0)},
    };
    long compared = 0;
    long offByOne = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> db = spectrumOf(c.block);
        const std::vector<long double> want = referenceDb(historyAfter(c.block));
        std::vector<std::uint16_t> colours;
        SpectrumAnalyser::waterfallLine(db, colours);
        ASSERT_EQ(colours.size(), static_cast<std::size_t>(kSpectrumBins));
        for (std::size_t k = 0; k < want.size(); ++k) {
            ASSERT_NEAR(db[k], static_cast<double>(want[k]), 0.005) << "bin " << k;
            const int difference = std::abs(colours[k] - referenceIndex(want[k]));
            ASSERT_LE(difference, 1) << "bin " << k;
            offByOne += difference;
            ++compared;
        }
    }
    std::cout << "[          ] palette index off by one in " << offByOne << " of " << compared
              << " bins\n";
    EXPECT_LE(offByOne * 10000, compared);
}

TEST(SpectrumPalette, EdgesAndClamp) {
    struct Colour {
        int index;
        std::uint32_t rgb;
    };
    const Colour colours[] = {
        {0, 0x000000},   {1, 0x000000},   {2, 0x010001},   {249, 0x7C007C}, {250, 0xFF003E},
        {251, 0xFF013E}, {499, 0xFFF97C}, {500, 0xFFFA7D}, {501, 0x000000}, {520, 0x000000},
        {-1, 0x000000},  {521, 0x000000}, {100000, 0},
    };
    for (const Colour& c : colours)
        EXPECT_EQ(cascadeColour(c.index), c.rgb) << c.index;

    struct Level {
        float db;
        int index;
    };
    const Level levels[] = {
        {0.0f, 0},    {0.08f, 0},      {0.09f, 1},     {10.0f, 62}, {40.0f, 248},
        {81.6f, 506}, {83.8f, 520},    {84.0f, 520},   {-3.0f, 0},  {-1e30f, 0},
        {1e30f, 520}, {INFINITY, 520}, {-INFINITY, 0}, {NAN, 0},
    };
    for (const Level& l : levels)
        EXPECT_EQ(cascadeIndex(l.db), l.index) << l.db;

    EXPECT_EQ(binDb(0.0f), 0.0f);
    EXPECT_NEAR(binDb(9000.0f), 20.0f, 1e-5f);
    EXPECT_NEAR(binDb(99000.0f), 40.0f, 1e-5f);
}

TEST(SpectrumLabels, ByRate) {
    struct Case {
        int rate;
        const char* middle;
        const char* top;
    };
    const Case cases[] = {
        {8000, "2kHz", "4kHz"},
        {22050, "5kHz", "11kHz"},
        {96000, "24kHz", "48kHz"},
    };
    for (const Case& c : cases) {
        const auto labels = spectrumLabels(c.rate);
        EXPECT_EQ(labels[0].bin, 0);
        EXPECT_EQ(labels[0].text, "1Hz");
        EXPECT_EQ(labels[1].bin, 230);
        EXPECT_EQ(labels[1].text, c.middle) << c.rate;
        EXPECT_EQ(labels[2].bin, 460);
        EXPECT_EQ(labels[2].text, c.top) << c.rate;
    }
}
