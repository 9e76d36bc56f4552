/*
 * Keeps the chosen audio input and output of the Audio page and the combo state that shows them.
 * declareSettings registers the position params and the [Station] id keys; its load steps fill the
 * device lists and then resolve each stored choice with choiceOf, applying it and writing the
 * stored texts back unchanged. applyInput and applyOutput are the single path that sets a combo's
 * index, text, remembered name and label. The combo handlers, devicesChanged and loading all go
 * through them. absentInput and absentOutput report a chosen id that the current list lacks.
 */
#include "audio/sounddevices.h"

#include <algorithm>

namespace ondrix {

const QString SoundDeviceChoice::kInputKey = QStringLiteral("EntreeAudio");
const QString SoundDeviceChoice::kOutputKey = QStringLiteral("SortieAudio");

SoundDeviceChoice::SoundDeviceChoice(SoundDevicesState& state, ShellState& shell, Params& params,
                                     Services services)
    : s_(state), shell_(shell), params_(params), svc_(services) {}

void SoundDeviceChoice::declareSettings(SettingsRegistry& registry) {
    auto s = registry.owner(QStringLiteral("sound devices"));
    s.param(Params::kAudioIn)
        .param(Params::kAudioOut)
        .key(SettingKey::station(kInputKey))
        .key(SettingKey::station(kOutputKey));
    s.apply(LoadStep::SoundSearch, SettingKey::station(kInputKey),
            [this](const SettingsApplying&) { ChercherCartesEntree(); });
    s.apply(LoadStep::SoundOutputSearch, SettingKey::station(kOutputKey),
            [this](const SettingsApplying&) { ChercherCartesSortie(); });
    // The reaction on ComboAudioIN is requested only when the resolved id differs from the current
    // choice.
    s.apply(LoadStep::SoundInput, 23, [this](const SettingsApplying& a) {
        // The stored texts stay as read: a card missing for one run must not
        // erase the choice.
        const QString id = choiceOf(s_.inputIds, a.station(kInputKey), a.param(Params::kAudioIn));
        if (id != s_.inputChoice)
            a.react("ComboAudioIN");
        applyInput(id);
        params_.set(Params::kAudioIn, a.param(Params::kAudioIn));
        params_.station.insert(kInputKey, a.station(kInputKey));
    });
    s.apply(LoadStep::SoundOutput, 24, [this](const SettingsApplying& a) {
        const QString id =
            choiceOf(s_.outputIds, a.station(kOutputKey), a.param(Params::kAudioOut));
        if (id != s_.outputChoice)
            a.react("ComboAudioOUT");
        applyOutput(id);
        params_.set(Params::kAudioOut, a.param(Params::kAudioOut));
        params_.station.insert(kOutputKey, a.station(kOutputKey));
    });
}

// The stored id wins even when it is not listed. Otherwise the position is used: with ids
// {"a","b"} and position "1" the result is "b", while "5" or "-1" gives an empty id, which means
// the system default.
QString SoundDeviceChoice::choiceOf(const QStringList& ids, const QString& id,
                                    const QString& position) {
    if (!id.isEmpty())
        return id;
    const auto n = SettingsApplying::integer(position);
    if (n && *n >= 0 && *n < ids.size())
        return ids[*n];
    return {};
}

namespace {
// Where a choice shows in its list: the device chosen, or with none the
// system's default one, which is what is used then.
int shownPosition(const QStringList& ids, const QString& choice, const QString& fallback) {
    // Gives -1 when the device, or the default when there is no choice, is not in the list.
    return static_cast<int>(ids.indexOf(choice.isEmpty() ? fallback : choice));
}

QString absentName(const QStringList& ids, const QString& choice, const QString& name) {
    // Not listed is absent, lists not known yet included: a sound started
    // then would key the transmitter before the server could refuse it.
    if (choice.isEmpty() || ids.contains(choice))
        return {};
    // Falls back to the id when no name was ever remembered for the choice.
    return name.isEmpty() ? choice : name;
}
} // namespace

// The caption is rewritten for each device, for example the caption, a line break, then "3/5".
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
    // An index past the new list is reset to -1 so that combo.text is never read out of range.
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

void SoundDeviceChoice::applyInput(const QString& id) {
    // changed is computed before the assignment so the listener hears only a real change;
    // re-applying the same id is silent.
    const bool changed = id != s_.inputChoice;
    s_.inputChoice = id;
    s_.input.index = shownPosition(s_.inputIds, id, svc_.devices.defaultInput());
    s_.input.text = s_.input.index >= 0 ? s_.input.items[s_.input.index] : QString();
    // The remembered name changes only when the chosen device is listed; an absent id keeps its
    // earlier name, so absentInput can still show it.
    if (!id.isEmpty() && s_.input.index >= 0)
        s_.inputChoiceName = s_.input.text;
    else if (id.isEmpty())
        s_.inputChoiceName.clear();
    s_.inputLabel = QStringLiteral("Sélectionner l'entrée audio : ") +
                    QString::number(std::max(0, s_.input.index));
    if (changed && listener_)
        listener_->inputChosen();
}

void SoundDeviceChoice::applyOutput(const QString& id) {
    s_.outputChoice = id;
    s_.output.index = shownPosition(s_.outputIds, id, svc_.devices.defaultOutput());
    s_.output.text = s_.output.index >= 0 ? s_.output.items[s_.output.index] : QString();
    if (!id.isEmpty() && s_.output.index >= 0)
        s_.outputChoiceName = s_.output.text;
    else if (id.isEmpty())
        s_.outputChoiceName.clear();
    s_.outputLabel = QStringLiteral("Sélectionner la sortie audio : ") +
                     QString::number(std::max(0, s_.output.index));
    // A chosen card that is absent is still the one asked for: the sound
    // fails rather than go to the default card.
    svc_.devices.useOutput(id);
}

QString SoundDeviceChoice::absentOutput() const {
    return absentName(s_.outputIds, s_.outputChoice, s_.outputChoiceName);
}

QString SoundDeviceChoice::absentInput() const {
    return absentName(s_.inputIds, s_.inputChoice, s_.inputChoiceName);
}

void SoundDeviceChoice::ComboAudioIN_Change(int index) {
    // An index outside the list is ignored and changes nothing.
    if (index < 0 || index >= s_.input.items.size())
        return;
    applyInput(s_.inputIds[index]);
    // The position and the device id are both stored, so either can restore the choice later.
    params_.set(Params::kAudioIn, QString::number(index));
    params_.station.insert(kInputKey, s_.inputIds[index]);
}

void SoundDeviceChoice::ComboAudioOUT_Change(int index) {
    if (index < 0 || index >= s_.output.items.size())
        return;
    applyOutput(s_.outputIds[index]);
    params_.set(Params::kAudioOut, QString::number(index));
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

void SoundDeviceChoice::devicesChanged() {
    // fill overwrites the loading caption, so it is saved here and put back after both lists are
    // refilled.
    const QString caption = shell_.loadingCaption;
    ChercherCartesEntree();
    ChercherCartesSortie();
    shell_.loadingCaption = caption;
    // The stored ids are re-applied to find their rows in the new lists; since the id is
    // unchanged, the listener is not called from here.
    applyInput(s_.inputChoice);
    applyOutput(s_.outputChoice);
}

} // namespace ondrix
