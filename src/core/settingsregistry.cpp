/*
 * Implements the settings registry: features declare their keys with defaults and checks, tie
 * appliers to the fixed loading steps, and add savers, all under an owner name. At load, valueRead
 * filters each raw value against its declaration, and applyStep runs one step's appliers in that
 * step's key order before the remaining ones. Placeholders made by keptAsRead pass the file's text
 * through untouched until a real declaration takes them over. problems() cross-checks the
 * declarations against Params and the step table.
 */
#include "core/settingsregistry.h"

#include "core/vbtext.h"

#include <algorithm>
#include <cmath>

namespace ondrix {

// This text is used in every line problems() reports, as "Param12" or "[Station] DelaiPTT".
QString SettingKey::text() const {
    return kind == Kind::Param ? QStringLiteral("Param") + QString::number(index)
                               : QStringLiteral("[Station] ") + name;
}

// Keys of different kinds never match; Param keys compare by index, and station names ignore case,
// so "delaiptt" equals "DelaiPTT".
bool SettingKey::operator==(const SettingKey& other) const {
    if (kind != other.kind)
        return false;
    return kind == Kind::Param ? index == other.index
                               : name.compare(other.name, Qt::CaseInsensitive) == 0;
}

// With no reaction hook set, nothing is reported and the change is still applied by the caller.
void SettingsApplying::react(const char* control) const {
    if (onReaction_)
        onReaction_(QString::fromLatin1(control));
}

// Text missing from the list falls back to the first item, or to -1 for an empty list; the
// reaction runs only when that index differs from the current one. With items {"A","B"}, text "C"
// and current index 0, the result is 0 and nothing happens.
void SettingsApplying::combo(const ComboState& combo, const QString& text, const char* control,
                             const std::function<void(int)>& reaction) const {
    int index = static_cast<int>(combo.items.indexOf(text));
    if (index < 0)
        index = combo.items.isEmpty() ? -1 : 0;
    if (index != combo.index) {
        react(control);
        reaction(index);
    }
}

// Text that is not a number, lies outside [min, max] or equals the current value leaves the slider
// alone, with no reaction reported.
void SettingsApplying::slider(const SliderState& slider, const QString& text, const char* control,
                              const std::function<void(int)>& reaction) const {
    const auto v = integer(text);
    if (!v || *v < slider.min || *v > slider.max || *v == slider.value)
        return;
    react(control);
    reaction(*v);
}

// Rejects non-finite values and magnitudes past the int range before narrowing, so the cast cannot
// overflow; the value is rounded by roundEven.
std::optional<int> SettingsApplying::integer(const QString& text) {
    const auto v = toNumber(text);
    if (!v || !std::isfinite(*v) || std::abs(*v) > 2147483647.0)
        return std::nullopt;
    return static_cast<int>(roundEven(*v));
}

SettingsRegistry::Owner& SettingsRegistry::Owner::key(const SettingKey& key,
                                                      const QString& defaultValue,
                                                      const Accept& accept) {
    // A feature built at last takes its keys over from their placeholder,
    // whichever was declared first.
    for (KeyDecl& decl : registry_.keys_) {
        // A placeholder is overwritten in place, keeping its position in keys_, and stops being
        // kept as read. Duplicate real declarations are not refused here; problems() reports them.
        if (decl.keptAsRead && decl.key == key) {
            decl = {name_, key, defaultValue, accept, false};
            return *this;
        }
    }
    registry_.keys_.push_back({name_, key, defaultValue, accept, false});
    return *this;
}

// Declares Param first .. first+count-1; a count of zero or less declares nothing.
SettingsRegistry::Owner& SettingsRegistry::Owner::params(int first, int count) {
    for (int i = first; i < first + count; ++i)
        param(i);
    return *this;
}

// Adds placeholders only for indices nobody declared yet, so an earlier real declaration is never
// shadowed.
SettingsRegistry::Owner& SettingsRegistry::Owner::keptAsRead(int first, int count) {
    for (int i = first; i < first + count; ++i) {
        if (!registry_.find(SettingKey::param(i)))
            registry_.keys_.push_back({name_, SettingKey::param(i), {}, {}, true});
    }
    return *this;
}

SettingsRegistry::Owner& SettingsRegistry::Owner::apply(LoadStep step, const SettingKey& key,
                                                        Applier applier) {
    // afterPlaced false: problems() then requires the key to appear in that step's order.
    registry_.appliers_.push_back({name_, step, key, std::move(applier), false});
    return *this;
}

// afterPlaced true: for a station key outside the step's order, run in applyStep's second pass.
SettingsRegistry::Owner&
SettingsRegistry::Owner::applyAfter(LoadStep step, const QString& stationKey, Applier applier) {
    registry_.appliers_.push_back(
        {name_, step, SettingKey::station(stationKey), std::move(applier), true});
    return *this;
}

SettingsRegistry::Owner& SettingsRegistry::Owner::saver(Saver saver) {
    registry_.savers_.push_back(std::move(saver));
    return *this;
}

namespace {

std::vector<SettingKey> paramKeys(std::initializer_list<int> indices) {
    std::vector<SettingKey> keys;
    for (const int i : indices)
        keys.push_back(SettingKey::param(i));
    return keys;
}

std::vector<SettingKey> paramRange(int first, int count) {
    std::vector<SettingKey> keys;
    for (int i = first; i < first + count; ++i)
        keys.push_back(SettingKey::param(i));
    return keys;
}

std::vector<SettingKey> operator+(std::vector<SettingKey> a, const std::vector<SettingKey>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// Built once; each step lists the keys it places, and that list's order is the order appliers run
// in. Param0 is placed twice, by RecentFiles and by Radio.
const std::vector<LoadingStep>& SettingsRegistry::loadingSteps() {
    static const std::vector<LoadingStep> steps{
        // Still under "Lecture des paramètres...": 2 for each of the eight
        // recent-file keys, then 16.
        {LoadStep::RecentFiles, {}, paramKeys({0}), {{{}, 32.0f, 100}}},
        // Param0 here selects the first recent file.
        {LoadStep::Radio,
         QStringLiteral("Application des paramètres..."),
         paramKeys({0, 8, 40, 9, 10, 34, 35, 36, 41, 42, 43, 45, 46}) +
             std::vector<SettingKey>{SettingKey::station(QStringLiteral("DelaiPTT")),
                                     SettingKey::station(QStringLiteral("MaintienPTT")),
                                     SettingKey::station(QStringLiteral("DureeMaxEmission"))},
         {{{}, 15.0f, 100}}},
        {LoadStep::Style,
         QStringLiteral("Application du style..."),
         paramKeys({12, 13, 11, 14, 15}) + paramRange(16, 3) + paramRange(48, 18) + paramKeys({25}),
         {{{}, 15.0f, 100}}},
        {LoadStep::Speech,
         QStringLiteral("Réglage de la synthèse vocale..."),
         paramKeys({26, 27, 28, 30, 31, 33}),
         {{{}, 20.0f, 100}}},
        // The input devices listed, a pause, the output devices, a pause.
        {LoadStep::SoundSearch,
         QStringLiteral("Recherche des cartes son..."),
         {SettingKey::station(QStringLiteral("EntreeAudio"))},
         {{{}, 0.0f, 150}}},
        {LoadStep::SoundOutputSearch,
         {},
         {SettingKey::station(QStringLiteral("SortieAudio"))},
         {{{}, 0.0f, 150}, {{}, 18.0f, 0}}},
        {LoadStep::SoundInput,
         QStringLiteral("Sélection des cartes son..."),
         std::vector<SettingKey>{SettingKey::station(QStringLiteral("FrequenceEnreg")),
                                 SettingKey::station(QStringLiteral("StereoEnreg"))} +
             paramKeys({23}),
         {{QStringLiteral("Sélection des cartes son...\nEntrée"), 0.0f, 100}}},
        {LoadStep::SoundOutput,
         {},
         paramKeys({24}),
         {{QStringLiteral("Sélection des cartes son...\nSortie"), 0.0f, 0}}},
    };
    return steps;
}

const SettingsRegistry::KeyDecl* SettingsRegistry::find(const SettingKey& key) const {
    const auto it =
        std::find_if(keys_.begin(), keys_.end(), [&](const KeyDecl& d) { return d.key == key; });
    return it == keys_.end() ? nullptr : &*it;
}

// Unknown keys and placeholders return the file's text as is; a declared key that is absent, or
// that its accept check rejects, returns its default.
QString SettingsRegistry::valueRead(const SettingKey& key, const QString& text,
                                    bool present) const {
    const KeyDecl* decl = find(key);
    if (!decl || decl->keptAsRead)
        return text;
    if (!present || (decl->accept && !decl->accept(text)))
        return decl->defaultValue;
    return text;
}

// The first pass follows step.order, so appliers run in the table's order whatever order they were
// declared in.
void SettingsRegistry::applyStep(const LoadingStep& step, const SettingsApplying& applying) const {
    for (const SettingKey& key : step.order) {
        for (const ApplierDecl& a : appliers_) {
            if (a.step == step.id && a.key == key)
                a.apply(applying);
        }
    }
    // The second pass runs, in declaration order, the appliers whose key the step does not place.
    for (const ApplierDecl& a : appliers_) {
        if (a.step == step.id &&
            std::find(step.order.begin(), step.order.end(), a.key) == step.order.end())
            a.apply(applying);
    }
}

// Savers run in registration order, which follows the order the modules declared their settings.
void SettingsRegistry::save() const {
    for (const Saver& s : savers_)
        s();
}

std::vector<SettingKey> SettingsRegistry::stationKeys() const {
    std::vector<SettingKey> keys;
    for (const KeyDecl& d : keys_) {
        if (d.key.kind == SettingKey::Kind::Station)
            keys.push_back(d.key);
    }
    return keys;
}

// Returns one line per inconsistency found, empty when the declarations agree.
QStringList SettingsRegistry::problems() const {
    QStringList out;
    for (size_t i = 0; i < keys_.size(); ++i) {
        const KeyDecl& d = keys_[i];
        if (d.key.kind == SettingKey::Kind::Param &&
            (d.key.index < 0 || d.key.index >= Params::kCount))
            out << d.key.text() + QStringLiteral(" (") + d.owner +
                       QStringLiteral(") is not a key of the file");
        // Each earlier declaration of the same key adds its own line, so a key declared three
        // times gives two lines at its third declaration.
        for (size_t j = 0; j < i; ++j) {
            if (keys_[j].key == d.key)
                out << d.key.text() + QStringLiteral(" is declared by ") + keys_[j].owner +
                           QStringLiteral(" and ") + d.owner;
        }
    }
    // Every index 0..kCount-1 needs a declaration; a placeholder counts as one.
    for (int i = 0; i < Params::kCount; ++i) {
        if (!find(SettingKey::param(i)))
            out << SettingKey::param(i).text() + QStringLiteral(" has no owner");
    }
    const auto& steps = loadingSteps();
    for (size_t i = 0; i < appliers_.size(); ++i) {
        const ApplierDecl& a = appliers_[i];
        const KeyDecl* decl = find(a.key);
        if (!decl || decl->owner != a.owner)
            out << a.owner + QStringLiteral(" applies ") + a.key.text() +
                       QStringLiteral(", which ") +
                       (decl ? decl->owner : QStringLiteral("nobody")) + QStringLiteral(" owns");
        else if (decl->keptAsRead)
            out << a.owner + QStringLiteral(" applies ") + a.key.text() +
                       QStringLiteral(", which it keeps as read");
        const auto step = std::find_if(steps.begin(), steps.end(),
                                       [&](const LoadingStep& s) { return s.id == a.step; });
        // An afterPlaced applier passes whenever its step exists; any other applier also needs its
        // key in the step's order.
        if (step == steps.end() ||
            (!a.afterPlaced &&
             std::find(step->order.begin(), step->order.end(), a.key) == step->order.end()))
            out << a.key.text() + QStringLiteral(" is applied at a step that does not place it");
        for (size_t j = 0; j < i; ++j) {
            if (appliers_[j].step == a.step && appliers_[j].key == a.key)
                out << a.key.text() + QStringLiteral(" has two appliers in one step");
        }
    }
    return out;
}

} // namespace ondrix
