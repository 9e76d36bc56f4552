#pragma once

#include "gui/panel.h"

#include <QImage>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;

namespace ondrix {

class ElidedLabel;
class SpectrumView;
class WaterfallView;

// The level meter (levelMeter): a scale from -75 to +1 dB, the numbers every
// 6 dB above, the level's bar below (yellow up to the level, black from it to
// 0 dB), a red box beyond 0 dB while the saturation mark stands, and the
// squelch threshold as a vertical line (LineSQ). The level comes from the
// level stream, dozens of times a second; the rest from the recorder's state.
class LevelMeter : public QWidget {
    Q_OBJECT
public:
    static constexpr double kFloorDb = -75.0;
    static constexpr double kTopDb = 1.0;

    explicit LevelMeter(QWidget* parent = nullptr);

    void setLevel(double db);
    double level() const { return level_; }
    void setSaturationMark(bool on);
    void setSquelch(int db);
    // Where a level lies on the scale, in the meter's pixels.
    int xOf(double db) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void drawScale();
    void placeSquelchLine();

    double level_ = kFloorDb;
    bool saturationMark_ = false;
    int squelchDb_ = -30;
    // The numbers and ticks change only with the size: drawn once per size.
    QImage scale_;
    QFrame* squelchLine_ = nullptr;
};

// The recorder panel ("Enregistrement"): the capture's settings, the level
// meter, the pre-gain, the recording's name and progress, and the recordings
// made. Where the platform lets a program place its windows it is a
// frameless tool window kept under the main window; elsewhere (Wayland) it
// is part of the main window, which grows to hold it. Either way it shows
// only while the recorder's state says so.
class RecorderPanel : public Panel {
    Q_OBJECT
public:
    enum class Placement { Window, Embedded };
    // Wayland lets no program place its own windows.
    static Placement placementForPlatform();

    // `host` is the main window: the panel follows it as a window of its
    // own, or is laid out in it (the host adds it to its layout).
    RecorderPanel(MainPresenter& presenter, QWidget* host, Placement placement);
    ~RecorderPanel() override;

    Placement placement() const { return placement_; }
    LevelMeter* meter() const { return levelMeter_; }
    SpectrumView* spectrumView() const { return spectrum_; }
    WaterfallView* waterfallView() const { return waterfall_; }

protected:
    void draw(const StateView& state, Features changed) override;
    void finishRender() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The window manager's close: the operator's close button.
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildTitleBar();
    // Shows or hides the panel as the state asks, while the host shows.
    void applyVisibility();
    // Under the host's frame, as wide as it.
    void placeUnderHost();

    QWidget* host_;
    Placement placement_;
    bool wanted_ = false;
    // The host's height without the panel, given back when it hides.
    int hostHeightWithout_ = -1;
    int levelReader_ = 0;
    int spectrumReader_ = 0;
    int waterfallReader_ = 0;
    int seenNameFocusRequests_ = 0;
    bool pendingNameFocus_ = false;
    // The row of the file list under the mouse, told once per row.
    int hoverRow_ = -2;

    QComboBox* deviceCombo_ = nullptr;
    QComboBox* rateCombo_ = nullptr;
    QCheckBox* stereoBox_ = nullptr;
    QCheckBox* filterBox_ = nullptr;
    QCheckBox* spectrumBox_ = nullptr;
    QCheckBox* recordBox_ = nullptr;
    QScrollBar* gainBar_ = nullptr;
    QLabel* gainLabel_ = nullptr;
    QScrollBar* minSizeBar_ = nullptr;
    QLabel* minSizeLabel_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    ElidedLabel* fileLabel_ = nullptr;
    QLabel* bytesLabel_ = nullptr;
    QLabel* timeLabel_ = nullptr;
    QLabel* levelLabel_ = nullptr;
    QLabel* saturationLabel_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    LevelMeter* levelMeter_ = nullptr;
    SpectrumView* spectrum_ = nullptr;
    WaterfallView* waterfall_ = nullptr;
    QListWidget* recordingsList_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* mixerButton_ = nullptr;
};

} // namespace ondrix
