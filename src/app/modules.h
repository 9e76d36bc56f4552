#pragma once

#include "app/modulelist.h"
#include "app/shellmodule.h"
#include "audio/audiomodules.h"
#include "beacon/cyclemodule.h"
#include "beacon/timewindowsmodule.h"
#include "dtmf/dtmfmodule.h"
#include "message/messagemodules.h"
#include "radiolink/radiomodule.h"

namespace ondrix {

// The station's features. Their order is the order their settings are
// declared (so the [Station] keys are written in it) and the order of each
// step of start-up and shut-down. A new feature adds its module here.
using StationModules =
    ModuleList<CycleModule, RadioModule, TimeWindowsModule, VoicesModule, SoundDevicesModule,
               RecorderModule, DtmfModule, MessageEditModule, OperatorModule, ShellModule>;

// Every operator action, whoever asks: a module's own command.
using Command = StationModules::Command;
// Every timer of the station.
using Tick = StationModules::Tick;

} // namespace ondrix
