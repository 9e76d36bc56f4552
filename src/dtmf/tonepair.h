#pragma once

// DTMF tone pairs to send: the two tones of a key, each at kToneLevelDbfs so
// that the pair never clips, faded in and out with raised-cosine ramps so the
// start and end do not splash over the band.

#include <QtGlobal>

#include <optional>
#include <vector>

namespace ondrix::dtmf {

struct TonePairFrequencies {
    double low = 0.0;
    double high = 0.0;
};

// Each tone's peak level: the pair's peak is at most twice it, -3.98 dBFS.
constexpr double kToneLevelDbfs = -10.0;
constexpr double kRampMs = 5.0;
// Longest a held key may sound: the transmitter is never left keyed on a
// key that was never released.
constexpr int kMaxHeldMs = 3000;

// The pair of a key of the 4 × 4 keypad: '0'-'9', '*', '#', 'A'-'D' ('a'-'d'
// too); none for any other char.
std::optional<TonePairFrequencies> keyFrequencies(char key);

// `ms` of the key's pair at `rate` Hz, mono, full scale 1.0, ramped at both
// ends (a sound shorter than two ramps is ramped over half its length each
// way). Empty for another char, a rate or length not above 0.
std::vector<float> tonePair(char key, double ms, int rate);

// A key held down: its pair for as long as the key is held, then the ramp
// down; kMaxHeldMs at most in all. A ToneOutput::Source (read()).
class HeldTonePair {
public:
    // An invalid key or rate gives a source that ends at once.
    HeldTonePair(char key, int rate, int maxMs = kMaxHeldMs);

    // Fills `out` with up to `maxFrames` samples; -1 (ToneOutput::kEnded) once
    // the ramp down after release() (or the longest time) is over.
    qsizetype read(float* out, qsizetype maxFrames);
    // The key is released: the ramp down starts from the next sample.
    void release();
    bool released() const { return releaseAt_ >= 0; }

private:
    double sample(qint64 t) const;

    TonePairFrequencies freq_;
    int rate_ = 0;
    qint64 ramp_ = 0; // frames of each ramp
    qint64 maxFrames_ = 0;
    qint64 pos_ = 0;
    qint64 releaseAt_ = -1; // frame the ramp down starts at, -1 while held
};

} // namespace ondrix::dtmf
