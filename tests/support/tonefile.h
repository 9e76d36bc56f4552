#pragma once

// Test sound files written through libsndfile: a sine tone, as WAV or MP3,
// or given samples as WAV.

#include <QString>

#include <cstdint>
#include <vector>

namespace ondrix::test {

enum class ToneFormat { Wav, Mp3 };

struct Tone {
    double seconds = 1.0;
    int rate = 48000;
    int channels = 1;
    double frequency = 1000.0;
    double amplitude = 0.5; // fraction of full scale
};

// Writes the tone to `path` (16-bit PCM for WAV). False, with `error` set when
// given, if the file cannot be written.
bool writeToneFile(const QString& path, ToneFormat format, const Tone& tone,
                   QString* error = nullptr);
// Writes mono 16-bit samples as a WAV file at `rate`.
bool writeSamplesFile(const QString& path, const std::vector<std::int16_t>& samples, int rate,
                      QString* error = nullptr);

} // namespace ondrix::test
