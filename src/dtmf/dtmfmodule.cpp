/*
 * Wraps a DtmfReception as a feature module. The constructor ties it to the module's own log
 * state, the shared params, the clock and the event bus. connect() publishes the module as the
 * captured-block sink and publishes the reception itself, then hands the reception the capture
 * keeper. Commands and the indicator timer's tick are passed on to the matching reception methods.
 */
#include "dtmf/dtmfmodule.h"

namespace ondrix {

DtmfModule::DtmfModule(ModuleContext& context)
    : reception_(state_, context.params, DtmfReception::Services{context.clock, context.events}) {
    context.own(state_);
}

bool DtmfModule::connect(Links& links) {
    // Without a CaptureKeeper link the module reports failure before providing anything, so no
    // captured blocks are routed to it.
    if (!links.has<CaptureKeeper>())
        return false;
    // The private CapturedBlocks base is what is provided; its feed() passes each block straight
    // to the reception.
    links.provide<CapturedBlocks>(*this);
    links.provide<DtmfReception>(reception_);
    // Decoding keeps the capture running, the recorder's panel open or not.
    reception_.setCaptureKeeper(&links.get<CaptureKeeper>());
    return true;
}

void DtmfModule::declareSettings(SettingsRegistry& registry) {
    reception_.declareSettings(registry);
}

std::vector<DrivenTimer> DtmfModule::timers() {
    // Aimed at 1500 ms after the latest digit, however many came.
    return {{&state_.indicatorTimer, [this] { tick(Tick::Indicator); },
             [this] { return reception_.msToIndicator(); }}};
}

// This only disarms the indicator timer; the decoder and the logged digits are left as they are.
void DtmfModule::stop() {
    state_.indicatorTimer.enabled = false;
}

void DtmfModule::changes(bool all, Features& out) {
    drawn_.check(state_, all, out);
}

void DtmfModule::execute(const Command& command) {
    std::visit(Overloaded{
                   [&](const cmd::SetDtmfDecoding& c) { reception_.CheckDTMF_Click(c.checked); },
                   [&](const cmd::SetDtmfThreshold& c) { reception_.SeuilDTMF2_Change(c.value); },
                   [&](const cmd::ChooseDtmfDigitRow& c) { reception_.ListDTMF_Click(c.row); },
                   [&](const cmd::ChooseDtmfTimeRow& c) { reception_.ListHDTMF_Click(c.row); },
               },
               command);
}

void DtmfModule::tick(Tick timer) {
    switch (timer) {
    case Tick::Indicator:
        reception_.indicatorTick();
        break;
    }
}

} // namespace ondrix
