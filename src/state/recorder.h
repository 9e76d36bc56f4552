#pragma once

#include "state/viewtypes.h"

#include <QStringList>

namespace ondrix {

// The sound devices on the "Audio" page: what the station listens on and
// where it sends its sound.
struct SoundDevicesState {
    // ComboAudioIN / ComboAudioOUT: the devices' names, in the system's order.
    ComboState input;
    ComboState output;
    // What each entry stands for, in the lists' order.
    QStringList inputIds;
    QStringList outputIds;
    // The devices chosen, by id: empty for the system's default. One chosen
    // but absent is waited for, never replaced by another card.
    QString inputChoice;
    QString outputChoice;
    // Their names as last listed, to say which one is missing.
    QString inputChoiceName;
    QString outputChoiceName;
    // The Audio page's captions above the two lists.
    QString inputLabel = QStringLiteral("Sélectionner l'entrée audio : ");
    QString outputLabel = QStringLiteral("Sélectionner la sortie audio : ");
    // ImgParamIN / ImgParamOUT open the system's mixer, when there is one.
    bool mixerButtonsVisible = false;

    bool operator==(const SoundDevicesState&) const = default;
};

// The recorder panel (caption "Enregistrement") and the squelch threshold of
// the "Audio" page.
struct RecorderState {
    // The panel is loaded (the main window's EnregistreurOuvert), and shown.
    bool open = false;
    bool visible = false;
    // Capture running.
    bool listening = false;

    // deviceCombo: capture device; rateCombo: rate; both greyed while listening.
    ComboState device;
    static inline const QStringList kRates{
        QStringLiteral("8000"),  QStringLiteral("11025"), QStringLiteral("16000"),
        QStringLiteral("22050"), QStringLiteral("32000"), QStringLiteral("44100"),
        QStringLiteral("48000"), QStringLiteral("88200"), QStringLiteral("96000")};
    ComboState rate{kRates, 3, QStringLiteral("22050"), {}, true};
    bool stereo = false;
    bool stereoEnabled = true;
    // ChkFiltre "Filtre RII", ChkSpectre "Spectre".
    bool filter = true;
    bool spectrum = true;
    // ChkEnr "Enregistrer ici": a recording runs while it is ticked.
    bool recordChecked = false;
    bool recordEnabled = false;

    // SliderGain: pre-gain in 1/20 dB; gainLabel.
    SliderState gain{-1000, 1000, 0, true, {}};
    QString gainLabel = QStringLiteral("Pré-gain");
    // SliderKO: smallest recording kept, ko; TailleKO.
    SliderState minSize{0, 2000, 200, true, {}};
    QString minSizeLabel = QStringLiteral("100");
    // txtNomFichier: the file-name template; greyed while recording.
    QString nameTemplate = QStringLiteral("Enr###.wav");
    bool nameEnabled = true;
    // The name box asks for the focus (an invalid name was refused).
    int nameFocusRequests = 0;

    // fileLabel: the file being recorded; bytesLabel: kilobytes written; timeLabel:
    // elapsed time; levelLabel: level.
    QString fileLabel = QStringLiteral("Enr000.wav");
    QString bytesLabel;
    QString timeLabel;
    QString levelLabel;
    // statusLabel: "Standby" (green) or "Enregistre" (red).
    bool recording = false;
    // The meter's red mark and saturationLabel "Saturation !": kept until a click.
    bool saturationMark = false;
    bool saturationLabel = false;

    // recordingsList: the recordings (*.wav) of the application directory, sorted.
    QStringList files;
    int selectedFile = -1;
    // mixerButton "Reglage" opens the system's mixer, when there is one.
    bool mixerButtonVisible = false;

    // SliderSquelch and lblDBSQ on the "Audio" page.
    static constexpr int kSquelchMin = -75;
    static constexpr int kSquelchMax = 0;
    SliderState squelch{kSquelchMin, kSquelchMax, -30, true, {}};
    QString squelchLabel = QStringLiteral("-30 dB");

    // Timer1 (polling and meter), TimerSQ (squelch closing), TimerKO
    // (clean-up), and the retry of an input that could not be opened.
    TimerState pollTimer{false, 20};
    TimerState squelchTimer{false, 2000};
    TimerState purgeTimer{false, 10000};
    TimerState inputRetryTimer{false, 5000};

    bool operator==(const RecorderState&) const = default;
};

// statusLabel's colours, RGB 255,16,16 and 16,255,16 as 0x00BBGGRR.
constexpr Colour kRecordingColour = 0x1010FF;
constexpr Colour kStandbyColour = 0x10FF10;
inline QString recorderStatusText(bool recording) {
    return recording ? QStringLiteral("Enregistre") : QStringLiteral("Standby");
}

} // namespace ondrix
