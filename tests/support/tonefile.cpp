/*
 * Writes test sound files through libsndfile. writeToneFile builds a sine tone block by block and
 * writes it as WAV or MP3, while writeSamplesFile writes given mono samples to WAV in one call.
 * Both return false on failure and, when `error` is given, set it to the path followed by the
 * reason.
 */
#include "tonefile.h"

#include <QFile>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace ondrix::test {

bool writeToneFile(const QString& path, ToneFormat format, const Tone& tone, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    };
    SF_INFO info{};
    info.samplerate = tone.rate;
    info.channels = tone.channels;
    // libsndfile 1.2 encodes MP3 through LAME; the decoder finds the encoder's
    // delay and padding in the header it writes, so the tone decodes back to
    // its exact length.
    info.format = format == ToneFormat::Wav ? SF_FORMAT_WAV | SF_FORMAT_PCM_16
                                            : SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* sf = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    // With no handle yet, sf_strerror(nullptr) gives the reason the open failed.
    if (!sf)
        return fail(QString::fromLocal8Bit(sf_strerror(nullptr)));

    // Frame count is rounded, e.g. 1.0 s at 48000 Hz gives 48000 frames.
    const auto frames = static_cast<sf_count_t>(std::llround(tone.seconds * tone.rate));
    constexpr sf_count_t kBlock = 4096;
    std::vector<float> block(static_cast<size_t>(kBlock * tone.channels));
    // Phase advance per frame: 1000 Hz at 48000 Hz is about 0.131 radians.
    const double step = 2.0 * std::numbers::pi * tone.frequency / tone.rate;
    for (sf_count_t done = 0; done < frames;) {
        const sf_count_t n = std::min(kBlock, frames - done);
        for (sf_count_t i = 0; i < n; ++i) {
            // The phase uses the absolute frame index done + i, so the sine runs on across block
            // edges without a seam.
            const auto v = static_cast<float>(tone.amplitude * std::sin(step * double(done + i)));
            for (int c = 0; c < tone.channels; ++c)
                block[static_cast<size_t>(i * tone.channels + c)] = v;
        }
        // A short write closes the handle before failing so it is not left open.
        if (sf_writef_float(sf, block.data(), n) != n) {
            const QString why = QString::fromLocal8Bit(sf_strerror(sf));
            sf_close(sf);
            return fail(why);
        }
        done += n;
    }
    if (sf_close(sf) != 0)
        return fail(QStringLiteral("close failed"));
    return true;
}

bool writeSamplesFile(const QString& path, const std::vector<std::int16_t>& samples, int rate,
                      QString* error) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sf = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    const auto n = static_cast<sf_count_t>(samples.size());
    const bool ok = sf && sf_write_short(sf, samples.data(), n) == n;
    // The reason is read before sf_close, while the handle is still valid; with a null handle it
    // reports the open error.
    const QString why = QString::fromLocal8Bit(sf_strerror(sf));
    if ((sf && sf_close(sf) != 0) || !ok) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    return true;
}

} // namespace ondrix::test
