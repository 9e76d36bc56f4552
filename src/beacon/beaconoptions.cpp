#include "beacon/beaconoptions.h"

#include "core/vbtext.h"

namespace ondrix {

namespace {
constexpr int kPrioriteHaute = 0;
constexpr int kPrioriteNormale = 2;
} // namespace

BeaconOptions::BeaconOptions(State state, Params& params, Services services)
    : options_(state.options), shell_(state.shell), cycle_(state.cycle), params_(params),
      s_(services) {}

void BeaconOptions::TxtTpsMax_Change(const QString& text) {
    cycle_.longestPeriodText = isNumeric(text) ? text : QStringLiteral("1800");
}

void BeaconOptions::chkRec_Click(bool checked) {
    options_.recordBetweenSendings = checked;
    if (!options_.recorderOpen)
        s_.recorder.show();
    else
        s_.recorder.ECOUTE();
    if (checked) {
        params_.set(Params::kRec, QStringLiteral("REC ON"));
        ComboPriorite_Change(kPrioriteHaute);
        showPage(shell_, ShellState::kAudioPage);
    } else {
        params_.set(Params::kRec, QStringLiteral("REC OFF"));
        ComboPriorite_Change(kPrioriteNormale);
        showPage(shell_, ShellState::kGeneralPage);
    }
}

void BeaconOptions::ComboPriorite_Change(int index) {
    options_.priorityIndex = index;
    if (index >= 0 && index < OptionsState::kPriorities.size()) {
        if (s_.priority.set(index)) {
            options_.priorityRefusal.clear();
        } else {
            // Refused, the priority stays as it was: the list shows that one,
            // and its page says why, in place of a box at every attempt. The
            // choice is still stored, to be asked for at the next start.
            options_.priorityIndex = s_.priority.current();
            options_.priorityRefusal =
                QStringLiteral("Le système a refusé « ") + OptionsState::kPriorities[index] +
                QStringLiteral(" » : la priorité en vigueur reste « ") +
                OptionsState::kPriorities.value(options_.priorityIndex) + QStringLiteral(" ».");
        }
    }
    params_.set(Params::kPriority, QString::number(index));
}

} // namespace ondrix
