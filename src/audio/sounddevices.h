#pragma once

#include "audio/recorderports.h"

#include "audio/audioinput.h"
#include "core/params.h"
#include "core/settingsregistry.h"
#include "state/recorder.h"
#include "state/shell.h"

#include <functional>

namespace ondrix {

// The input and output device lists of the "Audio" page. Param23 and Param24
// keep the positions chosen (what the Windows version reads); the device's
// own id is kept too ([Station] EntreeAudio, SortieAudio) and wins when that
// device is present, so a card plugged in elsewhere, or missing for one run,
// does not lose the choice.
class SoundDeviceChoice {
public:
    struct Services {
        SoundDevices& devices;
        Launcher& launcher;
    };
    SoundDeviceChoice(SoundDevicesState& state, ShellState& shell, Params& params,
                      Services services);

    void declareSettings(SettingsRegistry& registry);

    // Fill the lists, the loading caption counting "i/n".
    void ChercherCartesEntree();
    void ChercherCartesSortie();
    void ComboAudioIN_Change(int index);
    void ComboAudioOUT_Change(int index);
    void ImgParamIN_Click();
    void ImgParamOUT_Click();
    // The system's lists or defaults changed: listed again, listening or
    // not; each choice kept by its id, and never moved to another device.
    void devicesChanged();

    // The output chosen by name is not among the devices listed: its name
    // (the id when it was never listed), else empty. Nothing may play then:
    // the default card is the room's speakers, not the radio.
    QString absentOutput() const;
    // The same for the input.
    QString absentInput() const;

    // Told when the input chosen changed (the capture follows it); none
    // until set.
    void setListener(SoundDevicesListener* listener) { listener_ = listener; }

    static const QString kInputKey;
    static const QString kOutputKey;

private:
    SoundDevicesState& s_;
    ShellState& shell_;
    Params& params_;
    Services svc_;
    SoundDevicesListener* listener_ = nullptr;

    void fill(ComboState& combo, QStringList& ids, const QList<SoundDevice>& devices,
              const QString& caption);
    // The device a stored choice stands for: its id when one is stored
    // (present or not), else the device at the stored position when in
    // range, else none (the system's default).
    static QString choiceOf(const QStringList& ids, const QString& id, const QString& position);
    void applyInput(const QString& id);
    void applyOutput(const QString& id);
};

} // namespace ondrix
