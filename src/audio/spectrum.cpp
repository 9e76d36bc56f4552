#include "audio/spectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace ondrix::audio {

namespace {

constexpr double kPi = 3.14159265358979323846;
// 20·log10(y) = 20/ln(10) · ln(y): the natural logarithm is the fast one.
constexpr double kDbPerNeper = 8.6858896380650365530;
constexpr int kHistory = kSpectrumPoints;

// Added then taken away, it leaves a double below 2^51 in magnitude rounded
// to the nearest integer, halves to even. This holds in the default rounding
// mode only, as does the transform's own arithmetic; a spectrum on screen
// needs no more, and unlike roundHalfEven() the window's loop vectorises
// (a third of the step's time otherwise).
constexpr double kRoundingShift = 6755399441055744.0; // 2^52 + 2^51

double levelDb(double magnitude) {
    return kDbPerNeper * std::log(1.0 + magnitude * 0.001);
}

// Written as selections, not branches, so a waterfall line's loop vectorises.
inline int paletteIndex(float db) {
    double c = static_cast<double>(db) * 6.2;
    c = c > 0.0 ? c : 0.0; // negative or NaN
    c = c < kCascadeColours - 1 ? c : kCascadeColours - 1;
    return static_cast<int>((c + kRoundingShift) - kRoundingShift);
}

} // namespace

double blackmanHarris(int i) {
    const double phi = 2.0 * kPi * i / kSpectrumPoints;
    return 0.35875 - 0.48829 * std::cos(phi) + 0.14128 * std::cos(2.0 * phi) -
           0.01168 * std::cos(3.0 * phi);
}

float binDb(float magnitude) {
    return static_cast<float>(levelDb(magnitude));
}

int cascadeIndex(float db) {
    return paletteIndex(db);
}

std::uint32_t cascadeColour(int index) {
    if (index < 0 || index > 500)
        return 0;
    std::uint32_t r = 0, g = 0, b = 0;
    if (index < 250) {
        r = b = static_cast<std::uint32_t>(index / 2);
    } else {
        r = 255;
        g = static_cast<std::uint32_t>(index - 250);
        b = static_cast<std::uint32_t>(index / 4);
    }
    return r << 16 | g << 8 | b;
}

std::array<SpectrumLabel, 3> spectrumLabels(int rate) {
    return {{
        {0, QStringLiteral("1Hz")},
        {230, QString::number(rate / 4000) + QStringLiteral("kHz")},
        {460, QString::number(rate / 2000) + QStringLiteral("kHz")},
    }};
}

struct SpectrumAnalyser::Impl {
    double window[kSpectrumPoints];
    std::int16_t history[kHistory] = {};
    double* input = nullptr;
    fftw_complex* output = nullptr;
    fftw_plan plan = nullptr;
};

SpectrumAnalyser::SpectrumAnalyser() : impl_(new Impl) {
    for (int i = 0; i < kSpectrumPoints; ++i)
        impl_->window[i] = blackmanHarris(i);
    impl_->input = static_cast<double*>(fftw_malloc(sizeof(double) * kSpectrumPoints));
    impl_->output = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * kSpectrumBins));
    if (impl_->input && impl_->output) {
        // Estimated, not measured: a measured plan saves a fraction of a
        // microsecond per transform but costs a tenth of a second of the
        // event loop to make, and may differ (in its last bits too) from
        // run to run. Planning is not thread-safe: it happens here only.
        impl_->plan = fftw_plan_dft_r2c_1d(kSpectrumPoints, impl_->input, impl_->output,
                                           FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    }
    if (!impl_->plan) {
        fftw_free(impl_->input);
        fftw_free(impl_->output);
        delete impl_;
        throw std::bad_alloc();
    }
}

SpectrumAnalyser::~SpectrumAnalyser() {
    fftw_destroy_plan(impl_->plan);
    fftw_free(impl_->input);
    fftw_free(impl_->output);
    delete impl_;
}

void SpectrumAnalyser::clear() {
    std::fill(std::begin(impl_->history), std::end(impl_->history), std::int16_t{0});
}

void SpectrumAnalyser::feed(std::span<const std::int16_t> block, int channels) {
    const std::size_t step = channels > 1 ? static_cast<std::size_t>(channels) : 1;
    const std::size_t frames = block.size() / step;
    const std::size_t kept = std::min<std::size_t>(frames, kHistory);
    std::int16_t* h = impl_->history;
    if (kept < kHistory)
        std::memmove(h, h + kept, (kHistory - kept) * sizeof(std::int16_t));
    std::int16_t* out = h + (kHistory - kept);
    const std::int16_t* in = block.data() + (frames - kept) * step;
    for (std::size_t i = 0; i < kept; ++i)
        out[i] = in[i * step];
}

void SpectrumAnalyser::compute(std::vector<float>& db) {
    const double* w = impl_->window;
    const std::int16_t* h = impl_->history;
    double* in = impl_->input;
    // The window is at most 1: the rounded values stay 16-bit integers.
    for (int i = 0; i < kSpectrumPoints; ++i)
        in[i] = (h[i] * w[i] + kRoundingShift) - kRoundingShift;
    fftw_execute(impl_->plan);
    db.resize(kSpectrumBins);
    const fftw_complex* out = impl_->output;
    for (int k = 0; k < kSpectrumBins; ++k) {
        const double re = out[k][0];
        const double im = out[k][1];
        // A full-scale bin is about 1.2e7: the squares cannot overflow, so
        // this is |X| as hypot() gives it, faster.
        db[static_cast<std::size_t>(k)] = static_cast<float>(levelDb(std::sqrt(re * re + im * im)));
    }
}

void SpectrumAnalyser::waterfallLine(std::span<const float> db,
                                     std::vector<std::uint16_t>& indices) {
    indices.resize(db.size());
    for (std::size_t k = 0; k < db.size(); ++k)
        indices[k] = static_cast<std::uint16_t>(paletteIndex(db[k]));
}

} // namespace ondrix::audio
