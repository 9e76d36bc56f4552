#pragma once

#include "gui/panel.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QSlider;

namespace ondrix {

class IndicatorLight;

// The "DTMF" page: the PTT label, keyed or not, in sight while the operator
// sends tones by hand, and the log of the digits heard on the receiver with
// the decoding switch and its threshold.
class DtmfPage : public Panel {
    Q_OBJECT
public:
    explicit DtmfPage(MainPresenter& presenter, QWidget* parent = nullptr);

protected:
    void draw(const StateView& state, Features changed) override;

private:
    QLabel* pttLabel_ = nullptr;
    QListWidget* timesList_ = nullptr;
    QListWidget* digitsList_ = nullptr;
    IndicatorLight* indicator_ = nullptr;
    QCheckBox* decodingBox_ = nullptr;
    QSlider* thresholdSlider_ = nullptr;
    QLabel* thresholdLabel_ = nullptr;
    // The log's rows dropped from the top that the lists have dropped too.
    qint64 droppedShown_ = 0;
    void drawLog(const DtmfLogState& log);
};

} // namespace ondrix
