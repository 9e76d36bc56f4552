#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace ondrix {

// The sound input the station listens on. The device delivers into a FIFO
// holding at least 2 s; the recorder takes it out in 60 ms blocks from its
// 20 ms timer, so a stall of the event loop under a second loses nothing.
// Every call is made from the event loop's thread.
class AudioInput {
public:
    virtual ~AudioInput() = default;
    // Opens `device` (an id from SoundDevices; empty: the system's default)
    // for 16-bit capture, without waiting for the sound server: false only
    // when it fails at once (problem() saying why); a server that does not
    // answer within its patience makes failed() true later.
    virtual bool start(const QString& device, int rate, int channels) = 0;
    // Closes the device; what the FIFO holds is dropped.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // Interleaved 16-bit values waiting in the FIFO.
    virtual qint64 available() const = 0;
    // Takes up to `count` values, oldest first; returns how many.
    virtual qint64 read(qint16* into, qint64 count) = 0;
    // When the next value read() gives was heard at the input, in the
    // milliseconds of Clock::monotonicMs (std::chrono::steady_clock): the
    // station's own sending is told apart by when a block was heard, not by
    // when it was read. Meaningful while available() > 0.
    virtual qint64 nextCapturedMs() const = 0;
    // Values dropped since start() because the FIFO was full.
    virtual quint64 droppedValues() const = 0;
    // The input was lost since start() (sound server gone, device unplugged).
    virtual bool failed() const = 0;
    // Why the last start() failed or the input was lost, in French.
    virtual QString problem() const = 0;
};

struct SoundDevice {
    // What the sound server knows the device by.
    QString id;
    // What the operator reads.
    QString name;
    bool operator==(const SoundDevice&) const = default;
};

// The sound devices of the system, and where the station's sound goes.
class SoundDevices {
public:
    virtual ~SoundDevices() = default;
    // In the system's order.
    virtual QList<SoundDevice> inputs() const = 0;
    virtual QList<SoundDevice> outputs() const = 0;
    // The ids of the system's default input and output (what an empty id
    // stands for); empty when not known.
    virtual QString defaultInput() const = 0;
    virtual QString defaultOutput() const = 0;
    // Everything the station plays (files, speech, tones) goes to `id` from
    // the next sound on; empty: the system's default output. A named output
    // that is absent plays nothing: the sound fails rather than go elsewhere.
    virtual void useOutput(const QString& id) = 0;
    // The lists or the defaults changed (a card plugged in or out). Called on
    // the event loop.
    std::function<void()> onChanged;
};

// Starts the desktop's programs: the sound mixer, the file's own player.
class Launcher {
public:
    virtual ~Launcher() = default;
    // Whether the sound mixer (pavucontrol) is installed.
    virtual bool hasMixer() const = 0;
    enum class MixerPage { Inputs, Outputs };
    virtual void openMixer(MixerPage page) = 0;
    // Opens a file with the program the desktop associates with it.
    virtual void openFile(const QString& path) = 0;
};

} // namespace ondrix
