#include "platform/pushoutput.h"

#include "platform/pcmrender.h"
#include "platform/pulsestream.h"

#include <QAudioFormat>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ondrix {

namespace {

// Frames asked of the source at a time.
constexpr qsizetype kBlockFrames = 4096;
// How often the end of a sound is looked for once all of it is written.
constexpr int kEndPollMs = 2;

} // namespace

struct PushOutput::Impl {
    explicit Impl(PushOutput* owner) : q(owner) {
        pump.setTimerType(Qt::PreciseTimer);
        pump.setInterval(kPumpIntervalMs);
        QObject::connect(&pump, &QTimer::timeout, owner, [this] { tick(); });
        // The stream came up (on the libpulse thread): its first samples go
        // now, not at the next pump. Posted to the output, so dropped if it
        // is gone; a stopped sound's wake finds nothing to do.
        sink.wake = [owner, this] {
            QMetaObject::invokeMethod(
                owner, [this] { tick(); }, Qt::QueuedConnection);
        };
    }

    PushOutput* q;

    // The server's stream: a new one for each sound, on a connection made
    // again whenever the server was lost.
    PulseStream sink;
    QTimer pump;
    float gain = 1.0f;

    // The current sound.
    bool playing = false;
    Source source;
    QAudioFormat format;
    int rate = 0;
    int channels = 0;
    std::vector<float> block;
    QByteArray pending; // rendered, not yet taken by the sink
    qint64 framesWritten = 0;
    qint64 tailLeft = 0;
    qint64 tailWritten = 0; // silent frames written after the latest samples
    qint64 leadLeft = 0;    // silent frames still owed before the first
    qint64 leadFrames = 0;  // silent frames written before the first
    bool opened = false;    // the stream has come up
    QString problem;
    bool ended = false;           // the source's last answer was kEnded
    bool waitingOnSource = false; // it had nothing to give when asked
    bool allWritten = false;      // the source has ended and the tail is in the sink
    QElapsedTimer sinceAllWritten;
    QElapsedTimer sinceProgress;

    bool start(int sampleRate, int channelCount, Source from, int leadMs) {
        halt();
        problem.clear();
        if (sampleRate <= 0 || channelCount <= 0 || !from) {
            problem = QStringLiteral("format de son invalide");
            return false;
        }
        // Float frames at the source's own rate: the server converts them
        // for the device. A transmitter takes one channel; more than two
        // (a surround file) keep their first two.
        format = QAudioFormat();
        format.setSampleRate(sampleRate);
        format.setChannelCount(std::min(channelCount, 2));
        format.setSampleFormat(QAudioFormat::Float);
        // Returns at once: the stream comes up on the libpulse thread, and
        // the pump writes once it takes samples.
        if (!sink.open(sampleRate, format.channelCount(), kSinkBufferMs, &problem))
            return false;
        source = std::move(from);
        rate = sampleRate;
        channels = channelCount;
        framesWritten = 0;
        leadLeft = static_cast<qint64>(rate) * std::max(leadMs, 0) / 1000;
        leadFrames = leadLeft;
        tailLeft = static_cast<qint64>(rate) * kTailSilenceMs / 1000;
        tailWritten = 0;
        ended = false;
        waitingOnSource = false;
        allWritten = false;
        opened = false;
        playing = true;
        sinceProgress.start();
        feed(); // the first block now, should the stream be up already
        pump.start(kPumpIntervalMs);
        return true;
    }

    // Ends the sound silently. The source is kept until the next start
    // replaces it.
    void halt() {
        pump.stop(); // first: no pump may feed a stream being closed
        sink.close();
        pending.clear();
        playing = false;
    }

    // Tops the sink up to what it takes: the source's samples, then a little
    // silence once it has ended.
    void feed() {
        if (!playing)
            return;
        const int bytesPerFrame = format.bytesPerFrame();
        const qint64 tailFrames = static_cast<qint64>(rate) * kTailSilenceMs / 1000;
        qsizetype room = sink.bytesFree();
        if (!writeOut(room))
            return;
        do {
            const qsizetype want = std::min<qsizetype>(room / bytesPerFrame, kBlockFrames);
            block.resize(static_cast<size_t>(std::max<qsizetype>(want, 1) * channels));
            qsizetype got = source(block.data(), want);
            if (!playing)
                return;
            ended = got == kEnded;
            waitingOnSource = got == 0 && want > 0;
            if (!ended) {
                allWritten = false;
                got = std::clamp<qsizetype>(got, 0, want);
                if (got == 0)
                    break;
                tailLeft = tailFrames; // the tail follows the latest samples
                tailWritten = 0;
            } else {
                got = static_cast<qsizetype>(std::min<qint64>(want, tailLeft));
                if (got == 0)
                    break;
                std::fill_n(block.begin(), got * channels, 0.0f);
                tailLeft -= got;
                tailWritten += got;
            }
            renderFrames(pending, block.data(), got, channels, format, gain);
            framesWritten += got;
            if (leadLeft > 0 && !ended) {
                // Ahead of the first frame, in the same write: nothing
                // between keying and sound waits on a later pump.
                std::vector<float> zeros(static_cast<size_t>(leadLeft * channels), 0.0f);
                QByteArray silence;
                renderFrames(silence, zeros.data(), leadLeft, channels, format, gain);
                pending.prepend(silence);
                framesWritten += leadLeft;
                leadLeft = 0;
            }
            if (!writeOut(room))
                return;
        } while (room >= bytesPerFrame);
        if (ended && tailLeft == 0 && pending.isEmpty() && !allWritten) {
            allWritten = true;
            sinceAllWritten.start();
            sink.playWhatIsWritten(); // a sound shorter than the buffer
        }
    }

    // Writes what is pending; true when the sink took all of it.
    bool writeOut(qsizetype& room) {
        if (pending.isEmpty())
            return true;
        const qsizetype n = sink.write(pending.constData(), pending.size());
        if (n > 0) {
            pending.remove(0, n);
            room -= n;
            sinceProgress.start();
        }
        return pending.isEmpty();
    }

    // The last sample is heard once the sink's played time, which counts the
    // device's own latency, has caught up with it; failing that, a while
    // after it should have been. (The sink going Idle only says the server
    // took the last samples: the device may still hold them.) The tail's
    // silence is written to push the last samples through, not waited for:
    // the transmitter is released as the sound ends, not 20 ms later.
    bool heardToTheEnd() const {
        if (sink.playedUSecs() >= (framesWritten - tailWritten) * 1000000 / rate)
            return true;
        return sinceAllWritten.elapsed() > kSinkBufferMs + kFinishGraceMs;
    }

    void tick() {
        if (!playing)
            return;
        switch (sink.state()) {
        case PulseStream::State::Failed:
            return fail(Failure::OutputStopped);
        case PulseStream::State::Opening:
            // The source is still asked (it may end meanwhile); the stream's
            // own patience bounds the wait.
            feed();
            return;
        case PulseStream::State::Ready:
            if (!opened) {
                opened = true;
                sinceProgress.start(); // stalls count from here
            }
            break;
        }
        feed();
        if (!playing)
            return;
        if (allWritten) {
            if (heardToTheEnd()) {
                halt();
                if (q->onDrained)
                    q->onDrained(); // last: it may start the next sound
                return;
            }
            // The transmitter waits on this moment: looked for closely, not
            // at the next of the usual pumps.
            pump.setInterval(kEndPollMs);
            return;
        }
        // Only samples the sink will not take count: a source with nothing
        // to give has its own reasons.
        if (waitingOnSource)
            sinceProgress.start();
        else if (sinceProgress.elapsed() > kStallMs)
            fail(Failure::OutputStalled);
    }

    void fail(Failure failure) {
        problem = failure == Failure::OutputStalled
                      ? QStringLiteral("la sortie audio ne prend plus d'échantillons")
                      : sink.problem();
        if (problem.isEmpty())
            problem = QStringLiteral("la sortie audio a cessé de fonctionner");
        halt();
        if (q->onFailed)
            q->onFailed(failure); // last: it may start the next sound
    }
};

PushOutput::PushOutput(QObject* parent) : QObject(parent), d(std::make_unique<Impl>(this)) {}

PushOutput::~PushOutput() {
    d->halt();
}

bool PushOutput::start(int rate, int channels, Source source, int leadMs) {
    return d->start(rate, channels, std::move(source), leadMs);
}

QString PushOutput::problem() const {
    return d->problem;
}

void PushOutput::stop() {
    d->halt();
}

void PushOutput::feed() {
    d->feed();
}

bool PushOutput::isPlaying() const {
    return d->playing;
}

qint64 PushOutput::heardUSecs() const {
    if (!d->playing || d->rate <= 0)
        return 0;
    return std::max<qint64>(0, d->sink.playedUSecs() - d->leadFrames * 1000000 / d->rate);
}

void PushOutput::setOutputDevice(const QString& id) {
    d->sink.setDevice(id);
}

void PushOutput::setGain(float gain) {
    d->gain = std::max(gain, 0.0f);
}

float gainForVolume(int volume, bool mute) {
    if (mute || volume <= kVolumeSilent)
        return 0.0f;
    return static_cast<float>(std::pow(10.0, std::min(volume, kVolumeFull) / 2000.0));
}

} // namespace ondrix
