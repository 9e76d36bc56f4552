#pragma once

#include "app/mainpresenter.h"
#include "support/fakes.h"

namespace ondrix::test {

// Every service the main window's presenter uses, faked: a test fixture
// derives from it and builds its presenter on services().
struct FakeServices {
    struct Restarts : ProgramControl {
        int n = 0;
        void restart() override { ++n; }
    };

    FakeClock clock;
    FakePlayer player{&clock};
    FakeDialogs dialogs;
    FakeSpeaker speaker;
    FakeAudioInput input;
    FakeSoundDevices devices;
    FakeLauncher launcher;
    FakePriority priority;
    FakeSerial serial;
    RecordingSleeper sleeper;
    Restarts program;
    // Plenty of room, whatever the machine's disk holds.
    FakeFreeSpace freeSpace{qint64{50'000'000'000}};
    FakeToneOutput tones;

    // Blocks are heard when they are pushed, on the station's clock.
    FakeServices() { input.clock = &clock; }

    // `waits` replaces the recording sleeper when given.
    MainPresenter::Services services(Sleeper* waits = nullptr) {
        return MainPresenter::Services{
            player, dialogs,  speaker, priority, &serial,   waits ? waits : &sleeper,
            &clock, &program, &input,  &devices, &launcher, &freeSpace,
            &tones};
    }
};

} // namespace ondrix::test
