// The "Audio" page and the recorder panel driven like an operator would, over
// a presenter wired to fakes, the recordings in a temporary folder.

#include "app/mainpresenter.h"
#include "audio/spectrum.h"
#include "gui/mainwindow.h"
#include "gui/panels/recorderpanel.h"
#include "gui/spectrumviews.h"
#include "support/fakeservices.h"
#include "support/presenterprobe.h"
#include "support/waituntil.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

using namespace ondrix;
using namespace ondrix::test;
using namespace std::chrono_literals;

namespace {

class RecorderPanelTest : public ::testing::Test, protected FakeServices {
protected:
    RecorderPanelTest() {
        presenter.setAppDir(folder.path());
        window.move(100, 80);
        window.show();
    }

    // Start-up lists the devices and reads the (absent) settings.
    void start() {
        presenter.start();
        QApplication::setActiveWindow(&window);
    }
    // The operator ticks "Enregistrer le son pendant les intervalles".
    void openRecorder() {
        start();
        QTest::mouseClick(&find<QCheckBox>(&window, "chkRec"), Qt::LeftButton);
        ASSERT_TRUE(presenter.state<RecorderState>().listening);
    }

    template <typename W = QWidget> static W& find(QObject* in, const char* name) {
        W* w = in->findChild<W*>(QString::fromLatin1(name));
        if (!w)
            throw std::runtime_error(std::string("no widget named ") + name);
        return *w;
    }
    RecorderPanel& panel() { return *window.recorderPanel(); }
    template <typename W = QWidget> W& rec(const char* name) { return find<W>(&panel(), name); }
    template <typename W = QWidget> W& audio(const char* name) {
        return find<W>(&find(&window, "AudioPage"), name);
    }
    QString recText(const char* name) { return rec<QLabel>(name).text(); }

    // The meter's colour at a level on its scale, in its bar (lower half).
    QColor meterColour(double db) {
        LevelMeter& meter = *panel().meter();
        const QImage picture = meter.grab().toImage();
        return picture.pixelColor(meter.xOf(db), meter.height() * 3 / 4);
    }

    QTemporaryDir folder;
    MainPresenter presenter{services()};
    MainWindow window{presenter};
};

// Where windows can be placed, the panel is a window of its own right under
// the main one, as wide, and it follows the main window around.
TEST_F(RecorderPanelTest, TickingRecordingDocksThePanelUnderTheWindow) {
    ASSERT_EQ(panel().placement(), RecorderPanel::Placement::Window);
    EXPECT_FALSE(panel().isVisible());
    openRecorder();
    ASSERT_TRUE(panel().isVisible());
    EXPECT_TRUE(panel().isWindow());
    EXPECT_TRUE(panel().windowFlags() & Qt::FramelessWindowHint);
    const auto docked = [this] {
        const QRect main = window.frameGeometry();
        const QRect p = panel().frameGeometry();
        return p.top() == main.bottom() + 1 && p.left() == main.left() && p.width() == main.width();
    };
    EXPECT_TRUE(docked()) << "panel " << panel().frameGeometry().y() << ", window bottom "
                          << window.frameGeometry().bottom();
    EXPECT_LE(panel().height(), 260);

    window.move(180, 40);
    EXPECT_TRUE(waitUntil(docked, 2s, 10ms)) << "after a move";
    window.resize(window.width() + 40, window.height() + 10);
    EXPECT_TRUE(waitUntil(docked, 2s, 10ms)) << "after a resize";
}

TEST_F(RecorderPanelTest, ControlsSendTheirCommands) {
    QFile recording(folder.filePath(QStringLiteral("Enr001.wav")));
    ASSERT_TRUE(recording.open(QIODevice::WriteOnly));
    recording.close();
    openRecorder();

    // Listening holds the capture's format: the rate and stereo are greyed.
    EXPECT_FALSE(rec("rateCombo").isEnabled());
    EXPECT_FALSE(rec("ChkStereo").isEnabled());
    EXPECT_TRUE(rec("ChkEnr").isEnabled());
    EXPECT_EQ(recText("statusLabel"), "Standby");
    EXPECT_EQ(rec<QLabel>("statusLabel").palette().color(QPalette::Window), QColor(16, 255, 16));

    rec<QScrollBar>("SliderGain").setValue(30);
    EXPECT_EQ(presenter.params().get(37), "30");
    EXPECT_EQ(recText("gainLabel"), "Pré-gain : 1,50 dB");
    rec<QScrollBar>("SliderKO").setValue(500);
    EXPECT_EQ(presenter.params().get(38), "500");
    EXPECT_EQ(recText("TailleKO"), "500");

    QLineEdit& name = rec<QLineEdit>("txtNomFichier");
    name.selectAll();
    QTest::keyClicks(&name, QStringLiteral("Veille##.wav"));
    EXPECT_EQ(presenter.params().get(39), "Veille##.wav");
    EXPECT_EQ(presenter.state<RecorderState>().nameTemplate, "Veille##.wav");

    QTest::mouseClick(&rec("ChkFiltre"), Qt::LeftButton);
    EXPECT_FALSE(presenter.state<RecorderState>().filter);
    QTest::mouseClick(&rec("ChkSpectre"), Qt::LeftButton);
    EXPECT_FALSE(presenter.state<RecorderState>().spectrum);
    QTest::mouseClick(&rec("mixerButton"), Qt::LeftButton);
    EXPECT_EQ(launcher.mixers.size(), 1u);

    // The recordings: a double click plays one, Delete removes the last.
    QListWidget& files = rec<QListWidget>("recordingsList");
    ASSERT_EQ(files.count(), 1);
    EXPECT_EQ(files.item(0)->text(), "Enr001.wav");
    const QPoint first = files.visualItemRect(files.item(0)).center();
    // As the desktop delivers a double click: press, release, double click, release.
    QTest::mousePress(files.viewport(), Qt::LeftButton, Qt::NoModifier, first);
    QTest::mouseRelease(files.viewport(), Qt::LeftButton, Qt::NoModifier, first);
    QTest::mouseDClick(files.viewport(), Qt::LeftButton, Qt::NoModifier, first);
    QTest::mouseRelease(files.viewport(), Qt::LeftButton, Qt::NoModifier, first);
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(launcher.opened[0], folder.filePath(QStringLiteral("Enr001.wav")));
    // Not a recording of the template now in the box: kept, and said.
    QTest::keyClick(&files, Qt::Key_Delete);
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("Enr001.wav"))));
    name.selectAll();
    QTest::keyClicks(&name, QStringLiteral("Enr###.wav"));
    QTest::keyClick(&files, Qt::Key_Delete);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("Enr001.wav"))));
    EXPECT_EQ(files.count(), 0);
}

// The close button and the window manager's close both ask; the answer
// decides whether listening stops with the panel.
TEST_F(RecorderPanelTest, ClosingAsksWhetherToStopRecording) {
    struct Case {
        const char* name;
        bool byWindowManager;
        MsgAnswer answer;
        bool listeningAfter;
    };
    const Case cases[] = {
        {"button, yes", false, MsgAnswer::Yes, false},
        {"button, no", false, MsgAnswer::No, true},
        {"window manager, yes", true, MsgAnswer::Yes, false},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QCheckBox& chkRec = find<QCheckBox>(&window, "chkRec");
        if (!chkRec.isChecked())
            QTest::mouseClick(&chkRec, Qt::LeftButton);
        ASSERT_TRUE(panel().isVisible());
        dialogs.messages.clear();
        dialogs.answers = {c.answer};
        if (c.byWindowManager)
            EXPECT_FALSE(panel().close()) << "the state decides, not the close";
        else
            QTest::mouseClick(&rec<QToolButton>("ImgClose"), Qt::LeftButton);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, "Voulez-vous arrêter l'enregistrement ?");
        EXPECT_FALSE(panel().isVisible());
        EXPECT_EQ(chkRec.isChecked(), c.listeningAfter);
        EXPECT_EQ(presenter.state<RecorderState>().listening, c.listeningAfter);
        EXPECT_TRUE(window.isVisible());
        if (c.listeningAfter) {
            // The "Audio" page offers it again, stopping nothing.
            QTest::mouseClick(&find(&window, "TabS23"), Qt::LeftButton);
            QPushButton& show = audio<QPushButton>("CmdAfficherEnregistreur");
            ASSERT_TRUE(show.isVisible());
            QTest::mouseClick(&show, Qt::LeftButton);
            EXPECT_TRUE(panel().isVisible());
            EXPECT_FALSE(show.isVisible());
            EXPECT_TRUE(presenter.state<RecorderState>().listening);
        }
    }
}

// Levels come every 20 ms: they reach the meter alone, never through the
// recorder's state or a redraw. The saturation mark is state, cleared by a
// click on the meter.
TEST_F(RecorderPanelTest, MeterDrawsTheLevelStreamWithoutARedraw) {
    openRecorder();
    const long panelDraws = panel().renderCount();
    const long recorderDraws = window.renderCount(feature<RecorderState>());
    presenter.streams().level.push(LevelReading{-30.0, false});
    EXPECT_EQ(meterColour(-50), QColor(Qt::yellow));
    EXPECT_EQ(meterColour(-10), QColor(Qt::black));
    presenter.streams().level.push(LevelReading{-5.0, false});
    EXPECT_EQ(meterColour(-10), QColor(Qt::yellow));
    EXPECT_EQ(meterColour(-2), QColor(Qt::black));
    EXPECT_EQ(panel().renderCount(), panelDraws);
    EXPECT_EQ(window.renderCount(feature<RecorderState>()), recorderDraws);

    EXPECT_EQ(meterColour(0.5), QColor(Qt::black));
    PresenterProbe::states(presenter).get<RecorderState>().saturationMark = true;
    window.render(Features::all());
    EXPECT_EQ(meterColour(0.5), QColor(Qt::red));
    QTest::mouseClick(panel().meter(), Qt::LeftButton);
    EXPECT_FALSE(presenter.state<RecorderState>().saturationMark);
    EXPECT_EQ(meterColour(0.5), QColor(Qt::black));
}

TEST_F(RecorderPanelTest, AudioPageChoosesDevicesAndTheSquelch) {
    start();
    QTest::mouseClick(&find(&window, "TabS23"), Qt::LeftButton);
    QComboBox& inputs = audio<QComboBox>("ComboAudioIN");
    ASSERT_EQ(inputs.count(), 2);
    EXPECT_EQ(inputs.itemText(1), "Audio interne");
    EXPECT_EQ(inputs.itemData(1, Qt::ToolTipRole).toString(), "interne");
    EXPECT_TRUE(audio("ImgParamIN").isVisible());
    EXPECT_TRUE(audio("ImgParamOUT").isVisible());

    // None chosen yet: the system's default output shows, the one used.
    QComboBox& outputs = audio<QComboBox>("ComboAudioOUT");
    EXPECT_EQ(outputs.currentText(), "Haut-parleurs");
    while (outputs.currentIndex() > 0)
        QTest::keyClick(&outputs, Qt::Key_Up);
    ASSERT_FALSE(devices.used.empty());
    EXPECT_EQ(devices.used.back(), "sortie_usb");
    EXPECT_EQ(audio<QLabel>("outputLabel").text(), "Sélectionner la sortie audio : 0");
    QTest::mouseClick(&audio("ImgParamOUT"), Qt::LeftButton);
    EXPECT_EQ(launcher.mixers.size(), 1u);

    // The squelch threshold, shown on the page and as the meter's line.
    QSlider& squelch = audio<QSlider>("SliderSquelch");
    EXPECT_EQ(squelch.minimum(), -75);
    EXPECT_EQ(squelch.maximum(), 0);
    QTest::mouseClick(&audio("squelchCaption"), Qt::LeftButton);
    EXPECT_TRUE(squelch.hasFocus());
    squelch.setValue(-20);
    EXPECT_EQ(presenter.state<RecorderState>().squelch.value, -20);
    EXPECT_EQ(audio<QLabel>("lblDBSQ").text(), "-20 dB");
    LevelMeter& meter = *panel().meter();
    EXPECT_EQ(find(&meter, "LineSQ").geometry().center().x(), meter.xOf(-20) - 1);
}

TEST_F(RecorderPanelTest, MixerButtonsHideWithoutAMixer) {
    launcher.mixer = false;
    openRecorder();
    EXPECT_TRUE(audio("ImgParamIN").isHidden());
    EXPECT_TRUE(audio("ImgParamOUT").isHidden());
    EXPECT_TRUE(rec("mixerButton").isHidden());
}

// Where windows cannot be placed (Wayland), the panel is the window's last
// row: the window grows to hold it and gives the room back when it goes.
TEST_F(RecorderPanelTest, EmbeddedPanelGrowsItsWindow) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->addWidget(new QLabel(QStringLiteral("fenêtre")));
    RecorderPanel embedded(presenter, &host, RecorderPanel::Placement::Embedded);
    layout->addWidget(&embedded);
    host.resize(650, 100);
    host.show();
    EXPECT_FALSE(embedded.isWindow());
    EXPECT_FALSE(embedded.isVisible());

    RecorderState& recorder = PresenterProbe::states(presenter).get<RecorderState>();
    recorder.visible = true;
    embedded.render(presenter.states(), Features::all());
    EXPECT_TRUE(embedded.isVisible());
    EXPECT_GT(host.height(), 100);
    EXPECT_GE(embedded.height(), embedded.minimumSizeHint().height());
    EXPECT_EQ(host.width(), 650);

    recorder.visible = false;
    embedded.render(presenter.states(), Features::all());
    EXPECT_FALSE(embedded.isVisible());
    EXPECT_EQ(host.height(), 100);
}

// Counts the paint events of a widget and of everything in it.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* root) {
        root->installEventFilter(this);
        for (QWidget* w : root->findChildren<QWidget*>())
            w->installEventFilter(this);
    }
    int of(const QObject* w) const { return counts_.value(w); }
    // The widgets other than `except` that painted, by name.
    std::string othersThan(const QObject* except) const {
        QStringList names;
        for (auto it = counts_.begin(); it != counts_.end(); ++it)
            if (it.key() != except && it.value() > 0)
                names << it.key()->objectName() + QLatin1Char('/') +
                             QString::fromLatin1(it.key()->metaObject()->className());
        return names.join(QStringLiteral(", ")).toStdString();
    }
    void reset() { counts_.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++counts_[watched];
        return false;
    }

private:
    QHash<const QObject*, int> counts_;
};

QRgb paletteRgb(int index) {
    return 0xFF000000 | audio::cascadeColour(index);
}

// The topmost pixel of the curve's colour, (-1, -1) without one.
QPoint curvePeak(const QImage& picture) {
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) == kSpectrumCurveColour)
                return {x, y};
    return {-1, -1};
}

bool hasPixel(const QImage& picture, const QRect& area, QRgb colour) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (picture.valid(x, y) && picture.pixel(x, y) == colour)
                return true;
    return false;
}

// Spectra and waterfall lines come every 20 ms: each reaches its own view,
// which repaints alone, never through the state or the panel.
TEST_F(RecorderPanelTest, SpectrumAndWaterfallDrawTheirStreamsAlone) {
    openRecorder();
    auto& spectrum = rec<SpectrumView>("PicWav");
    auto& waterfall = rec<WaterfallView>("waterfallView");
    EXPECT_EQ(spectrum.height(), 60);
    EXPECT_EQ(waterfall.height(), 60);
    ASSERT_GT(spectrum.width(), 100);
    QApplication::processEvents();
    const long panelDraws = panel().renderCount();
    const long recorderDraws = window.renderCount(feature<RecorderState>());
    PaintCounter paints(&panel());

    const auto peakedLine = [](int bin, int rate) {
        SpectrumLine line{std::vector<float>(audio::kSpectrumBins, 10.0f), rate};
        line.db[static_cast<std::size_t>(bin)] = 60.0f;
        return line;
    };
    struct Curve {
        int peakBin;
        int rate;
        int middleLabelBin;
    };
    const Curve curves[] = {{300, 22050, 230}, {100, 8000, 230}};
    for (const Curve& c : curves) {
        SCOPED_TRACE(c.rate);
        paints.reset();
        presenter.streams().spectrum.push(peakedLine(c.peakBin, c.rate));
        QApplication::processEvents();
        EXPECT_EQ(paints.of(&spectrum), 1);
        EXPECT_EQ(paints.othersThan(&spectrum), "");

        const QImage picture = spectrum.grab().toImage();
        const QPoint peak = curvePeak(picture);
        EXPECT_NEAR(peak.x(), spectrumX(c.peakBin, picture.width()), 1.0);
        EXPECT_NEAR(peak.y(), spectrumY(60.0, picture.height()), 1.0);
        // Labels along the top with every curve, none lower down.
        const int labelX = static_cast<int>(spectrumX(c.middleLabelBin, picture.width()));
        EXPECT_TRUE(hasPixel(picture, QRect(0, 0, 20, 14), kSpectrumLabelColour));
        EXPECT_TRUE(hasPixel(picture, QRect(labelX, 0, 25, 14), kSpectrumLabelColour));
        EXPECT_FALSE(hasPixel(picture, QRect(0, 30, picture.width(), 30), kSpectrumLabelColour));
    }

    paints.reset();
    presenter.streams().waterfall.push(
        WaterfallLine{std::vector<std::uint16_t>(audio::kSpectrumBins, 100)});
    QApplication::processEvents();
    EXPECT_EQ(paints.of(&waterfall), 1);
    EXPECT_EQ(paints.othersThan(&waterfall), "");
    presenter.streams().waterfall.push(
        WaterfallLine{std::vector<std::uint16_t>(audio::kSpectrumBins, 300)});
    const QImage picture = waterfall.grab().toImage();
    for (int x : {0, picture.width() / 2, picture.width() - 1}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(picture.pixel(x, 0), paletteRgb(300));
        EXPECT_EQ(picture.pixel(x, 1), paletteRgb(100));
        EXPECT_EQ(picture.pixel(x, 2), 0xFF000000);
    }
    EXPECT_EQ(panel().renderCount(), panelDraws);
    EXPECT_EQ(window.renderCount(feature<RecorderState>()), recorderDraws);
}

// Each column shows the nearest of the 513 bins, whatever the width; the
// older lines move down a row, the oldest falls off the bottom.
TEST(SpectrumPictures, WaterfallScrollsAndMapsBinsToColumns) {
    // Neighbouring bins get different colours.
    WaterfallLine line;
    for (int k = 0; k < audio::kSpectrumBins; ++k)
        line.colours.push_back(static_cast<std::uint16_t>(250 + k % 251));
    const WaterfallLine dark{std::vector<std::uint16_t>(audio::kSpectrumBins, 0)};
    const WaterfallLine bright{std::vector<std::uint16_t>(audio::kSpectrumBins, 500)};
    for (int width : {513, 257, 1025, 600, 100, 1}) {
        SCOPED_TRACE(width);
        QImage image(width, 3, QImage::Format_RGB32);
        image.fill(Qt::white);
        scrollWaterfall(image, bright);
        scrollWaterfall(image, dark);
        scrollWaterfall(image, line);
        for (int x = 0; x < width; ++x) {
            const int bin =
                width == 1 ? 0 : static_cast<int>(std::floor(x * 512.0 / (width - 1) + 0.5));
            ASSERT_EQ(image.pixel(x, 0), paletteRgb(line.colours[static_cast<std::size_t>(bin)]))
                << x;
            ASSERT_EQ(image.pixel(x, 1), paletteRgb(0)) << x;
            ASSERT_EQ(image.pixel(x, 2), paletteRgb(500)) << x;
        }
    }
}

// Levels off the scale or not numbers stay at its edges; the curve is drawn
// whole.
TEST(SpectrumPictures, CurveKeepsOddLevelsOnTheScale) {
    SpectrumLine line{std::vector<float>(audio::kSpectrumBins, 40.0f), 22050};
    line.db[100] = INFINITY;
    line.db[200] = NAN;
    line.db[300] = -1e30f;
    line.db[400] = 1e30f;
    QImage image(audio::kSpectrumBins, 60, QImage::Format_RGB32);
    drawSpectrum(image, line);
    for (int bin : {100, 400})
        EXPECT_EQ(image.pixel(bin, 0), kSpectrumCurveColour) << bin;
    for (int bin : {200, 300})
        EXPECT_EQ(image.pixel(bin, 59), kSpectrumCurveColour) << bin;
    const int y40 = static_cast<int>(std::lround(spectrumY(40.0, 60)));
    for (int bin : {0, 50, 512})
        EXPECT_TRUE(hasPixel(image, QRect(bin - 1, y40 - 1, 3, 3), kSpectrumCurveColour)) << bin;
}

// A spectrum that came while the view was hidden is drawn when it shows.
TEST(SpectrumPictures, HiddenSpectrumIsDrawnOnShow) {
    SpectrumView view;
    view.resize(513, 60);
    SpectrumLine line{std::vector<float>(audio::kSpectrumBins, 20.0f), 8000};
    line.db[256] = 70.0f;
    view.showLine(line);
    view.show();
    const QPoint peak = curvePeak(view.image());
    EXPECT_NEAR(peak.x(), 256, 1);
    EXPECT_NEAR(peak.y(), spectrumY(70.0, 60), 1.0);
}

// The waterfall keeps the lines it shows when its size changes.
TEST(SpectrumPictures, WaterfallKeepsItsLinesOnResize) {
    WaterfallView view;
    view.resize(513, 60);
    view.show();
    view.addLine(WaterfallLine{std::vector<std::uint16_t>(audio::kSpectrumBins, 120)});
    view.addLine(WaterfallLine{std::vector<std::uint16_t>(audio::kSpectrumBins, 420)});
    for (QSize size : {QSize(700, 60), QSize(300, 40)}) {
        SCOPED_TRACE(size.width());
        view.resize(size);
        const QImage& image = view.image();
        ASSERT_EQ(image.size(), size);
        for (int x : {0, size.width() - 1}) {
            EXPECT_EQ(image.pixel(x, 0), paletteRgb(420));
            EXPECT_EQ(image.pixel(x, 1), paletteRgb(120));
            EXPECT_EQ(image.pixel(x, 2), 0xFF000000);
        }
    }
}

} // namespace
