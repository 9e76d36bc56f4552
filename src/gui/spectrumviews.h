#pragma once

#include "core/stream.h"

#include <QImage>
#include <QWidget>

namespace ondrix {

// The spectrum's picture: bins 0..512 from left to right, levels from
// 85 dB at the top to -3 dB at the bottom.
constexpr double kSpectrumTopDb = 85.0;
constexpr double kSpectrumBottomDb = -3.0;
constexpr QRgb kSpectrumCurveColour = 0xFF00FF00;
constexpr QRgb kSpectrumLabelColour = 0xFFFFFFFF;

// Where a bin and a level fall in a picture of that width or height, in
// pixels (the last bin on the last column, 85 dB on the first row).
double spectrumX(double bin, int width);
double spectrumY(double db, int height);
// The bin a column of the waterfall shows: the nearest one.
int waterfallBin(int column, int width, int bins);

// Black ground, the levels as a green line, and the three frequency labels
// of the line's rate along the top (drawn again with every curve).
void drawSpectrum(QImage& image, const SpectrumLine& line);
// Moves every row of a 32-bit image down by one pixel, the bottom one lost,
// and writes the line's colours in the top row.
void scrollWaterfall(QImage& image, const WaterfallLine& line);

// PicWav: the latest spectrum. The picture is drawn when a line arrives and
// only then; painting copies it.
class SpectrumView : public QWidget {
    Q_OBJECT
public:
    explicit SpectrumView(QWidget* parent = nullptr);

    void showLine(const SpectrumLine& line);
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void redraw();

    SpectrumLine line_;
    QImage image_;
    // A line came while hidden: drawn once shown.
    bool stale_ = false;
};

// The waterfall (waterfallView), newest line on top. Each line scrolls the
// picture by one row; the picture keeps what it holds when the view is resized.
class WaterfallView : public QWidget {
    Q_OBJECT
public:
    explicit WaterfallView(QWidget* parent = nullptr);

    void addLine(const WaterfallLine& line);
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage image_;
};

} // namespace ondrix
