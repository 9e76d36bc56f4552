#pragma once

#include "core/clock.h"
#include "core/events.h"
#include "core/params.h"
#include "core/ports.h"
#include "core/settingsregistry.h"
#include "dtmf/dtmfdecoder.h"
#include "state/dtmf.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace ondrix {

// DTMF heard on the receiver: the decoder run on the captured audio, and
// the log of the digits it finds on the "DTMF" page.
class DtmfReception {
public:
    struct Services {
        const Clock& clock;
        const EventBus& events;
    };
    DtmfReception(DtmfLogState& state, Params& params, Services services);

    void declareSettings(SettingsRegistry& registry);

    // A digit was received: `code` is its character code. Anything but
    // 0-9, *, #, A-D (a-d taken as A-D) is ignored.
    void ChiffreDTMFRecu(int code);
    // "Activer le décodage": the decoder runs, and the capture with it.
    void CheckDTMF_Click(bool checked);
    // The threshold slider, -20..0.
    void SeuilDTMF2_Change(int value);
    // A row chosen in either list selects it in both.
    void ListDTMF_Click(int row);
    void ListHDTMF_Click(int row);
    // TimerRXDTMF: the indicator turns green once the latest digit is
    // 1500 ms old.
    void indicatorTick();
    // Milliseconds until the indicator is due to turn green.
    qint64 msToIndicator() const;

    // One captured block as it came from the input. `heard`: taken off the
    // air (the station was not sending), otherwise it is its own signal.
    void feed(std::span<const std::int16_t> block, int channels, int rate, bool heard);
    // What keeps the capture running while decoding; none: nothing does.
    void setCaptureKeeper(CaptureKeeper* keeper) { captureKeeper_ = keeper; }

    // "dd/MM/yyyy - H:m:s": the short date, then the time without leading
    // zeros.
    static QString stamp(const QDateTime& when);
    // The decoder's threshold for a slider position: the minimum level of
    // each tone, dBFS. 0 (a noisy channel) takes tones from -35 dBFS, the
    // range the standard asks (+3 to -31 dBm0); -20 (a weak receiver) from
    // -55 dBFS, below the standard's weakest (-50 dBm0, -53 dBFS); the
    // default -10 is the receiver's own -45 dBFS.
    static constexpr double thresholdDbfs(int slider) { return slider - 35.0; }
    // "Niveau minimal de chaque tonalité : -45 dBFS": the tooltip of the
    // slider and its label.
    static QString thresholdToolTip(int slider);
    const dtmf::DtmfDecoder& decoder() const { return decoder_; }

private:
    DtmfLogState& s_;
    Params& params_;
    Services services_;
    dtmf::DtmfDecoder decoder_;
    int decoderRate_ = 0;
    int decoderChannels_ = 0;
    // The latest block was the station's own: the decoder starts afresh
    // with the next one heard.
    bool onAir_ = false;
    std::optional<qint64> lastDigitMs_;
    void selectRow(int row);
    // The slider's texts and the decoder's threshold, from its value.
    void showThreshold();
    CaptureKeeper* captureKeeper_ = nullptr;
};

} // namespace ondrix
