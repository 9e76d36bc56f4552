#pragma once

#include "core/ports.h"

#include "audio/audioinput.h"
#include "audio/numerics.h"
#include "audio/wavwriter.h"
#include "core/clock.h"
#include "core/events.h"
#include "state/recorder.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ondrix::audio {

// Whether the station is on the air now (keyed, or a message sounding):
// what is heard then is its own signal.
using OnAirSource = ondrix::OnAir;

// Wants every block as it came from the input, before the recorder's filter
// and gain (the DTMF decoder); `heard`: taken off the air, not the station's
// own signal.
using HeardBlockListener = ondrix::CapturedBlocks;

// A block after the recorder's filter and gain, with its level.
struct ProcessedBlock {
    std::span<const std::int16_t> samples;
    int channels = 1;
    double levelDb = kSilenceDb;
    // A value at either end of the scale.
    bool clipped = false;
    // Taken off the air, not the station's own signal.
    bool heard = false;
};

// Takes the blocks the chain processed (the squelch, the file, the meter).
class ProcessedBlockSink {
public:
    virtual ~ProcessedBlockSink() = default;
    virtual void processedBlock(const ProcessedBlock& block) = 0;
};

// The capture: the input read in 60 ms blocks, each judged by when it was
// heard (the station's own sending or not), handed as it is to the decoder,
// then, while the panel is loaded, filtered, amplified and measured.
class CaptureChain {
public:
    CaptureChain(RecorderState& state, AudioInput& input, const Clock& clock,
                 const EventBus& events);
    ~CaptureChain();
    CaptureChain(const CaptureChain&) = delete;
    CaptureChain& operator=(const CaptureChain&) = delete;

    void setOnAirSource(const OnAirSource* source) { onAirSource_ = source; }
    void setHeardBlockListener(HeardBlockListener* listener) { listener_ = listener; }
    void setSink(ProcessedBlockSink* sink) { sink_ = sink; }

    // Starts the input `device` (empty: the default); true when it runs
    // (DemarrerCapture).
    bool start(const QString& device, bool stereo, int rate);
    // ArreterCapture.
    void stop();

    enum class Polled { Nothing, Blocks, InputLost };
    // Reads every whole block waiting (TraiterTampons). InputLost: the input
    // failed and must be given up.
    Polled poll();

    // Notes whether the station is on the air now; called after every step
    // of the station, so each block is judged by when it was heard, not by
    // when it is read.
    void noteOnAir();
    // Whether a block heard from `firstMs` for `lengthMs` holds the
    // station's own sending: it overlaps a time on the air, or the guard
    // after it.
    bool ownSending(qint64 firstMs, qint64 lengthMs) const;

    const WavFormat& format() const { return format_; }
    // The latest block's level (NiveauDB).
    double levelDb() const { return level_; }
    bool clipped() const { return clipped_; }
    // The pre-gain in dB (GainPre).
    double gainDb() const { return state_.gain.value / 20.0; }
    // Samples lost because the FIFO before the chain was full.
    quint64 overruns() const { return lastDropped_; }

    // Blocks polled this soon after the station stopped sending may still
    // hold its signal: up to a poll, the FIFO's backlog and the server's
    // latency.
    static constexpr qint64 kAfterSendingMs = 500;
    // How long times on the air are remembered: longer than any block can
    // wait in the capture's FIFO.
    static constexpr qint64 kOnAirMemoryMs = 60'000;

private:
    RecorderState& state_;
    AudioInput& input_;
    const Clock& clock_;
    const EventBus& events_;
    const OnAirSource* onAirSource_ = nullptr;
    HeardBlockListener* listener_ = nullptr;
    ProcessedBlockSink* sink_ = nullptr;

    WavFormat format_;
    HighPassFilter filter_;
    std::vector<std::int16_t> block_;
    quint64 lastDropped_ = 0;
    double level_ = kSilenceDb;
    bool clipped_ = false;
    // Times on the air, oldest first: [start, end), an open one last.
    struct OnAir {
        qint64 startMs;
        std::optional<qint64> endMs;
    };
    std::vector<OnAir> onAir_;

    void process(std::span<std::int16_t> block, qint64 heardAtMs);
};

} // namespace ondrix::audio
