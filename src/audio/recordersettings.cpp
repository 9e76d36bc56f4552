// The recorder's keys: the squelch threshold, the panel's pre-gain, smallest
// file kept and name template, and ([Station], unknown to the Windows
// version) the capture's rate and channels, so a window-less station records
// as it was set up, and the limits that keep recordings from filling the disk.

#include "audio/recorder.h"

namespace ondrix {

namespace {
const QString kRate = QStringLiteral("FrequenceEnreg");
const QString kStereo = QStringLiteral("StereoEnreg");
} // namespace

void Recorder::declareSettings(SettingsRegistry& registry) {
    auto s = registry.owner(QStringLiteral("recorder"));
    s.param(Params::kSquelch)
        .param(Params::kPreGain)
        .param(Params::kMinRecordKo)
        .param(Params::kNameTemplate);
    s.key(SettingKey::station(kRate), QStringLiteral("22050"),
          [](const QString& t) { return RecorderState::kRates.contains(t.trimmed()); });
    s.key(SettingKey::station(kStereo), QStringLiteral("0"), [](const QString& t) {
        return t.trimmed() == QLatin1String("0") || t.trimmed() == QLatin1String("1");
    });
    audio::declareRetentionSettings(s);
    // The squelch: a value outside the slider's range is brought into it; no
    // number leaves the slider as it is.
    s.apply(LoadStep::Radio, Params::kSquelch, [this](const SettingsApplying& a) {
        if (const auto v = SettingsApplying::integer(a.param(Params::kSquelch))) {
            a.react("SliderSquelch");
            SliderSquelch_Change(*v);
        }
    });
    s.apply(LoadStep::SoundInput, SettingKey::station(kRate), [this](const SettingsApplying& a) {
        RecorderRate_Change(
            static_cast<int>(RecorderState::kRates.indexOf(a.station(kRate).trimmed())));
    });
    s.apply(LoadStep::SoundInput, SettingKey::station(kStereo), [this](const SettingsApplying& a) {
        ChkStereo_Click(a.station(kStereo).trimmed() == QLatin1String("1"));
    });
    s.saver([this] {
        params_.set(Params::kSquelch, QString::number(recorder_.squelch.value));
        params_.station.insert(kRate, recorder_.rate.text);
        params_.station.insert(kStereo,
                               recorder_.stereo ? QStringLiteral("1") : QStringLiteral("0"));
    });
}

} // namespace ondrix
