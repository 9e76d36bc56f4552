// The radio link's keys of the settings file: PTT line, keying mode, port and
// the device behind it, carrier detect, the number of ports a search tries,
// and the timing of the keyed line ([Station]: the Windows version has none).

#include "radiolink/radiolink.h"

namespace ondrix {

namespace {
// A whole number of at least 0; the control's own range then applies.
bool isCount(const QString& text) {
    const auto v = SettingsApplying::integer(text);
    return v && *v >= 0;
}
const QString kLead = QStringLiteral("DelaiPTT");
const QString kTail = QStringLiteral("MaintienPTT");
const QString kLimit = QStringLiteral("DureeMaxEmission");
} // namespace

const QString RadioLink::kPortSerieKey = QStringLiteral("PortSerie");

void RadioLink::declareSettings(SettingsRegistry& registry) {
    using P = Params;
    auto s = registry.owner(QStringLiteral("radio link"));
    s.param(P::kPTTLine)
        .param(P::kKeying)
        .param(P::kCarrierLine)
        .param(P::kCarrierDetect)
        // Param42 is edited by hand to change how far a search goes.
        .param(P::kPortsToScan, QStringLiteral("32"))
        // Opened by the start-up once everything is applied.
        .param(P::kPort)
        // Port numbers follow the devices present: the device chosen is
        // found again at start-up by this, whatever its number then.
        .key(SettingKey::station(kPortSerieKey))
        .key(SettingKey::station(kLead), QStringLiteral("0"), isCount)
        .key(SettingKey::station(kTail), QStringLiteral("0"), isCount)
        .key(SettingKey::station(kLimit), QStringLiteral("0"), isCount);

    s.apply(LoadStep::Radio, P::kPTTLine, [this](const SettingsApplying& a) {
        a.combo(radio_.pttLine, a.param(P::kPTTLine), "ComboModeCOMPTT",
                [this](int i) { ComboModeCOMPTT_Change(i); });
    });
    s.apply(LoadStep::Radio, P::kCarrierLine, [this](const SettingsApplying& a) {
        a.combo(radio_.carrierLine, a.param(P::kCarrierLine), "ComboModeCOMCOR",
                [this](int i) { ComboModeCOMCOR_Change(i); });
    });
    s.apply(LoadStep::Radio, P::kKeying, [this](const SettingsApplying& a) {
        if (a.param(P::kKeying) == QLatin1String("VOX ON")) {
            if (!radio_.voxKeying()) {
                a.react("OptVOX");
                OptVOX_Click();
            }
        } else if (!radio_.serialKeying()) {
            a.react("OptPORTCOM");
            OptPORTCOM_Click();
        }
    });
    // Serial keying is the window's default, so choosing it writes nothing;
    // written at every save, a fresh install's file still says it.
    s.saver([this] {
        params_.set(P::kKeying,
                    radio_.serialKeying() ? QStringLiteral("COM") : QStringLiteral("VOX ON"));
    });

    s.apply(LoadStep::Radio, P::kCarrierDetect, [this](const SettingsApplying& a) {
        const bool cor = a.param(P::kCarrierDetect) == QLatin1String("COR ON");
        if (cor != radio_.carrierDetectOn) {
            a.react("ChkCOR");
            ChkCOR_Click(cor);
        }
        radio_.carrierLine.enabled = cor;
    });
    s.apply(LoadStep::Radio, SettingKey::station(kLead), [this](const SettingsApplying& a) {
        DelaiPTT_Change(SettingsApplying::integer(a.station(kLead)).value_or(0));
    });
    s.apply(LoadStep::Radio, SettingKey::station(kTail), [this](const SettingsApplying& a) {
        MaintienPTT_Change(SettingsApplying::integer(a.station(kTail)).value_or(0));
    });
    s.apply(LoadStep::Radio, SettingKey::station(kLimit), [this](const SettingsApplying& a) {
        DureeMaxEmission_Change(SettingsApplying::integer(a.station(kLimit)).value_or(0));
    });
    s.saver([this] {
        params_.station.insert(kLead, QString::number(radio_.pttLeadMs));
        params_.station.insert(kTail, QString::number(radio_.pttTailMs));
        params_.station.insert(kLimit, QString::number(radio_.transmitLimitS));
    });
}

} // namespace ondrix
