/*
 * Converts interleaved float frames into the sample encoding of a QAudioFormat, scaling each
 * sample by a gain and clamping it to [-1, 1] before encoding. renderFrames picks an encoder per
 * sample format and hands it to renderAs, which walks the frames and maps input channels onto
 * output channels.
 */
#include "platform/pcmrender.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ondrix {

namespace {

template <typename T, typename Convert>
void renderAs(char* out, const float* in, qsizetype frames, int inCh, int outCh, float gain,
              Convert convert) {
    T* dst = reinterpret_cast<T*>(out);
    for (qsizetype i = 0; i < frames; ++i) {
        const float* frame = in + i * inCh;
        for (int c = 0; c < outCh; ++c) {
            float v;
            // Equal counts copy; mono output averages every input channel; otherwise input
            // channels repeat cyclically, so mono to stereo puts frame[0] on both.
            if (outCh == inCh) {
                v = frame[c];
            } else if (outCh == 1) {
                v = 0.0f;
                for (int k = 0; k < inCh; ++k)
                    v += frame[k];
                v /= static_cast<float>(inCh);
            } else {
                v = frame[c % inCh];
            }
            *dst++ = convert(std::clamp(v * gain, -1.0f, 1.0f));
        }
    }
}

} // namespace

void renderFrames(QByteArray& out, const float* in, qsizetype frames, int inChannels,
                  const QAudioFormat& format, float gain) {
    const int outCh = format.channelCount();
    out.resize(frames * format.bytesPerFrame());
    char* dst = out.data();
    switch (format.sampleFormat()) {
    case QAudioFormat::Float:
        renderAs<float>(dst, in, frames, inChannels, outCh, gain, [](float v) { return v; });
        break;
    case QAudioFormat::Int16:
        renderAs<qint16>(dst, in, frames, inChannels, outCh, gain,
                         [](float v) { return static_cast<qint16>(std::lrint(v * 32767.0f)); });
        break;
    case QAudioFormat::Int32:
        renderAs<qint32>(dst, in, frames, inChannels, outCh, gain, [](float v) {
            return static_cast<qint32>(std::llrint(static_cast<double>(v) * 2147483647.0));
        });
        break;
    case QAudioFormat::UInt8:
        renderAs<quint8>(dst, in, frames, inChannels, outCh, gain, [](float v) {
            // Unsigned, centred on 128: -1.0 gives 1 and 1.0 gives 255.
            return static_cast<quint8>(std::lrint(128.0f + v * 127.0f));
        });
        break;
    default:
        // An unhandled format still yields a buffer of the right length, filled with zero bytes.
        std::memset(dst, 0, static_cast<size_t>(out.size()));
        break;
    }
}

} // namespace ondrix
