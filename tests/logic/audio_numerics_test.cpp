// The capture chain's arithmetic checked against values worked out another
// way: by hand where the case is exact, in long double otherwise.

#include "audio/numerics.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <vector>

using namespace ondrix::audio;

namespace {

// Nearest, halves to even, in long double: the reference for cases well away
// from a half.
std::int16_t referenceSample(long double v) {
    if (v >= 32767.0L)
        return 32767;
    if (v <= -32768.0L)
        return -32768;
    return static_cast<std::int16_t>(std::llround(v));
}

} // namespace

TEST(RoundHalfEven, Table) {
    struct Case {
        double in;
        std::int64_t out;
    };
    const Case cases[] = {
        {0.0, 0},
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {3.5, 4},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {-3.5, -4},
        {3.4999, 3},
        {-3.4999, -3},
        {3.5001, 4},
        {0.49999999999999994, 0},
        {-0.2, 0},
        {32766.5, 32766},
        {32767.5, 32768},
        {-32768.5, -32768},
        {4503599627370497.0, 4503599627370497},
        {1e30, INT64_MAX},
        {-1e30, INT64_MIN},
        {NAN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
}

TEST(RoundHalfEven, SameInEveryRoundingMode) {
    const int saved = std::fegetround();
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        const std::int64_t got[] = {roundHalfEven(2.5), roundHalfEven(-2.5), roundHalfEven(2.7),
                                    roundHalfEven(-2.7), roundHalfEven(0.5)};
        std::fesetround(saved);
        const std::int64_t want[] = {2, -2, 3, -3, 0};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(got[i], want[i]) << "mode " << mode << " case " << i;
    }
}

TEST(AppliquerGain, Table) {
    struct Case {
        double gainDb;
        std::int16_t in;
        std::int16_t out;
    };
    const Case cases[] = {
        // 0 dB and 20 dB are exact factors (1 and 10).
        {0.0, 12345, 12345},
        {0.0, -32768, -32768},
        {20.0, 1234, 12340},
        {20.0, -3276, -32760},
        // Clamped at both ends; +6.0206 dB is a factor of 2.00000002.
        {6.0206, 20000, 32767},
        {6.0206, -20000, -32768},
        {6.0206, 16383, 32766},
        {6.0206, 16384, 32767},
        {6.0206, -16384, -32768},
        {6.0206, -16385, -32768},
        {40.0, 32767, 32767},
        // −20 dB is a factor of exactly 0.1 in double: these land on halves.
        {-20.0, 5, 0},
        {-20.0, 15, 2},
        {-20.0, 25, 2},
        {-20.0, 35, 4},
        {-20.0, 45, 4},
        {-20.0, -5, 0},
        {-20.0, -15, -2},
        {-20.0, -25, -2},
        {-20.0, -35, -4},
        // −40 dB: 0.01, 50 → 0.5 and 250 → 2.5 exactly.
        {-40.0, 50, 0},
        {-40.0, 150, 2},
        {-40.0, 250, 2},
        {-40.0, -250, -2},
    };
    for (const Case& c : cases) {
        std::int16_t v[] = {c.in};
        AppliquerGain(v, c.gainDb);
        EXPECT_EQ(v[0], c.out) << c.in << " at " << c.gainDb << " dB";
    }
}

TEST(AppliquerGain, AwayFromHalvesMatchesLongDouble) {
    std::vector<std::int16_t> block;
    for (int v = -32768; v <= 32767; v += 997)
        block.push_back(static_cast<std::int16_t>(v));
    for (double gainDb : {-3.0, -12.5, 1.5, 4.0, 9.3}) {
        std::vector<std::int16_t> got = block;
        AppliquerGain(got, gainDb);
        const long double factor = std::pow(10.0L, static_cast<long double>(gainDb) / 20.0L);
        for (std::size_t i = 0; i < block.size(); ++i) {
            const long double exact = block[i] * factor;
            // Too near a half for two precisions to agree on: not this test's
            // business.
            if (std::fabs(exact - std::floor(exact) - 0.5L) < 1e-6L)
                continue;
            EXPECT_EQ(got[i], referenceSample(exact)) << block[i] << " at " << gainDb << " dB";
        }
    }
}

TEST(NiveauCrete, Table) {
    // 20·log10(peak) − 90.3089, worked out in long double.
    const auto dbOf = [](int peak) {
        return static_cast<double>(20.0L * std::log10(static_cast<long double>(peak)) - 90.3089L);
    };
    struct Case {
        std::vector<std::int16_t> block;
        int channels;
        double db;
        bool clipped;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, 1, -90.3089, false},
        {{0, 0, 0, 0}, 2, -90.3089, false},
        {{}, 1, -90.3089, false},
        {{1, -1}, 1, -90.3089, false},
        {{0, -32768, 0}, 1, dbOf(32768), true},
        {{32767, 0}, 1, dbOf(32767), true},
        {{-32767, 32766}, 1, dbOf(32767), false},
        {{100, -200, 50}, 1, dbOf(200), false},
        // Stereo: the louder channel, whichever side it is on.
        {{100, -3000, -100, 2000}, 2, dbOf(3000), false},
        {{-12000, 10, 11000, -10}, 2, dbOf(12000), false},
        {{10, 0, 20, 0}, 2, dbOf(20), false},
        {{0, 32767}, 2, dbOf(32767), true},
        {{-32768, 0}, 2, dbOf(32768), true},
        // An odd value at the end still counts (as left).
        {{0, 5, 7000}, 2, dbOf(7000), false},
    };
    for (const Case& c : cases) {
        const PeakLevel level = NiveauCrete(c.block, c.channels);
        EXPECT_NEAR(level.db, c.db, 1e-9) << "case " << (&c - cases);
        EXPECT_EQ(level.clipped, c.clipped) << "case " << (&c - cases);
    }
}

TEST(NiveauCrete, FullScaleFigures) {
    const std::int16_t low[] = {-32768};
    const std::int16_t high[] = {32767};
    EXPECT_NEAR(NiveauCrete(low, 1).db, 0.0001, 0.00005);
    EXPECT_NEAR(NiveauCrete(high, 1).db, -0.0002, 0.00005);
    EXPECT_DOUBLE_EQ(NiveauCrete({}, 1).db, kSilenceDb);
}

TEST(HighPassFilter, CoefficientsMatchIndependentDesign) {
    for (int rate : {8000, 22050, 44100, 96000}) {
        // The cookbook's high-pass, bandwidth form, in long double with the
        // library's own π, ln 2 and sinh.
        const long double pi = 3.141592653589793238462643383279502884L;
        const long double w0 = 2.0L * pi * 5.0L / rate;
        const long double alpha =
            std::sin(w0) * std::sinh(std::log(2.0L) / 2.0L * 3.0L * w0 / std::sin(w0));
        const long double a0 = 1.0L + alpha;
        const long double b0 = (1.0L + std::cos(w0)) / 2.0L / a0;
        const long double b1 = -(1.0L + std::cos(w0)) / a0;
        const long double a1 = -2.0L * std::cos(w0) / a0;
        const long double a2 = (1.0L - alpha) / a0;

        HighPassFilter f;
        f.ConcevoirFiltre(5.0, 3.0, -50.0, rate);
        const auto& c = f.coefficients();
        // The station's constants carry 15 digits.
        const double tol = 1e-12;
        EXPECT_NEAR(c.b0, static_cast<double>(b0), tol) << rate;
        EXPECT_NEAR(c.b1, static_cast<double>(b1), tol) << rate;
        EXPECT_NEAR(c.b2, static_cast<double>(b0), tol) << rate;
        EXPECT_NEAR(c.a1, static_cast<double>(a1), tol) << rate;
        EXPECT_NEAR(c.a2, static_cast<double>(a2), tol) << rate;
    }
}

TEST(HighPassFilter, HandComputedCoefficientsAt8000) {
    // w0 = 2π·5/8000, alpha = sin(w0)·sinh(ln2/2·3·w0/sin(w0)), worked out
    // separately to 12 digits.
    HighPassFilter f;
    f.ConcevoirFiltre(5.0, 3.0, -50.0, 8000);
    const auto& c = f.coefficients();
    EXPECT_NEAR(c.b0, 0.995160255561, 1e-11);
    EXPECT_NEAR(c.b1, -1.990320511122, 1e-11);
    EXPECT_NEAR(c.b2, 0.995160255561, 1e-11);
    EXPECT_NEAR(c.a1, -1.990312837791, 1e-11);
    EXPECT_NEAR(c.a2, 0.990328184452, 1e-11);
}

namespace {

// Direct form I in long double, rounding as the station does: the reference
// the filter's samples are held to, within one step of the last bit.
struct ReferenceFilter {
    long double b0, b1, b2, a1, a2;
    long double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    explicit ReferenceFilter(const HighPassFilter::Coefficients& c)
        : b0(c.b0), b1(c.b1), b2(c.b2), a1(c.a1), a2(c.a2) {}
    int step(std::int16_t sample) {
        const long double x = sample / 32767.0L;
        const long double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        if (y > 1)
            return 32767;
        if (y < -1)
            return -32768;
        return static_cast<int>(std::llround(y * 32767.0L));
    }
};

std::vector<std::int16_t> constant(std::size_t n, std::int16_t v) {
    return std::vector<std::int16_t>(n, v);
}

int maxAbs(const std::vector<std::int16_t>& block) {
    int m = 0;
    for (std::int16_t v : block)
        m = std::max(m, std::abs(static_cast<int>(v)));
    return m;
}

} // namespace

TEST(HighPassFilter, StepResponseDecaysAndFollowsReference) {
    for (int rate : {8000, 22050}) {
        HighPassFilter f;
        f.ConcevoirFiltre(5.0, 3.0, -50.0, rate);
        ReferenceFilter ref(f.coefficients());
        const int n = blockValues(rate, 1);
        int previousPeak = 32768;
        int lastPeak = 0;
        // 3 s of DC at half scale.
        for (int b = 0; b < 50; ++b) {
            std::vector<std::int16_t> block = constant(n, 16384);
            f.AppliquerFiltre(block, 1);
            for (int i = 0; i < n; ++i)
                ASSERT_NEAR(block[i], ref.step(16384), 1) << rate << " block " << b << " at " << i;
            if (b == 0) {
                EXPECT_NEAR(block[0], 16384 * f.coefficients().b0, 1);
            }
            lastPeak = maxAbs(block);
            if (b < 10) {
                EXPECT_LT(lastPeak, previousPeak) << rate << " block " << b;
            }
            previousPeak = lastPeak;
        }
        EXPECT_LE(lastPeak, 1) << rate;
    }
}

TEST(HighPassFilter, StateCarriesOverBlocksUntilRedesigned) {
    HighPassFilter whole;
    HighPassFilter split;
    whole.ConcevoirFiltre(5.0, 3.0, -50.0, 22050);
    split.ConcevoirFiltre(5.0, 3.0, -50.0, 22050);

    std::vector<std::int16_t> input(2646);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<std::int16_t>((i * 7919) % 20000 - 10000);
    std::vector<std::int16_t> a = input;
    whole.AppliquerFiltre(a, 1);
    std::vector<std::int16_t> first(input.begin(), input.begin() + 1323);
    std::vector<std::int16_t> second(input.begin() + 1323, input.end());
    split.AppliquerFiltre(first, 1);
    split.AppliquerFiltre(second, 1);
    first.insert(first.end(), second.begin(), second.end());
    EXPECT_EQ(a, first);

    // A fresh design forgets the past: the same input gives the same output
    // as the first time.
    std::vector<std::int16_t> again = input;
    whole.ConcevoirFiltre(5.0, 3.0, -50.0, 22050);
    whole.AppliquerFiltre(again, 1);
    EXPECT_EQ(again, a);

    // Without one, it does not (the filter remembers the last block).
    std::vector<std::int16_t> carried = input;
    split.AppliquerFiltre(carried, 1);
    EXPECT_NE(carried, a);
}

TEST(HighPassFilter, StereoChannelsAreIndependent) {
    HighPassFilter stereo;
    HighPassFilter monoLeft;
    HighPassFilter monoRight;
    for (HighPassFilter* f : {&stereo, &monoLeft, &monoRight})
        f->ConcevoirFiltre(5.0, 3.0, -50.0, 8000);

    for (int b = 0; b < 3; ++b) {
        const int frames = 480;
        std::vector<std::int16_t> left(frames), right(frames), both(2 * frames + 1);
        for (int i = 0; i < frames; ++i) {
            left[i] = 12000;                                                    // DC
            right[i] = static_cast<std::int16_t>((i % 40 < 20) ? 9000 : -9000); // square
            both[2 * i] = left[i];
            both[2 * i + 1] = right[i];
        }
        // A lone value past the last pair is left as it was.
        both.back() = 4321;
        stereo.AppliquerFiltre(both, 2);
        monoLeft.AppliquerFiltre(left, 1);
        monoRight.AppliquerFiltre(right, 1);
        for (int i = 0; i < frames; ++i) {
            ASSERT_EQ(both[2 * i], left[i]) << "block " << b << " frame " << i;
            ASSERT_EQ(both[2 * i + 1], right[i]) << "block " << b << " frame " << i;
        }
        EXPECT_EQ(both.back(), 4321);
    }

    // Silence on one side stays silence whatever the other side does.
    HighPassFilter f;
    f.ConcevoirFiltre(5.0, 3.0, -50.0, 8000);
    std::vector<std::int16_t> block(960);
    for (std::size_t i = 0; i < block.size(); i += 2)
        block[i] = -20000;
    f.AppliquerFiltre(block, 2);
    for (std::size_t i = 1; i < block.size(); i += 2)
        ASSERT_EQ(block[i], 0) << i;
    EXPECT_LT(block[0], -19000);
}

TEST(HighPassFilter, FullScaleJumpsClampAtBothEnds) {
    HighPassFilter f;
    f.ConcevoirFiltre(5.0, 3.0, -50.0, 8000);
    // Settle on the bottom of the scale, then jump to the top: the output
    // overshoots +1 and is held at 32767; and back down to −32768.
    for (int b = 0; b < 50; ++b) {
        std::vector<std::int16_t> settle = constant(480, -32768);
        f.AppliquerFiltre(settle, 1);
    }
    std::vector<std::int16_t> up = constant(4, 32767);
    f.AppliquerFiltre(up, 1);
    EXPECT_EQ(up[0], 32767);
    for (int b = 0; b < 50; ++b) {
        std::vector<std::int16_t> settle = constant(480, 32767);
        f.AppliquerFiltre(settle, 1);
    }
    std::vector<std::int16_t> down = constant(4, -32768);
    f.AppliquerFiltre(down, 1);
    EXPECT_EQ(down[0], -32768);
}
