#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <span>

namespace ondrix {

// Samples the logic makes itself (a DTMF keypad's tone pairs) played on the
// station's sound output. Mono, full scale 1.0, at any rate.
//
// - Each sound started ends in exactly one of: stop() or a later play (no
//   notification), onDrained, onFailed. Notifications come from the event
//   loop, never from inside a call, and the output is idle by then: they may
//   start the next sound.
// - Volume and mute follow the file player's rules (FilePlayer).
class ToneOutput {
public:
    // A source's answer once its sound has no more samples.
    static constexpr qsizetype kEnded = -1;
    // Writes up to `maxFrames` samples to `out` and returns how many; 0 when
    // none are ready yet; kEnded when the sound is over. A held tone sounds
    // for as long as its source gives samples: the source, not the output,
    // bounds it. Called on the output's thread; it must not call the output.
    using Source = std::function<qsizetype(float* out, qsizetype maxFrames)>;

    virtual ~ToneOutput() = default;

    // Ends what plays (silently) and plays a copy of `samples` at `rate` Hz,
    // after the lead of silence. False at once when nothing can play (no
    // samples, no sound server, the chosen output absent): nothing sounds, no
    // notification follows, problem() says why.
    [[nodiscard]] virtual bool play(std::span<const float> samples, int rate) = 0;
    // The same, playing what `source` gives until it ends or stop().
    [[nodiscard]] virtual bool playFrom(Source source, int rate) = 0;
    // Ends the sound at once; no notification follows.
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    // Silence heard before the first sample of each sound from now on (the
    // transmitter's lead).
    virtual void setLeadSilenceMs(int ms) = 0;
    // The output the sounds started from now on play on (the Audio page's
    // choice; empty: the system's default). A named output is never traded
    // for another: absent, the sound fails and nothing plays.
    virtual void setOutputDevice(const QString& id) = 0;
    // Hundredths of a decibel, -2500 (silent) to 0 (full); heard within a
    // tenth of a second, also during a sound.
    virtual void setVolume(int volume) = 0;
    virtual int volume() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool mute() const = 0;
    // Why the last play found no output, or why the output failed mid-sound;
    // in French, for the operator.
    virtual QString problem() const = 0;

    // The sound's last sample has been heard: the transmitter may be released.
    std::function<void()> onDrained;
    // The output failed mid-sound (the sound server went away or froze, the
    // chosen output was unplugged): the sound has ended without onDrained.
    std::function<void()> onFailed;
};

} // namespace ondrix
