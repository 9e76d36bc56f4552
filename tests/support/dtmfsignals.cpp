#include "dtmfsignals.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>

namespace ondrix::test {

namespace {

// espeak-ng keeps one engine per process: set up on first use, kept.
int engineRate() {
    static const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 500, nullptr, 0);
    return rate;
}

int collect(short* wav, int count, espeak_EVENT* events) {
    if (wav && count > 0 && events) {
        auto* out = static_cast<Samples*>(events->user_data);
        out->insert(out->end(), wav, wav + count);
    }
    return 0;
}

} // namespace

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

double noteHz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// How a part's notes sound: partial k+1 at `partials[k]` of the first, an
// envelope (attack, decay to `sustain`, release after the note), and a
// vibrato that starts once the note has settled.
struct Voice {
    std::vector<double> partials;
    double level;
    double sustain;
    double vibratoDepth;
};

constexpr double kAttackS = 0.010;
constexpr double kDecayS = 0.100;
constexpr double kReleaseS = 0.060;
constexpr double kVibratoHz = 5.5;
constexpr double kVibratoAfterS = 0.15;

// Adds a note to `out`. The partials come from one sine and one cosine per
// sample through the Chebyshev recurrence sin((k+1)x) = 2cos(x)sin(kx) -
// sin((k-1)x).
void addNote(std::vector<double>& out, int rate, double startS, double lengthS, double hz,
             const Voice& voice) {
    const auto first = static_cast<std::size_t>(startS * rate);
    const auto count = static_cast<std::size_t>((lengthS + kReleaseS) * rate);
    double phase = 0.0;
    for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double vibrato =
            t > kVibratoAfterS ? voice.vibratoDepth * std::sin(kTwoPi * kVibratoHz * t) : 0.0;
        phase += kTwoPi * hz * (1.0 + vibrato) / rate;
        double envelope = t < kAttackS ? t / kAttackS
                                       : voice.sustain + (1.0 - voice.sustain) *
                                                             std::exp(-(t - kAttackS) / kDecayS);
        if (t > lengthS)
            envelope *= std::max(0.0, 1.0 - (t - lengthS) / kReleaseS);
        const double c = std::cos(phase);
        double previous = 0.0;
        double current = std::sin(phase);
        double sum = 0.0;
        for (double amplitude : voice.partials) {
            sum += amplitude * current;
            const double next = 2.0 * c * current - previous;
            previous = current;
            current = next;
        }
        out[first + i] += voice.level * envelope * sum;
    }
}

// A drum hit: a falling sine (kick), or noise with a short decay (snare,
// hi-hat; `bright` takes the noise's first difference, its highs).
void addDrum(std::vector<double>& out, int rate, double startS, double level, double decayS,
             double toneHz, double noise, bool bright, std::mt19937& gen) {
    const auto first = static_cast<std::size_t>(startS * rate);
    const auto count = static_cast<std::size_t>(6.0 * decayS * rate);
    double phase = 0.0;
    double last = 0.0;
    for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // The kick's pitch falls from 3x to its own within ~30 ms.
        phase += kTwoPi * toneHz * (1.0 + 2.0 * std::exp(-t / 0.03)) / rate;
        // Uniform white noise straight from the generator: the same on every
        // platform, unlike the library's distributions.
        const double n = 2.0 * (static_cast<double>(gen()) + 0.5) / 4294967296.0 - 1.0;
        const double hiss = bright ? n - last : n;
        last = n;
        out[first + i] +=
            level * std::exp(-t / decayS) * ((1.0 - noise) * std::sin(phase) + noise * hiss);
    }
}

} // namespace

Samples synthesiseMusic(int rate, double seconds, unsigned seed, double peakDbfs) {
    std::mt19937 gen(seed);
    auto pick = [&gen](int n) { return static_cast<int>(gen() % static_cast<unsigned>(n)); };
    std::vector<double> mix(static_cast<std::size_t>(seconds * rate), 0.0);

    // Each piece its own timbres: brighter or duller chords and melody.
    const double roll = 0.45 + 0.1 * pick(4);
    Voice pad{{}, 0.12, 0.7, 0.004};
    for (int k = 1; k <= 6; ++k)
        pad.partials.push_back(std::pow(roll, k - 1));
    const Voice bass{{1.0, 0.6, 0.4, 0.3, 0.2, 0.15, 0.1, 0.08}, 0.30, 0.5, 0.0};
    const Voice melody{{1.0, 0.25 + 0.1 * pick(3), 0.1}, 0.25, 0.8, 0.006};

    constexpr double kBeatS = 0.5;
    constexpr double kBarS = 4 * kBeatS;
    // Degrees of a major key: I, IV, V (with a seventh) and vi (minor).
    constexpr int kDegree[4] = {0, 5, 7, 9};
    constexpr int kMajorScale[7] = {0, 2, 4, 5, 7, 9, 11};
    int key = pick(12);
    for (int bar = 0; bar * kBarS < seconds; ++bar) {
        const double barS = bar * kBarS;
        if (bar % 8 == 0)
            key = pick(12);
        const int d = pick(4);
        const int root = (key + kDegree[d]) % 12;
        const bool minor = d == 3;
        std::vector<int> chord{root, root + (minor ? 3 : 4), root + 7};
        if (d == 2)
            chord.push_back(root + 10);
        for (int note : chord)
            addNote(mix, rate, barS, kBarS - 0.05, noteHz(60 + note), pad);
        for (int beat = 0; beat < 4; ++beat) {
            const double beatS = barS + beat * kBeatS;
            addNote(mix, rate, beatS, 0.45, noteHz(36 + root), bass);
            if (beat % 2 == 0)
                addDrum(mix, rate, beatS, 0.5, 0.12, 50.0, 0.0, false, gen);
            else
                addDrum(mix, rate, beatS, 0.3, 0.06, 185.0, 0.7, false, gen);
            for (int eighth = 0; eighth < 2; ++eighth)
                addDrum(mix, rate, beatS + eighth * kBeatS / 2, 0.08, 0.015, 0.0, 1.0, true, gen);
        }
        // The melody: eighths, some held over a whole beat or two, some rests,
        // from the key's scale between C5 and G6 (523-1568 Hz).
        for (double t = 0.0; t < kBarS;) {
            const double length = pick(4) == 0 ? kBeatS * (1 + pick(2)) : kBeatS / 2;
            if (pick(4) != 0) {
                const int step = pick(12);
                const int pitch = 72 + key + kMajorScale[step % 7] + 12 * (step / 7);
                addNote(mix, rate, barS + t, std::min(length, kBarS - t) - 0.02,
                        noteHz(std::min(pitch, 91)), melody);
            }
            t += length;
        }
    }

    double peak = 0.0;
    for (double v : mix)
        peak = std::max(peak, std::abs(v));
    const double gain = peak > 0.0 ? sineAmplitude(peakDbfs) / peak : 0.0;
    Samples out(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i)
        out[i] = static_cast<std::int16_t>(std::clamp(std::lround(mix[i] * gain), -32768L, 32767L));
    return out;
}

std::vector<SpeechText> speechTexts() {
    const std::string dir = ONDRIX_SPEECH_DIR;
    std::vector<SpeechText> texts;
    for (const std::string language : {"fr", "en", "de", "es", "it"}) {
        const std::string path = dir + "/" + language + ".txt";
        texts.push_back({language, language, 50, path});
        // Harmonics of a high voice are spaced like tone pairs.
        texts.push_back({language + "_f4", language + "+f4", 90, path});
    }
    return texts;
}

int speechRate() {
    return engineRate();
}

Samples synthesiseSpeech(const SpeechText& text, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return Samples{};
    };
    std::ifstream file(text.path);
    if (!file)
        return fail("cannot read " + text.path);
    std::stringstream content;
    content << file.rdbuf();
    const std::string words = content.str();
    if (engineRate() <= 0)
        return fail("espeak-ng did not start");
    if (espeak_SetVoiceByName(text.voice.c_str()) != EE_OK)
        return fail("no espeak-ng voice " + text.voice);
    espeak_SetParameter(espeakPITCH, text.pitch, 0);
    espeak_SetSynthCallback(collect);
    Samples out;
    if (espeak_Synth(words.c_str(), words.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                     nullptr, &out) != EE_OK)
        return fail("espeak-ng could not read " + text.path);
    if (out.empty())
        return fail("espeak-ng gave no sound for " + text.path);
    return out;
}

} // namespace ondrix::test
