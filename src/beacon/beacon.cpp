/*
 * Defines the beacon's static texts as references to its parts' texts, builds the parts from the
 * shared states and services, and links the cycle to its two sendings. Each request is handed to
 * the part that answers it; stopping goes through the sending of the mode shown.
 */
#include "beacon/beacon.h"

#include "beacon/periodbar.h"

namespace ondrix {

// Bound to the parts' own texts, so they exist before any dynamic
// initialisation that reads them.
const QString& Beacon::kMsgModeCOM = SendingTexts::kMsgModeCOM;
const QString& Beacon::kMsgFichierInvalide = FileSending::kMsgFichierInvalide;
const QString& Beacon::kMsgEnvoiSaute = SpeechSending::kMsgEnvoiSaute;
const QString& Beacon::kMsgSortieIndisponible = OutputTroubles::kMsgSortieIndisponible;
const QString& Beacon::kMsgErreurSynthese = SpeechSending::kMsgErreurSynthese;
const QString& Beacon::kMsgSyntheseIndisponible = SpeechSending::kMsgSyntheseIndisponible;
const QString& Beacon::kPromptTexte = SpeechSending::kPromptTexte;
const QString& Beacon::kOpenFilter = FileSending::kOpenFilter;

// Members are built in declaration order, so output_ and cycle_ exist before file_ and speech_
// take references to them as links.
Beacon::Beacon(State state, Params& params, Services services)
    : state_(state), params_(params), output_(services.dialogs),
      cycle_(BeaconCycle::State{state.cycle, state.file, state.speech, state.options}, params,
             BeaconCycle::Services{services.player, services.clock, services.recorder,
                                   services.events}),
      file_(FileSending::State{state.cycle, state.file, state.radio}, params,
            FileSending::Services{services.player, services.dialogs, services.events},
            FileSending::Links{cycle_, output_}),
      speech_(SpeechSending::State{state.cycle, state.speech, state.file, state.radio}, params,
              SpeechSending::Services{services.speaker, services.dialogs, services.clock,
                                      services.events},
              SpeechSending::Links{cycle_, output_}),
      options_(BeaconOptions::State{state.options, state.shell, state.cycle}, params,
               BeaconOptions::Services{services.recorder, services.priority}) {
    // The cycle is built before the sendings, so it gets them only here; until then it skips both,
    // since it checks each for null.
    cycle_.setSendings(&file_, &speech_);
}

void Beacon::stopCycle() {
    // File mode stops the file's cycle; any other mode stops the spoken one.
    if (state_.cycle.mode == MessageMode::File)
        CMDSTOP();
    else
        CMDSTOPSynth();
}

void Beacon::resetShapeCache() {
    // Leaves the period bar uncovered, as the cycle does at each period's end.
    uncoverPeriodBar(state_.cycle);
}

} // namespace ondrix
