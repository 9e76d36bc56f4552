#include "audio/sounddevices.h"

namespace ondrix {

const QString SoundDeviceChoice::kInputKey = QStringLiteral("EntreeAudio");
const QString SoundDeviceChoice::kOutputKey = QStringLiteral("SortieAudio");

SoundDeviceChoice::SoundDeviceChoice(SoundDevicesState& state, ShellState& shell, Params& params,
                                     Services services)
    : s_(state), shell_(shell), params_(params), svc_(services) {}

void SoundDeviceChoice::declareSettings(SettingsRegistry& registry) {
    auto s = registry.owner(QStringLiteral("sound devices"));
    s.param(23).param(24).key(SettingKey::station(kInputKey)).key(SettingKey::station(kOutputKey));
    s.apply(LoadStep::SoundSearch, SettingKey::station(kInputKey),
            [this](const SettingsApplying&) { ChercherCartesEntree(); });
    s.apply(LoadStep::SoundOutputSearch, SettingKey::station(kOutputKey),
            [this](const SettingsApplying&) { ChercherCartesSortie(); });
    s.apply(LoadStep::SoundInput, 23, [this](const SettingsApplying& a) {
        // The stored texts stay as read: a card missing for one run must not
        // erase the choice.
        const int i = positionOf(s_.inputIds, a.station(kInputKey), a.param(23));
        if (i != s_.input.index)
            a.react("ComboAudioIN");
        applyInput(i);
        params_.set(23, a.param(23));
        params_.station.insert(kInputKey, a.station(kInputKey));
    });
    s.apply(LoadStep::SoundOutput, 24, [this](const SettingsApplying& a) {
        const int i = positionOf(s_.outputIds, a.station(kOutputKey), a.param(24));
        if (i != s_.output.index)
            a.react("ComboAudioOUT");
        applyOutput(i);
        params_.set(24, a.param(24));
        params_.station.insert(kOutputKey, a.station(kOutputKey));
    });
}

int SoundDeviceChoice::positionOf(const QStringList& ids, const QString& id,
                                  const QString& position) {
    if (!id.isEmpty()) {
        const auto i = ids.indexOf(id);
        if (i >= 0)
            return static_cast<int>(i);
        return -1;
    }
    const auto n = SettingsApplying::integer(position);
    if (n && *n >= 0 && *n < ids.size())
        return *n;
    return -1;
}

void SoundDeviceChoice::fill(ComboState& combo, QStringList& ids, const QList<SoundDevice>& devices,
                             const QString& caption) {
    shell_.loadingCaption = caption;
    combo.items.clear();
    ids.clear();
    const int n = static_cast<int>(devices.size());
    for (int i = 0; i < n; ++i) {
        combo.items << devices[i].name;
        ids << devices[i].id;
        shell_.loadingCaption = caption + QStringLiteral("\r\n") + QString::number(i + 1) +
                                QStringLiteral("/") + QString::number(n);
    }
    if (combo.index >= combo.items.size())
        combo.index = -1;
    combo.text = combo.index >= 0 ? combo.items[combo.index] : QString();
    s_.mixerButtonsVisible = svc_.launcher.hasMixer();
}

void SoundDeviceChoice::ChercherCartesEntree() {
    fill(s_.input, s_.inputIds, svc_.devices.inputs(),
         QStringLiteral("Recherche des cartes son d'acquisition..."));
}

void SoundDeviceChoice::ChercherCartesSortie() {
    fill(s_.output, s_.outputIds, svc_.devices.outputs(),
         QStringLiteral("Recherche des cartes son de sortie audio..."));
}

void SoundDeviceChoice::applyInput(int index) {
    s_.input.index = index >= 0 && index < s_.input.items.size() ? index : -1;
    s_.input.text = s_.input.index >= 0 ? s_.input.items[s_.input.index] : QString();
    s_.inputLabel = QStringLiteral("Sélectionner l'entrée audio : ") +
                    QString::number(std::max(0, s_.input.index));
    if (onInputChosen)
        onInputChosen(s_.input.index);
}

void SoundDeviceChoice::applyOutput(int index) {
    s_.output.index = index >= 0 && index < s_.output.items.size() ? index : -1;
    s_.output.text = s_.output.index >= 0 ? s_.output.items[s_.output.index] : QString();
    s_.outputLabel = QStringLiteral("Sélectionner la sortie audio : ") +
                     QString::number(std::max(0, s_.output.index));
    svc_.devices.useOutput(s_.output.index >= 0 ? s_.outputIds[s_.output.index] : QString());
}

void SoundDeviceChoice::ComboAudioIN_Change(int index) {
    if (index < 0 || index >= s_.input.items.size())
        return;
    applyInput(index);
    params_.set(23, QString::number(index));
    params_.station.insert(kInputKey, s_.inputIds[index]);
}

void SoundDeviceChoice::ComboAudioOUT_Change(int index) {
    if (index < 0 || index >= s_.output.items.size())
        return;
    applyOutput(index);
    params_.set(24, QString::number(index));
    params_.station.insert(kOutputKey, s_.outputIds[index]);
}

void SoundDeviceChoice::ImgParamIN_Click() {
    if (svc_.launcher.hasMixer())
        svc_.launcher.openMixer(Launcher::MixerPage::Inputs);
}

void SoundDeviceChoice::ImgParamOUT_Click() {
    if (svc_.launcher.hasMixer())
        svc_.launcher.openMixer(Launcher::MixerPage::Outputs);
}

void SoundDeviceChoice::devicesChanged(bool listening) {
    if (listening)
        return;
    const QString in =
        s_.input.index >= 0 ? s_.inputIds[s_.input.index] : params_.station.value(kInputKey);
    const QString out =
        s_.output.index >= 0 ? s_.outputIds[s_.output.index] : params_.station.value(kOutputKey);
    const QString caption = shell_.loadingCaption;
    ChercherCartesEntree();
    ChercherCartesSortie();
    shell_.loadingCaption = caption;
    applyInput(positionOf(s_.inputIds, in, params_.get(23)));
    applyOutput(positionOf(s_.outputIds, out, params_.get(24)));
}

} // namespace ondrix
