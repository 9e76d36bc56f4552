#include "audio/squelch.h"

#include <cmath>

namespace ondrix::audio {

Squelch::Squelch(RecorderState& state, const RadioLinkState& radio, SquelchTarget& target)
    : state_(state), radio_(radio), target_(target) {}

void Squelch::block(double levelDb, bool heard) {
    if (!heard || std::floor(levelDb) < state_.squelch.value)
        return;
    heardSinceCheck_ = true;
    // Only a block just heard opens the squelch: never one already judged,
    // after a stall or a recording the operator stopped. It is the file's
    // first block, so a callsign's first syllable is kept.
    if (!mayOpen())
        return;
    if (!target_.openRecording())
        return;
    opened_ = true;
    // The opening block does not hold the squelch open by itself.
    heardSinceCheck_ = false;
    state_.squelchTimer.enabled = true;
}

bool Squelch::mayOpen() const {
    // Not when something is recording, the carrier-detect monitor decides,
    // or a file could not be made a moment ago.
    return !state_.squelchTimer.enabled && !radio_.carrierDetectOn && !state_.recordChecked &&
           target_.recordingMayStart();
}

void Squelch::check() {
    if (!state_.recordChecked || !opened_) {
        state_.squelchTimer.enabled = false;
        opened_ = false;
    } else if (!heardSinceCheck_) {
        // Every block since the last check was below the threshold: pauses
        // between words do not cut a transmission.
        target_.closeRecording();
    }
    heardSinceCheck_ = false;
}

void Squelch::release() {
    opened_ = false;
    state_.squelchTimer.enabled = false;
}

} // namespace ondrix::audio
