#pragma once

#include "audio/audioinput.h"

namespace ondrix {

// The desktop's programs: pavucontrol as the sound mixer, the desktop's own
// choice of program for a file. Started apart from the station, which never
// waits on them.
class DesktopLauncher : public Launcher {
public:
    bool hasMixer() const override;
    void openMixer(MixerPage page) override;
    // Through Qt's desktop services under the window; without one
    // (--headless), through xdg-open.
    void openFile(const QString& path) override;
};

} // namespace ondrix
