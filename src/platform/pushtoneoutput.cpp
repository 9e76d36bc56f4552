/*
 * Plays one mono sound at a time on a PushOutput that is made only at the first sound, from
 * samples copied whole or from a caller's source. Volume, mute, output device and lead silence are
 * kept here and handed to that output when it is made and on each change. Its onDrained and
 * onFailed end the current sound here before being passed on to this object's own callbacks.
 */
#include "platform/pushtoneoutput.h"

#include "platform/pushoutput.h"

#include <algorithm>
#include <vector>

namespace ondrix {

struct PushToneOutput::Impl {
    explicit Impl(PushToneOutput* owner) : q(owner) {}

    // Made at the first sound: a station that never plays a tone keeps no
    // sound-server connection (nor its thread) for it.
    PushOutput& out() {
        if (output)
            return *output;
        output = std::make_unique<PushOutput>();
        // Cleared before the owner is told, so that the owner's callback may start the next sound
        // without this one's samples or source still held.
        output->onDrained = [this] {
            clear();
            if (q->onDrained)
                q->onDrained();
        };
        output->onFailed = [this](PushOutput::Failure) {
            clear();
            // The output's reason is copied here, so problem() still gives it once a later sound
            // has replaced the output's own.
            problem = output->problem();
            if (q->onFailed)
                q->onFailed();
        };
        output->setOutputDevice(device);
        applyVolume();
        return *output;
    }

    PushToneOutput* q;
    // The current sound: samples given whole, or a source.
    std::vector<float> samples;
    size_t next = 0;
    Source source;
    int volume = kVolumeFull;
    bool mute = false;
    int leadMs = 0;
    QString device;
    QString problem;
    // Held apart so it can be destroyed while the rest of us is whole.
    std::unique_ptr<PushOutput> output;

    void clear() {
        samples.clear();
        next = 0;
        source = nullptr;
    }

    void end() {
        if (output)
            output->stop();
        clear();
    }

    qsizetype readSamples(float* out, qsizetype maxFrames) {
        // With maxFrames 0 (a sink with no room), n is 0 and only the end is reported: for 480
        // samples with next at 480 the answer is kEnded, with next at 200 it is 0.
        const size_t n = std::min(samples.size() - next, static_cast<size_t>(maxFrames));
        if (n == 0)
            return next == samples.size() ? PushOutput::kEnded : 0;
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(next), n, out);
        next += n;
        return static_cast<qsizetype>(n);
    }

    bool start(int rate, PushOutput::Source pull) {
        // One channel always; the lead silence set by setLeadSilenceMs goes ahead of the first
        // frame.
        if (!out().start(rate, 1, std::move(pull), leadMs)) {
            clear();
            problem = output->problem();
            return false;
        }
        return true;
    }

    void applyVolume() {
        if (output)
            output->setGain(gainForVolume(volume, mute));
    }
};

PushToneOutput::PushToneOutput(QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(this)) {}

PushToneOutput::~PushToneOutput() {
    // The output's destruction may spin the event loop: it goes first, while
    // the rest is whole.
    d->output.reset();
}

bool PushToneOutput::play(std::span<const float> samples, int rate) {
    // Any sound playing is stopped with no callback before the new one is checked, so even a
    // refused play ends it.
    d->end();
    if (samples.empty() || rate <= 0) {
        d->problem = QStringLiteral("rien à jouer");
        return false;
    }
    d->samples.assign(samples.begin(), samples.end());
    return d->start(rate, [this](float* out, qsizetype max) { return d->readSamples(out, max); });
}

bool PushToneOutput::playFrom(Source source, int rate) {
    d->end();
    if (!source || rate <= 0) {
        d->problem = QStringLiteral("rien à jouer");
        return false;
    }
    d->source = std::move(source);
    return d->start(rate, [this](float* out, qsizetype max) {
        const qsizetype got = d->source(out, max);
        // Any negative answer from the caller's source counts as the end, not only kEnded.
        return got < 0 ? PushOutput::kEnded : got;
    });
}

void PushToneOutput::stop() {
    d->end();
}

bool PushToneOutput::isPlaying() const {
    // False until the first sound has made the output.
    return d->output && d->output->isPlaying();
}

void PushToneOutput::setLeadSilenceMs(int ms) {
    d->leadMs = std::max(ms, 0);
}

void PushToneOutput::setOutputDevice(const QString& id) {
    d->device = id;
    if (d->output)
        d->output->setOutputDevice(id);
}

void PushToneOutput::setVolume(int volume) {
    // Kept within kVolumeSilent to kVolumeFull, the range gainForVolume maps.
    d->volume = std::clamp(volume, kVolumeSilent, kVolumeFull);
    d->applyVolume();
}

int PushToneOutput::volume() const {
    return d->volume;
}

void PushToneOutput::setMute(bool mute) {
    d->mute = mute;
    d->applyVolume();
}

bool PushToneOutput::mute() const {
    return d->mute;
}

QString PushToneOutput::problem() const {
    return d->problem;
}

} // namespace ondrix
