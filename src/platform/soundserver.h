#pragma once

#include <QString>

namespace ondrix {

// Whether the sound server answers now (PulseAudio, or PipeWire in its
// place), asked without starting one. Qt 6.4's audio backend connects once,
// the first time it is used, and never tries again: used while no server
// answers, the program would stay without sound output until restarted. So
// nothing touches Qt's audio until this says yes. `why` gets the reason in
// French when it says no. Takes a few milliseconds; 2 s at most.
bool soundServerAnswers(QString* why);

} // namespace ondrix
