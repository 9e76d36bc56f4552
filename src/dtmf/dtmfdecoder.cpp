#include "dtmf/dtmfdecoder.h"

#include <soxr.h>
#include <spandsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

// How the library's receiver is used, and why each rule is there (figures
// measured on the receiver as packaged, fed through the resampler):
//
// - It decides on blocks of 102 samples (12.75 ms at 8 kHz) and confirms a
//   digit on two hit blocks in a row: a 23 ms burst that straddles two
//   blocks well is taken, and a 40 ms tone placed badly against the blocks
//   may miss the twist or level test on one of them. Three receivers run a
//   third of a block apart and a digit counts when two of them confirm it:
//   no 23 ms burst fills two blocks of two grids, every 40 ms tone does.
// - Its frequency test is loose on the low group (short blocks, broad
//   bins: a 697 Hz tone 3.5 % low is taken). When two receivers agree, each
//   tone of the digit is looked at over the latest 20 ms against the same
//   look 5 % either side; a tone nearer to a side than to its own frequency
//   (more than about 2.5 % off) drops the digit.
// - Its twist limits default to 8 dB (high group below the low one) and
//   4 dB (above), and a pair right at a limit then passes only about half
//   the time, depending on the digit and the blocks. The limits are set to
//   10 and 5 dB so that -8 and +4 always pass; -10.5 and +5.5 almost never
//   do.
// - Its threshold is in whole dBm0, where a full-scale sine is 3.14 dBm0: a
//   threshold in dBFS is rounded to the nearest dBm0 (within 0.5 dB). A
//   tone must be above it; a tone right at it is not taken.
// - It has no ceiling: at +3 dBm0 a pair's sum is clipped at full scale and
//   still passes its share-of-energy test (every key up to about +7 dBm0
//   at 8 kHz, +8 dBm0 at the capture's rates).

namespace ondrix::dtmf {

namespace {

constexpr int kNarrowRate = 8000;
// The receiver's block; the receivers' grids are a step apart.
constexpr int kRxBlock = 102;
constexpr int kReceivers = 3;
constexpr int kStep = kRxBlock / kReceivers;
constexpr int kAgreeing = 2;
constexpr int kNormalTwistDb = 10;
constexpr int kReverseTwistDb = 5;
constexpr double kMaxSineDbm0 = DBM0_MAX_SINE_POWER;
// Lowest threshold the receiver takes (-99 dBm0 and below mean "unchanged").
constexpr int kLowestThresholdDbm0 = -98;

// The frequency check: window and distance of the side looks.
constexpr int kCheckLen = 160;
constexpr double kSideOffset = 0.05;

constexpr std::array<double, 4> kLowGroup{697.0, 770.0, 852.0, 941.0};
constexpr std::array<double, 4> kHighGroup{1209.0, 1336.0, 1477.0, 1633.0};
constexpr char kKeys[] = "123A456B789C*0#D";

int keyIndex(char digit) {
    for (int i = 0; i < 16; ++i)
        if (kKeys[i] == digit)
            return i;
    return -1;
}

int thresholdDbm0(double dbfs) {
    return std::max(kLowestThresholdDbm0, static_cast<int>(std::lround(dbfs + kMaxSineDbm0)));
}

// Energy of `samples` at `freq` Hz through the library's Goertzel filter.
float energyAt(double freq, const std::int16_t* samples, int len) {
    goertzel_descriptor_t descriptor;
    make_goertzel_descriptor(&descriptor, static_cast<float>(freq), len);
    goertzel_state_t state;
    goertzel_init(&state, &descriptor);
    goertzel_update(&state, samples, len);
    return goertzel_result(&state);
}

// True when a tone at `freq` is nearer to it than to 5 % either side.
bool onFrequency(double freq, const std::int16_t* samples, int len) {
    const float own = energyAt(freq, samples, len);
    return own >= energyAt(freq * (1.0 - kSideOffset), samples, len) &&
           own >= energyAt(freq * (1.0 + kSideOffset), samples, len);
}

} // namespace

struct DtmfDecoder::Impl {
    // One of the receivers and what it currently hears.
    struct Receiver {
        dtmf_rx_state_t* state = nullptr;
        // The digit it has confirmed and not yet lost, or 0.
        char digit = 0;
        // That digit has not been reported, nor dropped, yet.
        bool fresh = false;
    };

    int rate = 0;
    int channels = 0;
    bool running = false;
    double thresholdDbfs = kDefaultThresholdDbfs;
    soxr_t resampler = nullptr;
    std::array<Receiver, kReceivers> receivers;
    // The digit last reported (or dropped), while a receiver still hears
    // it: a receiver that loses it for a block or two and finds it again
    // does not make it a new digit.
    char holding = 0;
    // Samples into the current step.
    int stepFill = 0;
    // The latest kCheckLen samples at 8 kHz, for the frequency check.
    std::array<std::int16_t, kCheckLen> history{};
    int historyPos = 0;
    // Scratch kept between blocks so that feeding does not allocate.
    std::vector<std::int16_t> left;
    std::vector<std::int16_t> narrow;
    std::string found;

    ~Impl() { release(); }

    static void onTone(void* user, int code, int /*level*/, int /*delay*/) {
        auto* rx = static_cast<Receiver*>(user);
        rx->digit = static_cast<char>(code);
        rx->fresh = code != 0;
    }

    void release() {
        for (Receiver& rx : receivers) {
            if (rx.state)
                dtmf_rx_free(rx.state);
            rx = Receiver{};
        }
        if (resampler)
            soxr_delete(resampler);
        resampler = nullptr;
    }

    void newReceivers() {
        for (Receiver& rx : receivers) {
            if (rx.state)
                dtmf_rx_free(rx.state);
            rx = Receiver{};
            rx.state = dtmf_rx_init(nullptr, nullptr, nullptr);
            dtmf_rx_set_realtime_callback(rx.state, &Impl::onTone, &rx);
            dtmf_rx_parms(rx.state, 0, kNormalTwistDb, kReverseTwistDb,
                          thresholdDbm0(thresholdDbfs));
        }
        // Each grid starts a step after the previous one.
        const std::array<std::int16_t, kRxBlock> silence{};
        for (int i = 1; i < kReceivers; ++i)
            dtmf_rx(receivers[static_cast<std::size_t>(i)].state, silence.data(), i * kStep);
        stepFill = 0;
        holding = 0;
        history.fill(0);
        historyPos = 0;
    }

    bool create(int newRate, int newChannels) {
        if (newRate != kNarrowRate) {
            soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
            // Reproducible output: the receiver needs no dither.
            io.flags |= SOXR_NO_DITHER;
            // Low quality still keeps the DTMF band flat and anything above
            // 4 kHz out of it, at the least cost.
            const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_LQ, 0);
            const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
            soxr_error_t error = nullptr;
            resampler = soxr_create(newRate, kNarrowRate, 1, &error, &io, &quality, &runtime);
            if (error || !resampler) {
                if (resampler)
                    soxr_delete(resampler);
                resampler = nullptr;
                return false;
            }
        }
        rate = newRate;
        channels = newChannels;
        newReceivers();
        return true;
    }

    void remember(const std::int16_t* samples, int len) {
        for (int i = 0; i < len; ++i) {
            history[static_cast<std::size_t>(historyPos)] = samples[i];
            historyPos = (historyPos + 1) % kCheckLen;
        }
    }

    bool tonesOnFrequency(char digit) const {
        const int key = keyIndex(digit);
        if (key < 0)
            return false;
        std::array<std::int16_t, kCheckLen> latest;
        const auto split = history.begin() + historyPos;
        std::copy(split, history.end(), latest.begin());
        std::copy(history.begin(), split, latest.begin() + (history.end() - split));
        return onFrequency(kLowGroup[static_cast<std::size_t>(key / 4)], latest.data(),
                           kCheckLen) &&
               onFrequency(kHighGroup[static_cast<std::size_t>(key % 4)], latest.data(), kCheckLen);
    }

    // At a step boundary at most one receiver has just finished a block:
    // see whether two of them now hear the same new digit.
    void decide() {
        if (holding != 0 &&
            std::none_of(receivers.begin(), receivers.end(),
                         [this](const Receiver& rx) { return rx.digit == holding; }))
            holding = 0;
        for (Receiver& rx : receivers)
            if (rx.digit != 0 && rx.digit == holding)
                rx.fresh = false; // joins the digit already reported
        for (const Receiver& rx : receivers) {
            if (!rx.fresh)
                continue;
            const char digit = rx.digit;
            const auto agreeing =
                std::count_if(receivers.begin(), receivers.end(), [digit](const Receiver& other) {
                    return other.fresh && other.digit == digit;
                });
            if (agreeing < kAgreeing)
                continue;
            // Looked at once, now that the latest blocks are the tone's: later
            // on, the window would take in the tone's end and blur it.
            for (Receiver& other : receivers)
                if (other.digit == digit)
                    other.fresh = false;
            holding = digit;
            if (tonesOnFrequency(digit))
                found.push_back(digit);
            return;
        }
    }

    // 8 kHz samples, in steps so that each receiver's block ends are seen
    // one at a time.
    void receive(const std::int16_t* samples, std::size_t len) {
        while (len > 0) {
            const int take = static_cast<int>(
                std::min<std::size_t>(len, static_cast<std::size_t>(kStep - stepFill)));
            for (Receiver& rx : receivers)
                dtmf_rx(rx.state, samples, take);
            remember(samples, take);
            stepFill += take;
            samples += take;
            len -= static_cast<std::size_t>(take);
            if (stepFill == kStep) {
                stepFill = 0;
                decide();
            }
        }
    }

    void resampleAndReceive(const std::int16_t* samples, std::size_t frames) {
        const std::size_t room =
            frames * static_cast<std::size_t>(kNarrowRate) / static_cast<std::size_t>(rate) + 64;
        if (narrow.size() < room)
            narrow.resize(room);
        while (frames > 0) {
            std::size_t used = 0;
            std::size_t made = 0;
            if (soxr_process(resampler, samples, frames, &used, narrow.data(), narrow.size(),
                             &made) != nullptr)
                return;
            receive(narrow.data(), made);
            if (used == 0 && made == 0)
                return;
            samples += used;
            frames -= used;
        }
    }

    void feed(std::span<const std::int16_t> block) {
        const std::size_t frames = block.size() / static_cast<std::size_t>(channels);
        const std::int16_t* mono = block.data();
        if (channels > 1) {
            if (left.size() < frames)
                left.resize(frames);
            for (std::size_t i = 0; i < frames; ++i)
                left[i] = block[i * static_cast<std::size_t>(channels)];
            mono = left.data();
        }
        if (resampler)
            resampleAndReceive(mono, frames);
        else
            receive(mono, frames);
    }
};

DtmfDecoder::DtmfDecoder() : impl_(new Impl) {}

DtmfDecoder::~DtmfDecoder() {
    delete impl_;
}

bool DtmfDecoder::start(int rate, int channels) {
    stop();
    if (rate <= 0 || channels <= 0)
        return false;
    impl_->running = impl_->create(rate, channels);
    if (!impl_->running)
        impl_->release();
    return impl_->running;
}

void DtmfDecoder::stop() {
    impl_->release();
    impl_->running = false;
}

bool DtmfDecoder::running() const {
    return impl_->running;
}

void DtmfDecoder::setThresholdDbfs(double dbfs) {
    impl_->thresholdDbfs = dbfs;
    for (Impl::Receiver& rx : impl_->receivers)
        if (rx.state)
            dtmf_rx_parms(rx.state, -1, -1, -1, thresholdDbm0(dbfs));
}

double DtmfDecoder::thresholdDbfs() const {
    return impl_->thresholdDbfs;
}

void DtmfDecoder::feed(std::span<const std::int16_t> block) {
    if (!impl_->running)
        return;
    impl_->feed(block);
    if (impl_->found.empty())
        return;
    // The handler may stop, reset or even destroy this decoder: nothing of
    // it is touched once the first one is called.
    std::string digits;
    digits.swap(impl_->found);
    const std::function<void(char)> handler = onDigit;
    if (handler)
        for (char digit : digits)
            handler(digit);
}

void DtmfDecoder::reset() {
    if (!impl_->running)
        return;
    if (impl_->resampler)
        soxr_clear(impl_->resampler);
    impl_->newReceivers();
}

} // namespace ondrix::dtmf
