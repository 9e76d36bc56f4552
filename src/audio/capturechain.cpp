#include "audio/capturechain.h"

namespace ondrix::audio {

CaptureChain::CaptureChain(RecorderState& state, AudioInput& input, const Clock& clock,
                           const EventBus& events)
    : state_(state), input_(input), clock_(clock), events_(events) {}

CaptureChain::~CaptureChain() {
    input_.stop();
}

bool CaptureChain::start(const QString& device, bool stereo, int rate) {
    if (state_.listening)
        return true;
    format_ = {rate > 0 ? rate : 22050, stereo ? 2 : 1};
    block_.assign(static_cast<size_t>(blockValues(format_.rate, format_.channels)), 0);
    filter_.ConcevoirFiltre(5.0, 3.0, -50.0, format_.rate);
    if (!input_.start(device, format_.rate, format_.channels))
        return false;
    lastDropped_ = 0;
    // Nothing heard yet: a level from before a lost input must not open the
    // squelch on a new capture.
    level_ = kSilenceDb;
    clipped_ = false;
    state_.listening = true;
    return true;
}

void CaptureChain::stop() {
    state_.listening = false;
    input_.stop();
}

void CaptureChain::noteOnAir() {
    const bool on = onAirSource_ && onAirSource_->onAir();
    const qint64 now = clock_.monotonicMs();
    const bool was = !onAir_.empty() && !onAir_.back().endMs;
    if (on && !was)
        onAir_.push_back(OnAir{now, std::nullopt});
    else if (!on && was)
        onAir_.back().endMs = now;
    // No block waits that long in the capture.
    while (!onAir_.empty() && onAir_.front().endMs &&
           *onAir_.front().endMs + kAfterSendingMs + kOnAirMemoryMs < now)
        onAir_.erase(onAir_.begin());
}

bool CaptureChain::ownSending(qint64 firstMs, qint64 lengthMs) const {
    for (const OnAir& t : onAir_) {
        if (firstMs + lengthMs > t.startMs && (!t.endMs || firstMs < *t.endMs + kAfterSendingMs))
            return true;
    }
    return false;
}

CaptureChain::Polled CaptureChain::poll() {
    if (!state_.listening)
        return Polled::Nothing;
    if (input_.failed())
        return Polled::InputLost;
    bool got = false;
    const auto n = static_cast<qint64>(block_.size());
    noteOnAir();
    while (n > 0 && input_.available() >= n) {
        const qint64 heardAt = input_.nextCapturedMs();
        if (input_.read(block_.data(), n) != n)
            break;
        process(block_, heardAt);
        got = true;
    }
    const quint64 dropped = input_.droppedValues();
    if (dropped != lastDropped_) {
        const quint64 frames = (dropped - lastDropped_) / static_cast<quint64>(format_.channels);
        lastDropped_ = dropped;
        events_.publish(EventKind::Error, QStringLiteral("Capture en retard : ") +
                                              QString::number(frames) +
                                              QStringLiteral(" échantillons perdus"));
    }
    return got ? Polled::Blocks : Polled::Nothing;
}

void CaptureChain::process(std::span<std::int16_t> block, qint64 heardAtMs) {
    // The station's own signal is not what the channel carries, nor the
    // last of it still on its way through the sound server: judged by when
    // the block was heard, however late it is read.
    const bool heard = !ownSending(heardAtMs, kBlockMs);
    if (listener_)
        listener_->feed(block, format_.channels, format_.rate, heard);
    // Listening for the decoder alone: nothing more to do.
    if (!state_.open)
        return;
    if (state_.filter)
        filter_.AppliquerFiltre(block, format_.channels);
    if (gainDb() != 0.0)
        AppliquerGain(block, gainDb());
    const PeakLevel peak = NiveauCrete(block, format_.channels);
    level_ = peak.db;
    clipped_ = peak.clipped;
    if (sink_)
        sink_->processedBlock(ProcessedBlock{block, format_.channels, level_, clipped_, heard});
}

} // namespace ondrix::audio
