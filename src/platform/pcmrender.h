#pragma once

// Samples on their way to the sound server: float frames turned into an
// output format, scaled (the volume is applied to the samples as they are
// written). Used by PushOutput.

#include <QAudioFormat>
#include <QByteArray>

namespace ondrix {

// `frames` interleaved float frames of `inChannels` channels, scaled by
// `gain` and clamped to full scale, in `format`; replaces what `out` held.
void renderFrames(QByteArray& out, const float* in, qsizetype frames, int inChannels,
                  const QAudioFormat& format, float gain);

} // namespace ondrix
