/*
 * Draws spectrum and waterfall pictures into QImages and shows them in two widgets. Free functions
 * map bins and decibel levels to pixels, draw one spectrum line, or scroll a waterfall image down
 * a row and fill its top row through a palette built on first use. SpectrumView keeps the latest
 * line and redraws its image when a line arrives, on resize, and on show after a line came while
 * hidden; WaterfallView adds rows as lines arrive and rescales them on resize. Both paint by
 * copying the exposed rectangle from their image.
 */
#include "gui/spectrumviews.h"

#include "audio/spectrum.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace ondrix {

namespace {

constexpr int kLastBin = audio::kSpectrumBins - 1;
constexpr QRgb kBlack = 0xFF000000;

// CouleursCascade as 32-bit pixels, made once rather than per pixel.
const std::array<QRgb, audio::kCascadeColours>& cascadePixels() {
    // kBlack supplies the opaque alpha byte that Format_RGB32 pixels carry; the table is a
    // function-local static, built on the first call.
    static const auto table = [] {
        std::array<QRgb, audio::kCascadeColours> t{};
        for (int i = 0; i < audio::kCascadeColours; ++i)
            t[static_cast<std::size_t>(i)] = kBlack | audio::cascadeColour(i);
        return t;
    }();
    return table;
}

} // namespace

double spectrumX(double bin, int width) {
    // Linear, bin 0 on column 0 and the last bin on column width − 1.
    return bin * (width - 1) / kLastBin;
}

double spectrumY(double db, int height) {
    // With height 89: 85 dB gives row 0, −3 dB gives row 88, and 41 dB gives (85 − 41) · 88 / 88 =
    // 44.
    return (kSpectrumTopDb - db) * (height - 1) / (kSpectrumTopDb - kSpectrumBottomDb);
}

int waterfallBin(int column, int width, int bins) {
    if (bins <= 0)
        return -1;
    if (width <= 1)
        return 0;
    // Nearest, halves up: column · (bins − 1) / (width − 1), in integers.
    const long long span = width - 1;
    // Width 5, bins 3: span 4; column 1 gives (4 + 4) / 8 = 1 (exactly 0.5, rounded up), column 3
    // gives (12 + 4) / 8 = 2.
    return static_cast<int>((2LL * column * (bins - 1) + span) / (2 * span));
}

void drawSpectrum(QImage& image, const SpectrumLine& line) {
    if (image.isNull())
        return;
    image.fill(Qt::black);
    const int width = image.width();
    const int height = image.height();
    QPainter p(&image);

    const auto bins = static_cast<int>(line.db.size());
    // With fewer than two levels there is no curve, only the labels.
    if (bins >= 2) {
        // Levels far off the scale (or not numbers) are drawn just beyond
        // its edge, where the painter clips them.
        const double yMin = spectrumY(kSpectrumTopDb + 1.0, height);
        const double yMax = spectrumY(kSpectrumBottomDb - 1.0, height);
        // The curve spreads the line's own bin count over the width rather than using spectrumX,
        // so a line with fewer bins still spans the whole picture.
        const double xStep = static_cast<double>(width - 1) / (bins - 1);
        QVarLengthArray<QPointF, audio::kSpectrumBins> points(bins);
        for (int k = 0; k < bins; ++k) {
            const double db = line.db[static_cast<std::size_t>(k)];
            // NaN is handled apart because std::clamp compares false with NaN and would pass it
            // through unchanged.
            const double y = std::isnan(db) ? yMax : std::clamp(spectrumY(db, height), yMin, yMax);
            points[k] = QPointF(k * xStep, y);
        }
        // A pen width of 0 draws a cosmetic one-pixel line whatever the painter's scale.
        p.setPen(QPen(QColor::fromRgb(kSpectrumCurveColour), 0));
        p.drawPolyline(points.data(), bins);
    }

    // The labels come with every curve, over it.
    QFont font = p.font();
    // Height 120 gives 20, held at 11 px; height 30 gives 5, raised to 8 px.
    font.setPixelSize(std::clamp(height / 6, 8, 11));
    font.setStyleStrategy(QFont::NoAntialias);
    p.setFont(font);
    p.setPen(QColor::fromRgb(kSpectrumLabelColour));
    const QFontMetrics metrics(font);
    for (const audio::SpectrumLabel& label : audio::spectrumLabels(line.sampleRate)) {
        // At its bin, moved left as far as it must to be read whole in a
        // narrow picture.
        const int x =
            std::max(0, std::min(static_cast<int>(std::lround(spectrumX(label.bin, width))),
                                 width - metrics.horizontalAdvance(label.text) - 1));
        p.drawText(QRect(x, 0, width - x, height), Qt::AlignLeft | Qt::AlignTop, label.text);
    }
}

void scrollWaterfall(QImage& image, const WaterfallLine& line) {
    if (image.isNull())
        return;
    if (image.depth() != 32)
        image = image.convertToFormat(QImage::Format_RGB32);
    const int width = image.width();
    const qsizetype stride = image.bytesPerLine();
    uchar* bits = image.bits();
    // The rows overlap, hence memmove; the top row keeps its old pixels until the loop below
    // overwrites it, and a one-row image moves nothing.
    std::memmove(bits + stride, bits, static_cast<std::size_t>(stride * (image.height() - 1)));

    auto* top = reinterpret_cast<QRgb*>(bits);
    const auto& palette = cascadePixels();
    const auto bins = static_cast<int>(line.colours.size());
    for (int x = 0; x < width; ++x) {
        const int bin = waterfallBin(x, width, bins);
        // With no colours waterfallBin returns −1 and every column takes palette entry 0; an index
        // past the palette paints black.
        const std::uint16_t index = bin < 0 ? 0 : line.colours[static_cast<std::size_t>(bin)];
        top[x] = index < palette.size() ? palette[index] : kBlack;
    }
}

// ---------------------------------------------------------------- SpectrumView

SpectrumView::SpectrumView(QWidget* parent) : QWidget(parent) {
    // Every pixel comes from the picture: nothing behind it to repaint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SpectrumView::showLine(const SpectrumLine& line) {
    line_ = line;
    // Hidden, the line is only kept; the drawing waits for showEvent.
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    redraw();
    update();
}

void SpectrumView::redraw() {
    stale_ = false;
    // The image is reallocated only when the widget's size differs, so successive lines reuse it.
    if (image_.size() != size())
        image_ = QImage(size(), QImage::Format_RGB32);
    if (line_.db.empty())
        image_.fill(kBlack);
    else
        drawSpectrum(image_, line_);
}

void SpectrumView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Redrawn from line_ at the new size, so the picture is never stretched.
    redraw();
}

void SpectrumView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (stale_)
        redraw();
}

void SpectrumView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // WA_OpaquePaintEvent leaves the exposed rectangle unpainted, so the copy must cover all of
    // it.
    p.drawImage(event->rect(), image_, event->rect());
}

// ---------------------------------------------------------------- WaterfallView

WaterfallView::WaterfallView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void WaterfallView::addLine(const WaterfallLine& line) {
    // While image_ is still null, before the first resize, scrollWaterfall returns at once and the
    // line is not kept.
    scrollWaterfall(image_, line);
    update();
}

void WaterfallView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    QImage next(size(), QImage::Format_RGB32);
    next.fill(kBlack);
    if (!image_.isNull() && !next.isNull()) {
        // The lines already shown, stretched to the new width; rows beyond
        // the new height are lost.
        QPainter p(&next);
        // Same width: rows copied pixel for pixel; otherwise scaled horizontally only, the height
        // unchanged.
        if (image_.width() == next.width())
            p.drawImage(0, 0, image_);
        else
            p.drawImage(QRect(0, 0, next.width(), image_.height()), image_);
    }
    image_ = std::move(next);
}

void WaterfallView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.drawImage(event->rect(), image_, event->rect());
}

} // namespace ondrix
