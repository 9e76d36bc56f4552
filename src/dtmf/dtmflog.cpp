/*
 * Logs the DTMF digits heard on the receiver, and drives the decoder and the settings behind the
 * decoding switch and threshold slider. Captured blocks enter feed(), which starts the decoder
 * again whenever the rate or channel count changes and resets it while the station transmits. The
 * decoder calls ChiffreDTMFRecu for each digit, which adds a time row and a digit row, selects the
 * new row and turns the indicator on. indicatorTick turns the indicator off once the timer
 * interval has passed since the latest digit. The switch and threshold are stored in Param45 and
 * Param46 as they change, and again by the saver.
 */
#include "dtmf/dtmflog.h"

#include <QDate>
#include <QTime>

#include <algorithm>

namespace ondrix {

namespace {
constexpr int kDecodingParam = 45;
constexpr int kThresholdParam = 46;

// Lower-case a to d become their capitals (for example 'b' becomes 'B'). Any other code outside
// the sixteen keys gives none, and ChiffreDTMFRecu then logs nothing.
std::optional<QChar> digitOf(int code) {
    if (code >= 'a' && code <= 'd')
        code -= 'a' - 'A';
    if ((code >= '0' && code <= '9') || code == '*' || code == '#' || (code >= 'A' && code <= 'D'))
        return QChar(code);
    return std::nullopt;
}
} // namespace

// The slider's default must map to the decoder's own default threshold; this is checked at compile
// time.
static_assert(DtmfReception::thresholdDbfs(DtmfLogState::kDefaultThreshold) ==
              dtmf::DtmfDecoder::kDefaultThresholdDbfs);

DtmfReception::DtmfReception(DtmfLogState& state, Params& params, Services services)
    : s_(state), params_(params), services_(services) {
    // Sends the slider's starting threshold to the decoder before any block is fed.
    showThreshold();
    decoder_.onDigit = [this](char digit) { ChiffreDTMFRecu(digit); };
}

void DtmfReception::declareSettings(SettingsRegistry& registry) {
    auto s = registry.owner(QStringLiteral("DTMF"));
    s.param(kDecodingParam).param(kThresholdParam);
    s.apply(LoadStep::Radio, kDecodingParam, [this](const SettingsApplying& a) {
        // Only "1", after trimming, means on; any other text, including an empty one, means off.
        // The reaction runs only when this differs from the current state.
        const bool on = a.param(kDecodingParam).trimmed() == QLatin1String("1");
        if (on != s_.decoding) {
            a.react("CheckDTMF");
            CheckDTMF_Click(on);
        }
    });
    s.apply(LoadStep::Radio, kThresholdParam, [this](const SettingsApplying& a) {
        // Out of range: brought into it; no number: the slider stays.
        if (const auto v = SettingsApplying::integer(a.param(kThresholdParam))) {
            a.react("SeuilDTMF2");
            SeuilDTMF2_Change(*v);
        }
    });
    s.saver([this] {
        params_.set(kDecodingParam, s_.decoding ? QStringLiteral("1") : QStringLiteral("0"));
        params_.set(kThresholdParam, QString::number(s_.threshold.value));
    });
}

QString DtmfReception::stamp(const QDateTime& when) {
    const QTime t = when.time();
    // Hours, minutes and seconds have no leading zeros: 9 h 5 min 3 s is written as "9:5:3" after
    // the date and " - ".
    return when.date().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - ") +
           QString::number(t.hour()) + QLatin1Char(':') + QString::number(t.minute()) +
           QLatin1Char(':') + QString::number(t.second());
}

void DtmfReception::ChiffreDTMFRecu(int code) {
    const auto digit = digitOf(code);
    if (!digit)
        return;
    s_.times.append(stamp(services_.clock.now()));
    s_.digits.append(QString(*digit));
    // A station left for weeks keeps the newest rows; both lists lose the
    // same oldest ones.
    const qsizetype excess = s_.times.size() - DtmfLogState::kMaxRows;
    if (excess > 0) {
        s_.times.remove(0, excess);
        s_.digits.remove(0, excess);
        s_.droppedRows += excess;
    }
    // Both lists share this index, so the newest digit and its time are selected together.
    s_.selectedRow = static_cast<int>(s_.times.size()) - 1;
    s_.indicator = kIndicatorOn;
    lastDigitMs_ = services_.clock.monotonicMs();
    // While decoding, the timer lets indicatorTick turn the indicator back off.
    s_.indicatorTimer.enabled = s_.decoding;
    services_.events.publish(EventKind::DtmfReceived, QStringLiteral("DTMF reçu : ") + *digit);
}

void DtmfReception::CheckDTMF_Click(bool checked) {
    s_.decoding = checked;
    params_.set(kDecodingParam, checked ? QStringLiteral("1") : QStringLiteral("0"));
    // Off: the indicator keeps its colour.
    s_.indicatorTimer.enabled = checked && s_.indicator == kIndicatorOn;
    // Clearing the remembered rate and channels makes the next heard block start the decoder
    // afresh.
    if (!checked) {
        decoder_.stop();
        decoderRate_ = decoderChannels_ = 0;
    }
    if (captureKeeper_)
        captureKeeper_->keepCapture(checked);
}

QString DtmfReception::thresholdToolTip(int slider) {
    return QStringLiteral("Niveau minimal de chaque tonalité : ") +
           QString::number(thresholdDbfs(slider)) + QStringLiteral(" dBFS");
}

void DtmfReception::showThreshold() {
    auto& t = s_.threshold;
    s_.thresholdLabel =
        QStringLiteral("Seuil : ") + QString::number(t.value) + QStringLiteral("dB");
    t.toolTip = thresholdToolTip(t.value);
    decoder_.setThresholdDbfs(thresholdDbfs(t.value));
}

void DtmfReception::SeuilDTMF2_Change(int value) {
    auto& t = s_.threshold;
    // Values outside the slider's range are clamped to its nearest bound before they are stored.
    t.value = std::clamp(value, t.min, t.max);
    params_.set(kThresholdParam, QString::number(t.value));
    showThreshold();
}

void DtmfReception::selectRow(int row) {
    // A row outside the lists is ignored, and the selection stays where it was.
    if (row >= 0 && row < s_.times.size())
        s_.selectedRow = row;
}

void DtmfReception::ListDTMF_Click(int row) {
    selectRow(row);
}

void DtmfReception::ListHDTMF_Click(int row) {
    selectRow(row);
}

qint64 DtmfReception::msToIndicator() const {
    if (!lastDigitMs_)
        return 0;
    // Time left until the interval has passed since the latest digit, and never negative. For
    // example, a digit at 10000 ms, an interval of 1500 and a current time of 11000 leave 500.
    // With no digit yet, the result is 0.
    return std::max<qint64>(0, *lastDigitMs_ + s_.indicatorTimer.interval -
                                   services_.clock.monotonicMs());
}

void DtmfReception::indicatorTick() {
    if (!s_.decoding) {
        s_.indicatorTimer.enabled = false;
        return;
    }
    // Red for a whole 1.5 s after the latest digit, however the ticks fall.
    if (msToIndicator() > 0)
        return;
    s_.indicator = kIndicatorOff;
    s_.indicatorTimer.enabled = false;
}

void DtmfReception::feed(std::span<const std::int16_t> block, int channels, int rate, bool heard) {
    if (!s_.decoding)
        return;
    if (!heard) {
        // Its own tones would be logged as heard: nothing is decoded on the
        // air, and what was half heard before is forgotten.
        if (!onAir_ && decoder_.running())
            decoder_.reset();
        onAir_ = true;
        return;
    }
    onAir_ = false;
    // A failed start leaves the decoder stopped and the remembered rate unchanged, so the next
    // heard block tries to start it again.
    if (!decoder_.running() || rate != decoderRate_ || channels != decoderChannels_) {
        if (!decoder_.start(rate, channels))
            return;
        decoderRate_ = rate;
        decoderChannels_ = channels;
    }
    decoder_.feed(block);
}

} // namespace ondrix
