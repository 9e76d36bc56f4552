#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace ondrix::dtmf {

// DTMF digits in the received audio: each captured block is brought to
// 8 kHz and handed to a telephony DTMF receiver (twist, talk-off and
// duration rules of the standard). Digits are reported on the caller's
// thread, as they are found. Not copyable: it owns the resampler and the
// receiver.
class DtmfDecoder {
public:
    // The receiver's own default (-42 dBm0, where its talk-off was tuned): a
    // tone pair from +3 dBm0 down to -41 dBm0 is taken, 44 dB of range.
    static constexpr double kDefaultThresholdDbfs = -45.0;

    DtmfDecoder();
    ~DtmfDecoder();
    DtmfDecoder(const DtmfDecoder&) = delete;
    DtmfDecoder& operator=(const DtmfDecoder&) = delete;

    // Blocks will come at `rate` Hz with `channels` interleaved channels
    // (the left one is decoded). Starts from silence. False when the rate
    // cannot be resampled.
    bool start(int rate, int channels);
    void stop();
    bool running() const;
    // The smallest level each of the two tones must have, in dBFS (a sine's
    // peak against full scale). Taken to the nearest 1 dB of the receiver's
    // own scale, so within 0.5 dB.
    void setThresholdDbfs(double dbfs);
    double thresholdDbfs() const;
    // One captured block. Ignored when not started.
    void feed(std::span<const std::int16_t> block);
    // Forgets a digit half heard and the resampler's history (the station
    // went on the air: what follows is not the same signal).
    void reset();

    // A digit was found: '0'..'9', '*', '#', 'A'..'D'.
    std::function<void(char)> onDigit;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace ondrix::dtmf
