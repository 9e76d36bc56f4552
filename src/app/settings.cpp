#include "app/settings.h"

#include <QDir>

#include <algorithm>

namespace ondrix {

const QString Settings::kFileName = QStringLiteral("parametres.ini");
const QString Settings::kSectionParams = QStringLiteral("Params");
const QString Settings::kSectionOM = QStringLiteral("Informations OM");
const QString Settings::kSectionStation = QStringLiteral("Station");

namespace {

QString paramKey(int i) {
    return QStringLiteral("Param") + QString::number(i);
}
QString omKey(int i) {
    return QStringLiteral("ParamOM") + QString::number(i);
}
} // namespace

Settings::Settings(ShellState& shell, Params& params, Sleeper& sleeper)
    : shell_(shell), params_(params), sleeper_(sleeper),
      file_(std::make_unique<IniFile>(QString())) {}

void Settings::setAppDir(const QString& dir) {
    file_ = std::make_unique<IniFile>(QDir(dir).filePath(kFileName));
}

void Settings::pause(int ms) {
    sleeper_.sleepMs(ms);
}

void Settings::advance(float steps) {
    auto& pb = shell_.loadingProgress;
    pb.value = std::clamp(pb.value + steps, pb.min, pb.max);
}

void Settings::readValues() {
    // A missing key reads empty, as the Windows calls read it.
    for (int i = 0; i < Params::kCount; ++i) {
        const QString text = file_->LireCle(kSectionParams, paramKey(i));
        params_.set(i, registry_.valueRead(SettingKey::param(i), text, !text.isEmpty()));
    }
    // Here a key present but empty is a value of its own.
    for (const SettingKey& key : registry_.stationKeys()) {
        params_.station.insert(key.name,
                               registry_.valueRead(key, file_->LireCle(kSectionStation, key.name),
                                                   file_->hasKey(kSectionStation, key.name)));
    }
}

void Settings::LireINI() {
    shell_.loadingCaption = QStringLiteral("Lecture des paramètres...");
    status_ = file_->load();
    readValues();
    // Values are applied as read: a control's reaction may store its own
    // value in another key before that key's turn comes (recording between
    // sendings sets the priority, a file's duration the period), and the
    // operator's saved choice must still win.
    const Params read = params_;
    const SettingsApplying applying(read, onReaction);
    for (const LoadingStep& step : SettingsRegistry::loadingSteps()) {
        if (!step.caption.isEmpty())
            shell_.loadingCaption = step.caption;
        registry_.applyStep(step, applying);
        for (const LoadingBeat& beat : step.after) {
            if (!beat.caption.isEmpty())
                shell_.loadingCaption = beat.caption;
            if (beat.advance != 0.0f)
                advance(beat.advance);
            if (beat.pauseMs > 0)
                pause(beat.pauseMs);
        }
    }
    LireInfosOM();
}

void Settings::LireInfosOM() {
    shell_.loadingCaption = QStringLiteral("Lecture des informations opérateur...");
    // With no readable file the fields keep the prompts they start with.
    if (status_ != IniFile::LoadStatus::Ok)
        return;
    for (int i = 0; i < Params::kOmCount; ++i)
        params_.setOM(i, file_->LireCle(kSectionOM, omKey(i)));
}

void Settings::SauverParam() {
    registry_.save();
}

void Settings::EcrireInfosOM() {
    for (int i = 0; i < Params::kOmCount; ++i)
        file_->setValue(kSectionOM, omKey(i), params_.getOM(i));
}

bool Settings::EcrireINI() {
    SauverParam();
    for (int i = 0; i < Params::kCount; ++i)
        file_->setValue(kSectionParams, paramKey(i), params_.get(i));
    EcrireInfosOM();
    // Last, so a file written fresh keeps the Windows version's sections first.
    for (const SettingKey& key : registry_.stationKeys()) {
        const auto value = params_.station.constFind(key.name);
        file_->setValue(kSectionStation, key.name,
                        value != params_.station.cend() ? *value
                                                        : registry_.find(key)->defaultValue);
    }
    return file_->save();
}

void Settings::autosaveTick() {
    if (autosaveTicks_ == kAutosaveTicks) {
        EcrireINI();
        autosaveTicks_ = 0;
    } else {
        ++autosaveTicks_;
    }
}

} // namespace ondrix
