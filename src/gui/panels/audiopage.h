#pragma once

#include "gui/panel.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace ondrix {

class ImageButton;

// The "Audio" page: the input and output devices, each with its mixer button
// where the system has a mixer, and the squelch threshold that opens a
// recording.
class AudioPage : public Panel {
    Q_OBJECT
public:
    explicit AudioPage(MainPresenter& presenter, QWidget* parent = nullptr);

protected:
    void draw(const StateView& state, Features changed) override;

private:
    QComboBox* inputCombo_ = nullptr;
    QLabel* inputLabel_ = nullptr;
    ImageButton* inputMixerButton_ = nullptr;
    QComboBox* outputCombo_ = nullptr;
    QLabel* outputLabel_ = nullptr;
    ImageButton* outputMixerButton_ = nullptr;
    QSlider* squelchSlider_ = nullptr;
    QLabel* squelchLabel_ = nullptr;
    QPushButton* showRecorderButton_ = nullptr;
};

} // namespace ondrix
