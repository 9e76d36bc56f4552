// The main window driven like an operator would: QTest mouse and key events
// on controls found by their system names, over a presenter wired to fakes.

#include "app/mainpresenter.h"
#include "gui/mainwindow.h"
#include "gui/panel.h"
#include "gui/widgets.h"
#include "support/fakeservices.h"
#include "support/presenterprobe.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace ondrix;
using namespace ondrix::test;

namespace {

// Two message files known to the fake player. The constructor gives A 12 s and B 40 s, which the
// duration label later shows as 0:12 and 0:40.
const QString kFileA = QStringLiteral("/msg/annonce.wav");
const QString kFileB = QStringLiteral("/msg/balise.mp3");
// Tab label backgrounds. A selected tab's Window palette colour is the mid grey and every other
// tab's is the darker grey. The tab tests compare against these exact values, so a tab drawn in
// any other shade fails.
const QColor kSelected(0x80, 0x80, 0x80);
const QColor kUnselected(0x40, 0x40, 0x40);
// The PTT and COR shapes and the PTT label on the DTMF page are compared pixel for pixel with
// these: red when keyed or carrier present, green when free. A held test button also takes kGreen
// as its Button colour.
const QColor kRed(0xFF, 0x00, 0x00);   // kIndicatorOn
const QColor kGreen(0x00, 0xFF, 0x00); // kIndicatorOff

// Each test gets a fresh presenter over the fakes from FakeServices, and a window built on that
// presenter. The base class is constructed before the members, so services() already exists when
// the presenter member is initialised from it.
class MainWindowTest : public ::testing::Test, protected FakeServices {
protected:
    // The fake player's catalogue is filled before any test opens a file. The window is shown so
    // that isVisible, grab and focus changes behave as they do for a window on screen.
    MainWindowTest() {
        player.files = {{kFileA, 12.0}, {kFileB, 40.0}};
        window.show();
    }

    // Finds a control by objectName anywhere among the window's descendants, since findChild
    // searches recursively. A misspelt name, or a W the control cannot be cast to, makes findChild
    // return null. That case throws with the name, so the test fails with the name instead of
    // dereferencing null.
    template <typename W = QWidget> W& widget(const char* name) {
        W* w = window.findChild<W*>(QString::fromLatin1(name));
        if (!w)
            throw std::runtime_error(std::string("no widget named ") + name);
        return *w;
    }

    // A click is a left press and release at the widget's centre, the QTest default. key sends the
    // key to the named widget directly, whatever has the focus.
    void click(const char* name) { QTest::mouseClick(&widget(name), Qt::LeftButton); }
    void key(const char* name, Qt::Key k) { QTest::keyClick(&widget(name), k); }

    // Chooses a file through the open dialog, as the operator does.
    void openFile(const QString& path) {
        // The path is appended to the fake dialog's answers before the click, so it is already
        // waiting when the open button asks the dialogs for a file.
        dialogs.openResults << path;
        click("CMDOuvrir");
    }

    // Button pictures are checked through the dynamic property "image", holding a name such as
    // ImagePlay or ImageStop, rather than through the drawn pixels.
    QString image() { return widget("BTPlay").property("image").toString(); }
    // The tab labels show their selection through their Window palette colour, so that colour is
    // read here rather than a pixel.
    QColor background(const char* name) {
        return widget<QLabel>(name).palette().color(QPalette::Window);
    }
    bool shown(const char* name) { return widget(name).isVisible(); }
    bool enabled(const char* name) { return widget(name).isEnabled(); }
    QString text(const char* name) { return widget<QLabel>(name).text(); }
    QString toolTip(const char* name) { return widget(name).toolTip(); }

    // A pixel of a control as it is drawn; by default its centre.
    QColor pixel(const char* name, double x = 0.5, double y = 0.5) {
        // Grabs the control as drawn and scales the fractions over width-1 and height-1, so 0.0 is
        // the first column and 1.0 the last. For a control 100 pixels wide, x = 0.5 gives 0.5 * 99
        // = 49.5, truncated to column 49.
        const QImage picture = widget(name).grab().toImage();
        return picture.pixelColor(static_cast<int>(x * (picture.width() - 1)),
                                  static_cast<int>(y * (picture.height() - 1)));
    }
    // Green must beat both red and blue by more than 60 out of 255. Pure green passes; a grey such
    // as 0x80,0x80,0x80 and the window's plain button colour do not.
    static bool greenish(const QColor& c) {
        return c.green() > c.red() + 60 && c.green() > c.blue() + 60;
    }

    // Clicks an image button in two steps, checking that it shows a border
    // only while the mouse holds it down.
    void clickImageButton(const char* name) {
        SCOPED_TRACE(name);
        QWidget& button = widget(name);
        // The border is drawn in the button's WindowText colour. Before the press the left edge is
        // not that colour. While held, both the left edge and the top-right corner are. After the
        // release the left edge loses it again.
        const QColor border = button.palette().color(QPalette::WindowText);
        EXPECT_NE(pixel(name, 0.0), border);
        // Press and release are sent separately so the control can be grabbed in the pressed state
        // between them; a single mouseClick would never show it.
        QTest::mousePress(&button, Qt::LeftButton);
        EXPECT_EQ(pixel(name, 0.0), border);
        EXPECT_EQ(pixel(name, 1.0, 0.0), border);
        QTest::mouseRelease(&button, Qt::LeftButton);
        EXPECT_NE(pixel(name, 0.0), border);
    }

    // A double-click as the desktop delivers it: press, release, double-click, release.
    static void doubleClick(QWidget* target, QPoint at) {
        // Press, release, double-click, release: the widget sees an ordinary first click before
        // the double-click, as on a desktop. A lone mouseDClick would skip those first events.
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at);
    }

    // The speech frame with the voices listed and the tag list filled. The
    // window is made active so clicks move the focus as on a desktop.
    void openSpeechTab() {
        // start() lists the voices and fills the tag list; without it the speech frame stays
        // empty. Making the window active lets clicks move the focus, which the focus and shortcut
        // checks in the speech tests rely on.
        presenter.start();
        click("TabS12");
        QApplication::setActiveWindow(&window);
    }
    MessageEdit& message() { return widget<MessageEdit>("TxtSynthese"); }
    void typeMessage(const QString& text) { QTest::keyClicks(&message(), text); }
    // Clicks in the message box where the caret goes before character `pos`.
    void clickMessageAt(int pos) {
        MessageEdit& edit = message();
        // A cursor at pos gives the caret rectangle there. Its centre is clicked on the viewport,
        // where the edit takes its mouse events. With "Bonjour" and pos 3, the click lands between
        // "n" and "j".
        QTextCursor c(edit.document());
        c.setPosition(pos);
        QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier,
                          edit.cursorRect(c).center());
    }
    void selectInMessage(int start, int length) {
        // Sets the selection directly, without mouse or keys. The anchor is at start and the
        // position at start+length, so the caret ends after the selected text.
        QTextCursor c = message().textCursor();
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        message().setTextCursor(c);
    }
    QString selectedText() { return message().textCursor().selectedText(); }

    // Runs a port search that finds these port numbers.
    void searchPorts(std::set<int> present) {
        // The fake serial layer is told which port numbers answer before the refresh image is
        // clicked, so the search finds exactly these, in the order the list later shows them.
        serial.present = std::move(present);
        click("IMGActualiser");
    }

    // The presenter is declared before the window wired to it, so it is built first and destroyed
    // after the window.
    MainPresenter presenter{services()};
    MainWindow window{presenter};
};

TEST_F(MainWindowTest, StartStopLocksAndUnlocksTheSettings) {
    openFile(kFileA);
    ASSERT_EQ(image(), "ImagePlay");

    // Starting needs an opened file. The same button both starts and stops the cycle, and its
    // picture follows.
    click("BTPlay");
    EXPECT_EQ(image(), "ImageStop");
    // One playback started, and the file countdown timer is on while the cycle runs.
    EXPECT_EQ(player.plays, 1);
    EXPECT_TRUE(presenter.state<CycleState>().fileCountdown.enabled);
    // The same five controls are disabled while the cycle runs and usable again once it stops, so
    // no setting can change under a running cycle.
    for (const char* frame : {"FrmFichier", "FrmPortCom", "RecordingFrame", "OptPORTCOM", "OptVOX"})
        EXPECT_FALSE(enabled(frame)) << frame;

    click("BTPlay");
    EXPECT_EQ(image(), "ImagePlay");
    EXPECT_FALSE(player.playing);
    EXPECT_FALSE(presenter.state<CycleState>().fileCountdown.enabled);
    for (const char* frame : {"FrmFichier", "FrmPortCom", "RecordingFrame", "OptPORTCOM", "OptVOX"})
        EXPECT_TRUE(enabled(frame)) << frame;
}

TEST_F(MainWindowTest, StartWithoutAFileReportsItAndStaysIdle) {
    // With no file opened, starting shows the invalid-file message exactly once. It leaves the
    // button on its play picture and the file frame usable.
    click("BTPlay");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, Beacon::kMsgFichierInvalide);
    EXPECT_EQ(image(), "ImagePlay");
    EXPECT_TRUE(enabled("FrmFichier"));
}

TEST_F(MainWindowTest, ButtonPictureAndTooltipFollowTheForm) {
    enum class Hue { Green, Red, Grey };
    struct Case {
        bool running;
        bool blocked;
        const char* name;
        Hue hue;
    };
    // Running and startBlocked are forced in the state and the window rendered. Running shows the
    // stop picture in red. Blocked and idle shows the disabled play picture in grey. Idle and
    // unblocked shows the play picture in green.
    for (const Case& c :
         {Case{true, false, "ImageStop", Hue::Red}, Case{false, true, "ImagePlayDis", Hue::Grey},
          Case{false, false, "ImagePlay", Hue::Green}}) {
        SCOPED_TRACE(c.name);
        PresenterProbe::states(presenter).get<CycleState>().running = c.running;
        PresenterProbe::states(presenter).get<CycleState>().startBlocked = c.blocked;
        window.render();
        auto& button = widget<QToolButton>("BTPlay");
        EXPECT_EQ(button.property("image").toString(), c.name);
        EXPECT_EQ(button.toolTip(), startButtonToolTip(presenter.state<CycleState>()));

        // The icon is rendered at 64 pixels and its centre pixel read. A hue counts when its
        // channel beats both others by more than 60. Grey needs the channel differences to sum
        // under 12 with red above 0x40, so black would not pass as grey.
        const QImage picture = button.icon().pixmap(64, 64).toImage();
        const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
        const int r = centre.red(), g = centre.green(), b = centre.blue();
        switch (c.hue) {
        case Hue::Green:
            EXPECT_GT(g, r + 60);
            EXPECT_GT(g, b + 60);
            break;
        case Hue::Red:
            EXPECT_GT(r, g + 60);
            EXPECT_GT(r, b + 60);
            break;
        case Hue::Grey:
            EXPECT_LT(std::abs(r - g) + std::abs(g - b), 12);
            EXPECT_GT(r, 0x40);
            break;
        }
    }
    // The last case leaves the button idle and unblocked, which gives it no tooltip. Blocking the
    // start is what puts one there.
    EXPECT_EQ(widget("BTPlay").toolTip(), QString());
    PresenterProbe::states(presenter).get<CycleState>().startBlocked = true;
    window.render();
    EXPECT_FALSE(widget("BTPlay").toolTip().isEmpty());
}

TEST_F(MainWindowTest, MessageTabsSwitchColoursFramesAndVolumeSlider) {
    // The file tab's look: its tab selected, the file frame and the player's volume slider shown,
    // the speech frame and the voice volume slider hidden.
    const auto expectFileMode = [this] {
        EXPECT_EQ(background("TabS11"), kSelected);
        EXPECT_EQ(background("TabS12"), kUnselected);
        EXPECT_TRUE(shown("FrmFichier"));
        EXPECT_FALSE(shown("FrmSynthese"));
        EXPECT_TRUE(shown("SliderVolWMP"));
        EXPECT_FALSE(shown("SliderVolVoix"));
    };
    expectFileMode();

    // Switching to speech swaps all four, so exactly one frame and one volume slider show at a
    // time.
    click("TabS12");
    EXPECT_EQ(background("TabS11"), kUnselected);
    EXPECT_EQ(background("TabS12"), kSelected);
    EXPECT_FALSE(shown("FrmFichier"));
    EXPECT_TRUE(shown("FrmSynthese"));
    // FrmSynthese2 is the speech frame shown when the speech engine failed to load. With a working
    // fake speaker it stays hidden.
    EXPECT_FALSE(shown("FrmSynthese2"));
    EXPECT_FALSE(shown("SliderVolWMP"));
    EXPECT_TRUE(shown("SliderVolVoix"));

    click("TabS11");
    expectFileMode();
}

TEST_F(MainWindowTest, ClickingTheSelectedTabChangesNothing) {
    // TabS11 and TabS21 are the tabs already selected at start. Clicking each again must leave
    // every frame as it was.
    click("TabS11");
    click("TabS21");
    EXPECT_EQ(background("TabS11"), kSelected);
    EXPECT_EQ(background("TabS12"), kUnselected);
    EXPECT_TRUE(shown("FrmFichier"));
    EXPECT_FALSE(shown("FrmSynthese"));
    EXPECT_EQ(presenter.params().get(25), QString()); // the mode was not written again
    EXPECT_EQ(background("TabS21"), kSelected);
    EXPECT_TRUE(shown("FrmGeneral"));
}

TEST_F(MainWindowTest, EachPageTabShowsItsPage) {
    // TabS21 is listed last, so the loop begins away from the default page and every tab, the
    // default one included, is seen being switched to. The array's size is ShellState::kPages, so
    // adding or removing a page breaks the build here.
    const std::array<std::pair<const char*, const char*>, ShellState::kPages> pages{{
        {"TabS22", "FrmParametre"},
        {"TabS23", "FrmAudio"},
        {"TabS24", "FrmDTMF"},
        {"TabS25", "FrmInfosOM"},
        {"TabS21", "FrmGeneral"},
    }};
    for (const auto& [tab, frame] : pages) {
        SCOPED_TRACE(tab);
        click(tab);
        // The frame must lie inside the stacked widget's current page, not merely be visible.
        EXPECT_TRUE(widget<QStackedWidget>("Pages").currentWidget()->isAncestorOf(&widget(frame)));
        EXPECT_TRUE(shown(frame));
        for (const auto& [other, otherFrame] : pages) {
            // Only the clicked tab is selected and only its frame shown; the other four must be
            // unselected and hidden.
            EXPECT_EQ(background(other), other == tab ? kSelected : kUnselected) << other;
            if (other != tab) {
                EXPECT_FALSE(shown(otherFrame)) << otherFrame;
            }
        }
    }
}

TEST_F(MainWindowTest, IntervalFieldIsCorrectedAndAppliedOnEnter) {
    click("TabS22");
    auto& edit = widget<QLineEdit>("TxtInterval");
    // The interval starts at 1000 and the field holds at most five characters.
    EXPECT_EQ(edit.text(), "1000");
    EXPECT_EQ(edit.maxLength(), 5);

    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("abc"));
    // Text that is no number is corrected in the field at once: "abc" typed into the emptied field
    // leaves "250".
    EXPECT_EQ(edit.text(), "250");
    EXPECT_EQ(presenter.state<CycleState>().fileCountdown.interval, 1000); // only Enter applies it

    key("TxtInterval", Qt::Key_Return);
    // Enter hands the corrected 250 to both the file and the speech countdowns.
    EXPECT_EQ(presenter.state<CycleState>().fileCountdown.interval, 250);
    EXPECT_EQ(presenter.state<CycleState>().speechCountdown.interval, 250);
}

TEST_F(MainWindowTest, TypingInsideAFieldKeepsTheCursor) {
    click("TabS22");
    auto& edit = widget<QLineEdit>("TxtInterval");
    // The caret is placed after the first digit of "1000".
    edit.setFocus();
    edit.setCursorPosition(1);
    QTest::keyClick(&edit, Qt::Key_5);
    // Typing 5 there gives 15000 with the caret at 2, one place on. Correcting or reformatting the
    // field's text must not throw the caret to the end.
    EXPECT_EQ(edit.text(), "15000");
    EXPECT_EQ(edit.cursorPosition(), 2);
}

TEST_F(MainWindowTest, TpsMaxFieldRejectsText) {
    click("TabS22");
    auto& edit = widget<QLineEdit>("TxtTpsMax");
    edit.clear();
    // "9x" typed into the emptied field ends as "1800", and the presenter's longest-period text
    // holds the same string, so field and state agree.
    QTest::keyClicks(&edit, QStringLiteral("9x"));
    EXPECT_EQ(edit.text(), "1800");
    EXPECT_EQ(presenter.state<CycleState>().longestPeriodText, "1800");
}

TEST_F(MainWindowTest, VolumeSliderUpdatesLabelAndPlayer) {
    // Home and End take the player slider to its ends. 0% is a player volume of -2500 and 100% is
    // 0, so the slider runs in the player's scale, not in percent.
    key("SliderVolWMP", Qt::Key_Home);
    EXPECT_EQ(text("LblVol"), "Volume : 0%");
    EXPECT_EQ(player.vol, -2500);
    key("SliderVolWMP", Qt::Key_End);
    EXPECT_EQ(text("LblVol"), "Volume : 100%");
    EXPECT_EQ(player.vol, 0);

    // Mute reaches the player and the box shows checked.
    click("CHKMute");
    EXPECT_TRUE(player.muted);
    EXPECT_TRUE(widget<QCheckBox>("CHKMute").isChecked());
}

TEST_F(MainWindowTest, PeriodSliderShowsPeriodAndRefreshesItsTooltip) {
    auto& slider = widget<QSlider>("SliderLireTemps");
    // The period starts at 30 s, and its label reads "30 sec.".
    EXPECT_EQ(slider.value(), 30);
    EXPECT_EQ(text("PeriodLabel"), "30 sec.");

    key("SliderLireTemps", Qt::Key_End);
    EXPECT_EQ(slider.value(), 1800);
    EXPECT_EQ(text("PeriodLabel"), "1800 sec.");
    // The progress bar's range follows the period in milliseconds: 1800 s gives 1800 * 1000.
    EXPECT_EQ(widget<QProgressBar>("PeriodProgress").maximum(), 1800 * 1000);

    // The tooltip is refreshed on mouse movement. Without mouse tracking, a move with no button
    // held would never reach the slider.
    EXPECT_TRUE(slider.hasMouseTracking());
    const QPointF at(slider.width() / 2.0, slider.height() / 2.0);
    // A move with no button pressed, sent straight to the slider at its centre. The tooltip then
    // shows the longest period, 1800 s, as 30 min.
    QMouseEvent move(QEvent::MouseMove, at, slider.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&slider, &move);
    EXPECT_EQ(slider.toolTip(), "Max : 30 min.");
}

TEST_F(MainWindowTest, RecentFilesComboChoosesTheFile) {
    openFile(kFileA);
    openFile(kFileB);
    // Each opened file is added to the list and becomes current. After two opens, B is shown along
    // with its 40 s duration.
    auto& combo = widget<QComboBox>("ComboFichierRecent");
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.currentText(), kFileB);
    EXPECT_EQ(combo.toolTip(), kFileB);
    EXPECT_EQ(text("LBLDuree"), "Durée du fichier : 0:40");

    // One step down chooses A. The tooltip and the presenter's state follow, and so does the
    // duration label, now 0:12, so the choice goes through the presenter and is not just a widget
    // change.
    key("ComboFichierRecent", Qt::Key_Down);
    EXPECT_EQ(combo.currentText(), kFileA);
    EXPECT_EQ(combo.toolTip(), kFileA);
    EXPECT_EQ(presenter.state<FileMessageState>().recentFiles.text, kFileA);
    EXPECT_EQ(text("LBLDuree"), "Durée du fichier : 0:12");
}

TEST_F(MainWindowTest, GeneralOptionsAreForwarded) {
    // The options behave as a pair of radio buttons: choosing one unchecks the other, and clicking
    // the chosen one again keeps it.
    click("OptVOX");
    EXPECT_TRUE(widget<QRadioButton>("OptVOX").isChecked());
    EXPECT_FALSE(widget<QRadioButton>("OptPORTCOM").isChecked());
    // A second click on the chosen option leaves it chosen.
    click("OptVOX");
    EXPECT_TRUE(widget<QRadioButton>("OptVOX").isChecked());
    click("OptPORTCOM");
    EXPECT_TRUE(widget<QRadioButton>("OptPORTCOM").isChecked());
    EXPECT_FALSE(widget<QRadioButton>("OptVOX").isChecked());

    // One step down in the PTT line list goes from its first entry to DTR, and the state's text
    // agrees with the combo.
    key("ComboModeCOMPTT", Qt::Key_Down);
    EXPECT_EQ(presenter.state<RadioLinkState>().pttLine.text, "DTR");
    EXPECT_EQ(widget<QComboBox>("ComboModeCOMPTT").currentText(), "DTR");

    // Recording opens the recorder, raises the priority and turns to the Audio page.
    click("chkRec");
    EXPECT_TRUE(presenter.state<RecorderState>().open);
    EXPECT_TRUE(widget<QCheckBox>("chkRec").isChecked());
    EXPECT_TRUE(shown("FrmAudio"));
    EXPECT_EQ(background("TabS23"), kSelected);
    // The priority list then stands at its first entry.
    EXPECT_EQ(widget<QComboBox>("ComboPriorite").currentIndex(), 0);

    click("TabS22");
    // Moving the priority list one step passes index 1 to the fake priority service as its last
    // call, and the state keeps the same index.
    key("ComboPriorite", Qt::Key_Down);
    EXPECT_EQ(priority.set_.back(), 1);
    EXPECT_EQ(presenter.state<OptionsState>().priorityIndex, 1);
}

TEST_F(MainWindowTest, KeyingOptionsAndPortSearchTakeTurnsInOnePlace) {
    // No port answers: a search ends on the search panel.
    const std::array<const char*, 3> panels{"FrmPortCom", "FrmVox", "FrmPortCherche"};
    // Each step names the click and the one panel of the three that must show after it.
    struct Step {
        const char* click;
        const char* panel; // the one panel shown after it
    };
    const std::vector<Step> steps{
        {"OptVOX", "FrmVox"},
        {"OptPORTCOM", "FrmPortCom"},
        {"IMGActualiser", "FrmPortCherche"},
        {"ImgChercheCom", "FrmPortCom"},
        {"IMGActualiser", "FrmPortCherche"},
        {"OptVOX", "FrmVox"},
        {"OptPORTCOM", "FrmPortCom"},
    };
    // Before any click only the port panel shows.
    for (const char* panel : panels)
        EXPECT_EQ(shown(panel), panel == std::string("FrmPortCom")) << panel;
    // The page keeps its layout whichever panel shows, from the first show on.
    const QRect recordingFrame = widget("RecordingFrame").geometry();

    // After every step, both keying options stay shown, the recording frame keeps its geometry,
    // and the search retry timer runs only while the search panel is the one shown.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.click);
        click(step.click);
        for (const char* panel : panels)
            EXPECT_EQ(shown(panel), panel == std::string(step.panel)) << panel;
        EXPECT_TRUE(shown("OptPORTCOM"));
        EXPECT_TRUE(shown("OptVOX"));
        EXPECT_EQ(widget("RecordingFrame").geometry(), recordingFrame);
        EXPECT_EQ(presenter.state<RadioLinkState>().searchRetryTimer.enabled,
                  step.panel == std::string("FrmPortCherche"));
    }
}

TEST_F(MainWindowTest, PanelsShowTheirTexts) {
    // Going to Vox and back leaves the port panel showing before the search starts.
    click("OptVOX");
    EXPECT_EQ(widget<QGroupBox>("FrmVox").title(), "Activer le mode Vox sur ");
    EXPECT_EQ(text("LblVox"), "Activer le mode Vox sur\nvotre transmetteur.");
    click("OptPORTCOM");

    clickImageButton("IMGActualiser");
    // With no port answering, the search runs through to the end. The label names COM32, and the
    // bar's range is 32000, matching the keying render test where 16 and 7 in the state become
    // 16000 and 7000 on the bar.
    EXPECT_EQ(text("LblPortCherche"), "Analyse du port COM32\nen cours...");
    EXPECT_EQ(toolTip("LblPortCherche"),
              "Modifier le nombre de port COM à la ligne 42 du fichier 'parametres.ini'");
    auto& progress = widget<QProgressBar>("PGPortCom");
    EXPECT_EQ(progress.minimum(), 0);
    EXPECT_EQ(progress.maximum(), 32000);
    EXPECT_EQ(progress.value(), 32000);
    EXPECT_FALSE(progress.isTextVisible());
    EXPECT_EQ(toolTip("IMGActualiser"), "Rechercher les ports COM");
    EXPECT_EQ(toolTip("ImgChercheCom"), "Arrêter la recherche de port COM");

    // Stopping the search hides its panel.
    clickImageButton("ImgChercheCom");
    EXPECT_FALSE(shown("FrmPortCherche"));
}

TEST_F(MainWindowTest, PortListOffersTheFoundPortsAndShowsTheirDevices) {
    searchPorts({2, 5});
    auto& ports = widget<QComboBox>("PortComList");
    // The found ports fill a list the operator cannot type into, in ascending order. The first is
    // chosen, with its device path as tooltip.
    EXPECT_FALSE(ports.isEditable());
    ASSERT_EQ(ports.count(), 2);
    EXPECT_EQ(ports.itemText(0), "2");
    EXPECT_EQ(ports.itemText(1), "5");
    EXPECT_EQ(ports.currentText(), "2");
    EXPECT_EQ(ports.toolTip(), "/dev/fake2");
    EXPECT_TRUE(shown("FrmPortCom"));
    EXPECT_FALSE(shown("PortNotice"));
    // The notice is written into the state behind the presenter and render called by hand. The
    // label shows only while the state holds a notice text, and hides again once the text is
    // cleared.
    PresenterProbe::states(presenter).get<RadioLinkState>().portNotice =
        QStringLiteral("Adaptateur série absent : usb-A");
    window.render();
    EXPECT_TRUE(shown("PortNotice")) << "an absent adapter is said on the page";
    PresenterProbe::states(presenter).get<RadioLinkState>().portNotice.clear();
    window.render();
    EXPECT_FALSE(shown("PortNotice"));

    // Choosing 5 reaches the radio link's chosen port and is saved as parameter 44.
    key("PortComList", Qt::Key_Down);
    EXPECT_EQ(ports.currentText(), "5");
    EXPECT_EQ(ports.toolTip(), "/dev/fake5");
    EXPECT_EQ(PresenterProbe::get<RadioLink>(presenter).chosenPort(), 5);
    EXPECT_EQ(presenter.params().get(44), "5");
}

TEST_F(MainWindowTest, TestButtonKeysWhileHeldAndTurnsGreen) {
    searchPorts({1});
    auto& button = widget<QPushButton>("CMDTest");
    EXPECT_EQ(button.text(), "TEST");
    // The window's own Button colour is what a released test button must show again.
    const QColor normal = window.palette().color(QPalette::Button);
    const auto expectReleased = [&] {
        EXPECT_FALSE(presenter.state<RadioLinkState>().testHeld);
        EXPECT_EQ(button.palette().color(QPalette::Button), normal);
        // The pixel at a tenth of the width samples the button's face away from the caption drawn
        // at its centre.
        EXPECT_FALSE(greenish(pixel("CMDTest", 0.1)));
        EXPECT_FALSE(serial.rts);
        EXPECT_EQ(pixel("ShapePTT"), kGreen);
        EXPECT_EQ(widget<QLabel>("lblDTMFPTT").palette().color(QPalette::WindowText), kGreen);
    };
    expectReleased();

    // Held: the state says so, the button turns green, the fake serial raises RTS, and the PTT
    // shape and the DTMF page's PTT label turn red. The release undoes all of it.
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_TRUE(presenter.state<RadioLinkState>().testHeld);
    EXPECT_EQ(button.toolTip(), "ON");
    EXPECT_EQ(button.palette().color(QPalette::Button), kGreen);
    EXPECT_TRUE(greenish(pixel("CMDTest", 0.1)));
    EXPECT_TRUE(serial.rts);
    EXPECT_EQ(pixel("ShapePTT"), kRed);
    EXPECT_EQ(widget<QLabel>("lblDTMFPTT").palette().color(QPalette::WindowText), kRed);

    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_EQ(button.toolTip(), "OFF");
    expectReleased();
}

TEST_F(MainWindowTest, TestButtonReleasedWhileItsFrameIsDisabledStillReleases) {
    searchPorts({1});
    auto& button = widget<QPushButton>("CMDTest");
    QTest::mousePress(&button, Qt::LeftButton);
    ASSERT_TRUE(serial.rts);
    // A cycle starts under the operator's finger (a time window opens): the
    // frame, and the button with it, is disabled while held.
    presenter.execute(cmd::ChooseSpeechMode{});
    // Speech mode with a message gives the toggle something to send, so the cycle starts while the
    // test button is still held down.
    presenter.execute(cmd::EditMessage{"Bonjour"});
    presenter.execute(cmd::ToggleCycle{});
    ASSERT_TRUE(presenter.state<CycleState>().running);
    ASSERT_FALSE(button.isEnabled());
    // The release arrives at a disabled button and must still end the test keying and drop RTS.
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_FALSE(presenter.state<RadioLinkState>().testHeld);
    EXPECT_FALSE(serial.rts) << "the line stays keyed until the next sending";
}

TEST_F(MainWindowTest, PadlockHoldsTheTransmitterKeyed) {
    searchPorts({1});
    auto& lock = widget<QAbstractButton>("PTTLock");
    // The open padlock's icon is kept for comparison: the locked icon must differ from it, and the
    // unlocked icon must match it again.
    const QImage openPicture = lock.icon().pixmap(32, 32).toImage();
    EXPECT_EQ(lock.property("image").toString(), "PTTLockOuvert");
    EXPECT_EQ(lock.toolTip(), "Verrouillé le PTT");

    // Locking keys the line on its own, without the test button, and turns the PTT shape red.
    clickImageButton("PTTLock");
    EXPECT_EQ(lock.property("image").toString(), "PTTLockFerme");
    EXPECT_EQ(lock.toolTip(), "Déverrouillé le PTT");
    EXPECT_NE(lock.icon().pixmap(32, 32).toImage(), openPicture);
    EXPECT_TRUE(serial.rts);
    EXPECT_EQ(pixel("ShapePTT"), kRed);

    // The test button's release leaves the locked transmitter keyed.
    click("CMDTest");
    EXPECT_TRUE(serial.rts);
    EXPECT_EQ(pixel("ShapePTT"), kRed);

    // Unlocking drops RTS and restores the open picture and its tooltip.
    click("PTTLock");
    EXPECT_EQ(lock.property("image").toString(), "PTTLockOuvert");
    EXPECT_EQ(lock.toolTip(), "Verrouillé le PTT");
    EXPECT_EQ(lock.icon().pixmap(32, 32).toImage(), openPicture);
    EXPECT_FALSE(serial.rts);
    EXPECT_EQ(pixel("ShapePTT"), kGreen);
}

TEST_F(MainWindowTest, CarrierDetectSwitchEnablesItsLineAndShowsTheInput) {
    searchPorts({3});
    auto& line = widget<QComboBox>("ComboModeCOMCOR");
    EXPECT_EQ(widget<QCheckBox>("ChkCOR").text(), "COR Mode :");
    // The carrier line list is usable only while the COR box is checked; it starts on CTS.
    EXPECT_FALSE(line.isEnabled());
    EXPECT_EQ(line.currentText(), "CTS");

    click("ChkCOR");
    EXPECT_TRUE(widget<QCheckBox>("ChkCOR").isChecked());
    EXPECT_TRUE(line.isEnabled());
    // Setting CTS alone changes nothing shown until a carrier tick polls the chosen line.
    serial.cts = 1;
    presenter.tick(RadioTick::Carrier);
    EXPECT_EQ(pixel("ShapeCOR"), kRed);

    // After switching to DSR, the same tick reads DSR, still low, so the indicator goes green
    // although CTS is high.
    key("ComboModeCOMCOR", Qt::Key_Down);
    EXPECT_EQ(line.currentText(), "DSR");
    EXPECT_EQ(presenter.state<RadioLinkState>().carrierLine.text, "DSR");
    presenter.tick(RadioTick::Carrier);
    EXPECT_EQ(pixel("ShapeCOR"), kGreen);

    serial.dsr = 1;
    presenter.tick(RadioTick::Carrier);
    EXPECT_EQ(pixel("ShapeCOR"), kRed);
    // Unchecking COR turns the indicator green even while DSR stays high, and disables the line
    // list.
    click("ChkCOR");
    EXPECT_FALSE(line.isEnabled());
    EXPECT_EQ(pixel("ShapeCOR"), kGreen);
}

// Levels come every 20 ms while listening: they go straight to the view that
// draws them, never through the features' state or the window's redraw.
// The clock ticks every second and the countdown with it: each redraws the
// controls of its own feature, not the whole window.
TEST_F(MainWindowTest, ATickRedrawsOnlyTheFeatureItChanged) {
    openFile(kFileA);
    click("BTPlay");
    ASSERT_TRUE(presenter.state<CycleState>().running);
    const auto count = [this] {
        // Render counts for four features, taken before and after each tick. Only the feature a
        // tick changed may grow, and by exactly one.
        return std::array<long, 4>{window.renderCount(feature<TimeWindowsState>()),
                                   window.renderCount(feature<CycleCountdown>()),
                                   window.renderCount(feature<RadioLinkState>()),
                                   window.renderCount(feature<SpeechState>())};
    };
    auto before = count();
    // The fake clock is moved a second so the tick has a new time to show, and the label then
    // matches the fake clock's time.
    clock.advanceMs(1000);
    presenter.tick(TimeWindowsTick::Clock);
    EXPECT_EQ(text("LblHorloge"), clock.t.toString("HH:mm:ss"));
    auto after = count();
    EXPECT_EQ(after[0], before[0] + 1) << "the clock";
    EXPECT_EQ(after[1], before[1]) << "the countdown";
    EXPECT_EQ(after[2], before[2]) << "the radio link";
    EXPECT_EQ(after[3], before[3]) << "the speech";

    before = after;
    presenter.tick(CycleTick::FileCountdown);
    after = count();
    EXPECT_EQ(after[0], before[0]) << "the clock";
    EXPECT_EQ(after[1], before[1] + 1) << "the countdown";
    EXPECT_EQ(after[2], before[2]) << "the radio link";
    // The label shows the presenter's own time-left text, so the countdown panel was drawn from
    // the state.
    EXPECT_EQ(text("LblTempTimer"), presenter.state<CycleState>().timeLeftLabel);

    // A tick that changes nothing draws nothing.
    const long renders = window.renderCount();
    presenter.tick(ShellTick::Autosave);
    EXPECT_EQ(window.renderCount(), renders);
}

// Each panel is drawn only when a feature it shows changed: the clock's tick
// redraws the time windows' panel alone, the countdown's the period panel
// alone.
TEST_F(MainWindowTest, ATickRedrawsOnlyThePanelsOfItsFeature) {
    // Every panel of the window is among those it draws.
    ASSERT_EQ(window.findChildren<Panel*>().size(), window.panels().size());
    openFile(kFileA);
    click("BTPlay");
    ASSERT_TRUE(presenter.state<CycleState>().running);
    const auto counts = [this] {
        std::map<QString, long> c;
        // Every panel's render count, keyed by its objectName.
        for (const Panel* panel : window.panels())
            c[panel->objectName()] = panel->renderCount();
        return c;
    };
    struct Case {
        const char* tick;
        std::function<void()> run;
        std::set<QString> redrawn;
    };
    // Each case runs one tick and names the panels that must be redrawn exactly once; every other
    // panel's count must stay as it was.
    const std::vector<Case> cases{
        {"clock",
         [this] {
             clock.advanceMs(1000);
             presenter.tick(TimeWindowsTick::Clock);
         },
         {"TimeWindows"}},
        {"countdown", [this] { presenter.tick(CycleTick::FileCountdown); }, {"PeriodPanel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        const auto before = counts();
        c.run();
        for (const auto& [name, count] : counts())
            EXPECT_EQ(count - before.at(name), c.redrawn.count(name) ? 1 : 0) << name.toStdString();
    }
    EXPECT_EQ(text("LblHorloge"), clock.t.toString("HH:mm:ss"));
}

TEST_F(MainWindowTest, ALevelStreamReachesItsViewWithoutRedrawingTheWindow) {
    // A view of its own subscribed to the level stream, outside the window, records every reading
    // it is handed.
    struct LevelView : QWidget {
        std::vector<double> shown;
        void draw(const LevelReading& r) {
            shown.push_back(r.db);
            update();
        }
    } view;
    const int id =
        presenter.streams().level.connect([&view](const LevelReading& r) { view.draw(r); });
    QSignalSpy changes(&presenter, &MainPresenter::changed);
    const long before = window.renderCount();
    // A thousand readings pushed in one go must all arrive in order. The last one is -0.06 * 999 =
    // -59.94 dB. Every hundredth reading carries true in its second field.
    for (int i = 0; i < 1000; ++i)
        presenter.streams().level.push(LevelReading{-0.06 * i, i % 100 == 0});
    // Pending events are processed first, so a redraw or a changed signal queued by the pushes
    // would be counted.
    QApplication::processEvents();
    ASSERT_EQ(view.shown.size(), 1000u);
    EXPECT_DOUBLE_EQ(view.shown.back(), -0.06 * 999);
    EXPECT_EQ(window.renderCount(), before);
    EXPECT_EQ(changes.count(), 0);
    // After disconnecting with the id returned by connect, a further push must not reach the view.
    presenter.streams().level.disconnect(id);
    presenter.streams().level.push(LevelReading{});
    EXPECT_EQ(view.shown.size(), 1000u);
}

TEST_F(MainWindowTest, IndicatorsShowTheFormColours) {
    const std::vector<std::tuple<const char*, bool, Colour>> cases{{"keyed", true, kIndicatorOn},
                                                                   {"free", false, kIndicatorOff}};
    for (const auto& [name, on, colour] : cases) {
        SCOPED_TRACE(name);
        PresenterProbe::States f = PresenterProbe::states(presenter);
        // Keyed and carrier present are set together, so both shapes and the PTT label show
        // kIndicatorOn when true and kIndicatorOff when false, converted through toQColor.
        f.get<RadioLinkState>().keyed = on;
        f.get<RadioLinkState>().carrierPresent = on;
        window.render();
        const QColor expected = toQColor(colour);
        EXPECT_EQ(pixel("ShapePTT"), expected);
        EXPECT_EQ(pixel("ShapeCOR"), expected);
        EXPECT_EQ(widget<QLabel>("lblDTMFPTT").palette().color(QPalette::WindowText), expected);
    }
    EXPECT_EQ(text("lblDTMFPTT"), "PTT");
}

TEST_F(MainWindowTest, RenderShowsTheFormWithoutCallingBack) {
    // Every form value is written straight into the state. A single render must then show all of
    // it without sending anything back.
    PresenterProbe::States f = PresenterProbe::states(presenter);
    f.get<CycleState>().periodSlider = {10, 600, 120, true, QStringLiteral("Max : 10 min.")};
    f.get<FileMessageState>().volumeSlider.value = -1250;
    f.get<FileMessageState>().volumeLabel = QStringLiteral("Volume : 50%");
    f.get<FileMessageState>().recentFiles = {{kFileA, kFileB}, 1, kFileB, kFileB, true};
    f.get<RadioLinkState>().pttLine.index = 1;
    f.get<OptionsState>().priorityIndex = 3;
    f.get<FileMessageState>().mute = true;
    f.get<OptionsState>().recordBetweenSendings = true;
    f.get<RadioLinkState>().keying = KeyingMethod::Vox;
    f.get<CycleState>().tickIntervalText = QStringLiteral("500");
    f.get<CycleState>().longestPeriodText = QStringLiteral("900");
    // The bar's values are in seconds and the progress bar takes them times 1000: 120 gives a
    // maximum of 120000, and 42.5 a value of 42500.
    f.get<CycleState>().periodBar = {0.0f, 120.0f, 42.5f};
    f.get<CycleState>().timeLeftLabel = QStringLiteral("1:17");
    f.get<CycleState>().filePositionLabel = QStringLiteral("0:05");
    f.get<CycleState>().running = true;
    // Page index 1 is the parameters page, the second of the page tabs.
    showPage(f.get<ShellState>(), 1);

    QSignalSpy changes(&presenter, &MainPresenter::changed);
    window.render();
    // No changed signal, no volume sent to the player and no priority set. A render that let a
    // widget's own change signal reach the presenter would trip one of these three checks.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(player.vol, 0);
    EXPECT_TRUE(priority.set_.empty());

    auto& period = widget<QSlider>("SliderLireTemps");
    EXPECT_EQ(period.minimum(), 10);
    EXPECT_EQ(period.maximum(), 600);
    EXPECT_EQ(period.value(), 120);
    EXPECT_EQ(period.toolTip(), "Max : 10 min.");
    EXPECT_EQ(widget<QSlider>("SliderVolWMP").value(), -1250);
    EXPECT_EQ(text("LblVol"), "Volume : 50%");
    auto& files = widget<QComboBox>("ComboFichierRecent");
    EXPECT_EQ(files.count(), 2);
    EXPECT_EQ(files.currentText(), kFileB);
    EXPECT_FALSE(files.isEditable());
    EXPECT_EQ(widget<QComboBox>("ComboModeCOMPTT").currentText(), "DTR");
    EXPECT_EQ(widget<QComboBox>("ComboPriorite").currentText(), OptionsState::kPriorities[3]);
    EXPECT_TRUE(widget<QCheckBox>("CHKMute").isChecked());
    EXPECT_TRUE(widget<QCheckBox>("chkRec").isChecked());
    EXPECT_FALSE(widget<QRadioButton>("OptPORTCOM").isChecked());
    EXPECT_TRUE(widget<QRadioButton>("OptVOX").isChecked());
    EXPECT_EQ(widget<QLineEdit>("TxtInterval").text(), "500");
    EXPECT_EQ(widget<QLineEdit>("TxtTpsMax").text(), "900");
    auto& progress = widget<QProgressBar>("PeriodProgress");
    EXPECT_EQ(progress.minimum(), 0);
    EXPECT_EQ(progress.maximum(), 120000);
    EXPECT_EQ(progress.value(), 42500);
    EXPECT_FALSE(progress.isTextVisible());
    EXPECT_EQ(text("LblTempTimer"), "1:17");
    EXPECT_EQ(text("LblTempsFichier"), "0:05");
    // Running locks the file frame in the render too, not only after a click on the start button.
    EXPECT_FALSE(enabled("FrmFichier"));
    EXPECT_TRUE(shown("FrmParametre"));

    // The folder label is updated at once from the new application directory.
    presenter.setAppDir(QStringLiteral("/srv/ondrix"));
    EXPECT_EQ(text("LblDossier"), "Dossier : /srv/ondrix");

    // A refused priority is said under the list, only while it holds.
    EXPECT_FALSE(shown("PriorityRefusal"));
    f.get<OptionsState>().priorityRefusal = QStringLiteral("Refusée");
    window.render();
    EXPECT_TRUE(shown("PriorityRefusal"));
    EXPECT_EQ(text("PriorityRefusal"), "Refusée");
    f.get<OptionsState>().priorityRefusal.clear();
    window.render();
    EXPECT_FALSE(shown("PriorityRefusal"));
}

TEST_F(MainWindowTest, RenderShowsTheKeyingFormWithoutCallingBack) {
    PresenterProbe::States f = PresenterProbe::states(presenter);
    // Port list with two entries and the second, "4", chosen; its device path is the tooltip.
    f.get<RadioLinkState>().portList = {{"1", "4"}, 1, "4", "/dev/ttyUSB1", true};
    f.get<RadioLinkState>().portNotice =
        QStringLiteral("Adaptateur série absent : usb-FTDI-if00-port0");
    f.get<RadioLinkState>().testHeld = true;
    f.get<RadioLinkState>().testToolTip = QStringLiteral("ON");
    f.get<RadioLinkState>().pttLocked = true;
    pttLockToolTip(f.get<RadioLinkState>()) = QStringLiteral("Déverrouillé le PTT");
    f.get<RadioLinkState>().carrierDetectOn = true;
    f.get<RadioLinkState>().carrierLine.enabled = true;
    // Index 2 of the carrier line list is DCD. It follows CTS and DSR, the order the COR test
    // steps through.
    f.get<RadioLinkState>().carrierLine.index = 2;
    f.get<RadioLinkState>().portPanelVisible = false;
    f.get<RadioLinkState>().searchPanelVisible = true;
    f.get<RadioLinkState>().searchLabel = QStringLiteral("Analyse du port COM7\nen cours...");
    f.get<RadioLinkState>().searchProgress = {0.0f, 16.0f, 7.0f};

    QSignalSpy changes(&presenter, &MainPresenter::changed);
    window.render();
    EXPECT_EQ(changes.count(), 0);
    // Showing a held test button and a locked padlock must not touch the serial lines: the fake
    // serial's log stays empty.
    EXPECT_TRUE(serial.log.isEmpty());

    auto& ports = widget<QComboBox>("PortComList");
    EXPECT_EQ(ports.count(), 2);
    EXPECT_EQ(ports.currentText(), "4");
    EXPECT_EQ(ports.toolTip(), "/dev/ttyUSB1");
    EXPECT_EQ(text("PortNotice"), "Adaptateur série absent : usb-FTDI-if00-port0");
    auto& test = widget<QPushButton>("CMDTest");
    EXPECT_EQ(test.palette().color(QPalette::Button), kGreen);
    EXPECT_EQ(test.toolTip(), "ON");
    EXPECT_EQ(widget("PTTLock").property("image").toString(), "PTTLockFerme");
    EXPECT_EQ(toolTip("PTTLock"), "Déverrouillé le PTT");
    EXPECT_TRUE(widget<QCheckBox>("ChkCOR").isChecked());
    EXPECT_TRUE(enabled("ComboModeCOMCOR"));
    EXPECT_EQ(widget<QComboBox>("ComboModeCOMCOR").currentText(), "DCD");
    EXPECT_FALSE(shown("FrmPortCom"));
    EXPECT_TRUE(shown("FrmPortCherche"));
    EXPECT_EQ(text("LblPortCherche"), "Analyse du port COM7\nen cours...");
    // The search progress is scaled by 1000 on the bar: 16 and 7 in the state become 16000 and
    // 7000.
    EXPECT_EQ(widget<QProgressBar>("PGPortCom").maximum(), 16000);
    EXPECT_EQ(widget<QProgressBar>("PGPortCom").value(), 7000);
}

TEST_F(MainWindowTest, PeriodBarShowsTheElapsedPartOfTheMessage) {
    // The form's colour value keeps red in its lowest byte, so 0x0000C0 is red 0xC0.
    const QColor wavColour(0xC0, 0x00, 0x00); // ShapeWAV's 0x0000C0
    const QColor totalColour(0x00, 0xC4, 0x00);
    struct Probe {
        double at; // fraction of the bar's width
        QColor colour;
    };
    struct Case {
        const char* name;
        int wavWidth, cacheLeft, cacheWidth;
        std::vector<Probe> probes;
    };
    // Widths are in kPeriodBarUnits. The message part is 4688 units wide, which the last case's
    // probes at 0.4 and 0.6 place between those fractions of the bar. Idle: the cover spans the
    // whole bar. A quarter elapsed: the cover starts at 2344, leaving the first tenth in the
    // message colour. All elapsed: the cover starts at the bar's end with no width.
    const std::vector<Case> cases{
        {"idle: all covered", 4688, 0, kPeriodBarUnits, {{0.1, totalColour}, {0.9, totalColour}}},
        {"a quarter elapsed",
         4688,
         2344,
         7031,
         {{0.1, wavColour}, {0.35, totalColour}, {0.75, totalColour}}},
        {"all elapsed", 4688, kPeriodBarUnits, 0, {{0.4, wavColour}, {0.6, totalColour}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PresenterProbe::States f = PresenterProbe::states(presenter);
        f.get<CycleState>().barMessage.width = c.wavWidth;
        f.get<CycleState>().barCover.left = c.cacheLeft;
        f.get<CycleState>().barCover.width = c.cacheWidth;
        window.render();
        QWidget& bar = widget("PeriodBar");
        const QImage picture = bar.grab().toImage();
        for (const Probe& p : c.probes) {
            // Each probe reads the grabbed bar at its fraction of the width, halfway down.
            const int x = static_cast<int>(p.at * picture.width());
            EXPECT_EQ(picture.pixelColor(x, picture.height() / 2), p.colour) << "at " << p.at;
        }
    }
}

TEST_F(MainWindowTest, DraggingTheBackgroundMovesTheWindow) {
    // The offscreen platform cannot move windows itself, so this exercises the
    // hand-made move used wherever the platform refuses.
    window.move(100, 100);
    QWidget& title = widget("LblTitre");
    const QPoint from = title.mapToGlobal(QPoint(2, 2));
    // Each event's local position is mapped from its global one, as a desktop delivers them. The
    // window moves by the global displacement, 30 right and 20 down, from 100,100 to 130,120.
    const auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        const QPointF local = title.mapFromGlobal(QPointF(global));
        QMouseEvent e(type, local, QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&title, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, from + QPoint(30, 20), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from + QPoint(30, 20), Qt::NoButton);
    EXPECT_EQ(window.pos(), QPoint(130, 120));
}

TEST_F(MainWindowTest, CloseButtonClosesTheWindow) {
    presenter.start(); // the caption is set by start-up
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Ondrix v0.1");
    // The window has no frame of its own, so closing goes through the close image.
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    click("ImgClose");
    EXPECT_FALSE(window.isVisible());
}

// ---------------------------------------------------------------- speech frame

TEST_F(MainWindowTest, EnterInTheMessageEndsASentenceOnTheSameLine) {
    openSpeechTab();
    typeMessage(QStringLiteral("Bonjour"));
    // Enter makes no new line: it ends the sentence with ". ", so the message stays a single block
    // and is saved as parameter 27 as shown.
    key("TxtSynthese", Qt::Key_Return);
    typeMessage(QStringLiteral("ici F4ABC"));
    EXPECT_EQ(message().toPlainText(), "Bonjour. ici F4ABC");
    EXPECT_EQ(message().document()->blockCount(), 1);
    EXPECT_EQ(presenter.params().get(27), "Bonjour. ici F4ABC");

    // Enter replaces a selection; the caret follows the ". ".
    selectInMessage(9, 4); // "ici "
    // Shift with the keypad Enter behaves as Return. The selected "ici " is replaced by ". ",
    // giving "Bonjour. . F4ABC" with the caret at 9 + 2 = 11.
    QTest::keyClick(&message(), Qt::Key_Enter, Qt::ShiftModifier);
    EXPECT_EQ(message().toPlainText(), "Bonjour. . F4ABC");
    EXPECT_EQ(message().textCursor().position(), 11);
    EXPECT_FALSE(message().textCursor().hasSelection());

    // Pasted lines join the same way.
    message().clear();
    // Lines ending in LF and in CRLF are both joined with ". ", and the joined text reaches the
    // presenter's state.
    QApplication::clipboard()->setText(QStringLiteral("ligne 1\nligne 2\r\nligne 3"));
    QTest::keyClick(&message(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(message().toPlainText(), "ligne 1. ligne 2. ligne 3");
    EXPECT_EQ(message().document()->blockCount(), 1);
    EXPECT_EQ(presenter.state<SpeechState>().text, "ligne 1. ligne 2. ligne 3");
}

TEST_F(MainWindowTest, TypingInsideTheMessageKeepsTheCaret) {
    openSpeechTab();
    typeMessage(QStringLiteral("Bonjour"));
    // The click puts the caret before "j". Typing then inserts there, and the caret ends after
    // "XY" at 5, so passing the text to the presenter must not move the caret.
    clickMessageAt(3);
    typeMessage(QStringLiteral("XY"));
    EXPECT_EQ(message().toPlainText(), "BonXYjour");
    EXPECT_EQ(message().textCursor().position(), 5);
    EXPECT_EQ(presenter.state<SpeechState>().text, "BonXYjour");
}

TEST_F(MainWindowTest, ClickingInsideATagSelectsTheWholeTag) {
    openSpeechTab();
    // In "Il est [Date] a [QTH]", [Date] runs from 7 to 13 and [QTH] from 16 to 21.
    typeMessage(QStringLiteral("Il est [Date] a [QTH]"));
    struct Case {
        int pos;
        const char* selected;
    };
    // A click inside a tag or at its closing end selects the whole tag (9, 13 and 18). A click
    // before the opening bracket (7) or outside any tag (3 and 14) only places the caret there.
    for (const Case& c : {Case{9, "[Date]"}, Case{13, "[Date]"}, Case{7, ""}, Case{3, ""},
                          Case{18, "[QTH]"}, Case{14, ""}}) {
        SCOPED_TRACE(c.pos);
        clickMessageAt(c.pos);
        EXPECT_EQ(selectedText(), c.selected);
        if (!*c.selected) {
            EXPECT_EQ(message().textCursor().position(), c.pos);
        }
    }
    // A selection dragged up to the end of a tag is kept: what counts is
    // where it starts.
    MessageEdit& edit = message();
    // A drag starts at 14, outside any tag, and ends at 21, the end of [QTH]. The plain selection
    // "a [QTH]" is kept, since it started outside a tag.
    QTextCursor from(edit.document()), to(edit.document());
    from.setPosition(14);
    to.setPosition(21);
    QTest::mousePress(edit.viewport(), Qt::LeftButton, Qt::NoModifier,
                      edit.cursorRect(from).center());
    QTest::mouseMove(edit.viewport(), edit.cursorRect(to).center());
    QTest::mouseRelease(edit.viewport(), Qt::LeftButton, Qt::NoModifier,
                        edit.cursorRect(to).center());
    EXPECT_EQ(selectedText(), "a [QTH]");

    // Clicking the message turns the voice list into the tag list.
    EXPECT_FALSE(shown("ListVoix"));
    EXPECT_TRUE(shown("ComboOndrixTexte"));
    EXPECT_TRUE(shown("CmdAjoutOndrix"));
}

TEST_F(MainWindowTest, DoubleClickOrCtrlASelectsTheWholeMessage) {
    openSpeechTab();
    const QString text = QStringLiteral("Il est [Heure:Minute]");
    typeMessage(text);
    // The release that ends the double-click is no click: it would select
    // the tag at the caret, now at the end.
    QTextCursor at(message().document());
    // Position 10 is inside [Heure:Minute]. The double-click there selects the whole message, not
    // the tag.
    at.setPosition(10);
    doubleClick(message().viewport(), message().cursorRect(at).center());
    EXPECT_EQ(selectedText(), text);

    clickMessageAt(2);
    ASSERT_EQ(selectedText(), "");
    // Ctrl+A selects all without changing the text.
    QTest::keyClick(&message(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selectedText(), text);
    EXPECT_EQ(message().toPlainText(), text);
}

TEST_F(MainWindowTest, ArrowKeysSelectAWholeTagAndLeaveIt) {
    openSpeechTab();
    // In "ab [Date] cd", [Date] runs from 3 to 9, and the caret starts at 2.
    typeMessage(QStringLiteral("ab [Date] cd"));
    clickMessageAt(2);
    struct Step {
        Qt::Key key;
        const char* selected;
        int caret;
    };
    // Right moves to 3 before the bracket, then selects the whole tag with the caret at 9, then
    // leaves to 10. Left selects the tag again with the caret back at 3, then moves to 2. End goes
    // to 12.
    for (const Step& step :
         {Step{Qt::Key_Right, "", 3}, Step{Qt::Key_Right, "[Date]", 9}, Step{Qt::Key_Right, "", 10},
          Step{Qt::Key_Left, "[Date]", 3}, Step{Qt::Key_Left, "", 2}, Step{Qt::Key_End, "", 12}}) {
        SCOPED_TRACE(step.caret);
        key("TxtSynthese", step.key);
        EXPECT_EQ(selectedText(), step.selected);
        EXPECT_EQ(message().textCursor().position(), step.caret);
    }
    // Shift extends a selection across a tag without snapping to it.
    key("TxtSynthese", Qt::Key_Home);
    // Five Shift+Right from 0 select "ab [D" one character at a time, into the tag.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(&message(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(selectedText(), "ab [D");
}

TEST_F(MainWindowTest, TagButtonInsertsTheChosenTagAtTheCaret) {
    openSpeechTab();
    // The message has two spaces between "est" and "ici", and the click at 7 puts the caret
    // between them.
    typeMessage(QStringLiteral("Il est  ici"));
    clickMessageAt(7);
    auto& tags = widget<QComboBox>("ComboOndrixTexte");
    // The tag list has six entries and starts on [Heure:Minute]; one step down gives [Date].
    ASSERT_EQ(tags.count(), 6);
    EXPECT_EQ(tags.currentText(), "[Heure:Minute]");
    key("ComboOndrixTexte", Qt::Key_Down);
    EXPECT_EQ(tags.currentText(), "[Date]");
    EXPECT_EQ(widget<QPushButton>("CmdAjoutOndrix").text(), "Ajouter ondrix texte");
    // The tag goes in at the caret, giving "Il est [Date] ici" with the caret after it at 13. The
    // focus returns to the message, and the text is saved as parameter 27.
    click("CmdAjoutOndrix");
    EXPECT_EQ(message().toPlainText(), "Il est [Date] ici");
    EXPECT_EQ(message().textCursor().position(), 13);
    EXPECT_TRUE(message().hasFocus());
    EXPECT_EQ(presenter.params().get(27), "Il est [Date] ici");

    // A selection is replaced by the tag.
    selectInMessage(14, 3);
    // The focus moves to the tag list for the key presses. The message's selection must survive
    // losing the focus for the insertion to replace it.
    tags.setFocus();
    for (int i = 0; i < 3; ++i)
        key("ComboOndrixTexte", Qt::Key_Down);
    EXPECT_EQ(tags.currentText(), "[QTH]");
    click("CmdAjoutOndrix");
    EXPECT_EQ(message().toPlainText(), "Il est [Date] [QTH]");
    EXPECT_EQ(message().textCursor().position(), 19);
    EXPECT_TRUE(message().hasFocus());
}

TEST_F(MainWindowTest, VoiceListShowsTheVoicesAndAClickChoosesOne) {
    openSpeechTab();
    auto& list = widget<QListWidget>("ListVoix");
    // The fake speaker offers two voices. Each row shows the state's text for that voice, and none
    // is chosen at first.
    ASSERT_EQ(list.count(), 2);
    for (int i = 0; i < list.count(); ++i)
        EXPECT_EQ(list.item(i)->text(), presenter.state<SpeechState>().voiceList.items[i]);
    EXPECT_EQ(list.currentRow(), -1);
    EXPECT_EQ(list.toolTip(), "Double-cliquer pour tester la voix");
    EXPECT_EQ(text("VoiceCaption"), "Sélectionner la voix :");
    EXPECT_EQ(text("LblNomVoix"), "Nom Voix");
    EXPECT_EQ(toolTip("LblNomVoix"), "Cliquez pour afficher/masquer la liste des voix disponibles");

    // One tab after a long name, two after a short one: the language column
    // ("Français" on both lines) is drawn at the same place.
    ASSERT_TRUE(list.item(0)->text().contains("\t\t"));
    ASSERT_FALSE(list.item(1)->text().contains("\t\t"));
    const QImage shot = list.viewport()->grab().toImage();
    // Where the last run of text on a line starts: scanning from the right,
    // the first gap wider than a space between letters ends it.
    const auto lastColumn = [&](int row) {
        // Finds where the rightmost run of text on a row starts. From the row's right edge it
        // scans left to the first column with a dark pixel (lightness under 128), then keeps going
        // left while gaps stay under 8 pixels. start ends on the leftmost inked column found
        // before an 8-pixel gap.
        const QRect r = list.visualItemRect(list.item(row)) & shot.rect();
        const auto inked = [&](int x) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                if (shot.pixelColor(x, y).lightness() < 128)
                    return true;
            return false;
        };
        int x = r.right();
        while (x > r.left() && !inked(x))
            --x;
        int start = x, gap = 0;
        for (; x > r.left() && gap < 8; --x) {
            if (inked(x)) {
                start = x;
                gap = 0;
            } else {
                ++gap;
            }
        }
        return start;
    };
    EXPECT_EQ(lastColumn(0), lastColumn(1));
    EXPECT_LT(lastColumn(0), list.viewport()->width() - 30) << "a word, not a speck";

    // A click chooses voice 0. Its name shows in the label, the speaker selects it, and it is
    // saved as parameter 26.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                      list.visualItemRect(list.item(0)).center());
    EXPECT_EQ(list.currentRow(), 0);
    EXPECT_EQ(text("LblNomVoix"), "French");
    EXPECT_EQ(speaker.selected, 0);
    EXPECT_EQ(presenter.params().get(26), "0");

    // A double-click on a voice speaks "Bonjour" with it.
    doubleClick(list.viewport(), list.visualItemRect(list.item(0)).center());
    EXPECT_EQ(speaker.spoken, QStringList{"Bonjour"});

    // A name too long for the label empties it; the label keeps its room.
    key("ListVoix", Qt::Key_Down);
    EXPECT_EQ(speaker.selected, 1);
    EXPECT_EQ(text("LblNomVoix"), "");
    // The label is emptied for the second voice's name, yet stays wider than 40 pixels.
    EXPECT_GT(widget("LblNomVoix").width(), 40);
}

TEST_F(MainWindowTest, VoiceNameTogglesTheVoiceListAndTheTagList) {
    openSpeechTab();
    const std::vector<const char*> controls{"TxtSynthese", "SpeedCaption", "SliderVoixSpeed",
                                            "ChkLireMeteo", "UpdateVoicesButton"};
    std::vector<QRect> places;
    // The geometry of the controls around the lists, recorded before any toggling.
    for (const char* name : controls)
        places.push_back(widget(name).geometry());
    const auto expectVoices = [this](bool voices) {
        EXPECT_EQ(shown("ListVoix"), voices);
        EXPECT_EQ(shown("ComboOndrixTexte"), !voices);
        EXPECT_EQ(shown("CmdAjoutOndrix"), !voices);
    };
    expectVoices(true);

    // Clicking the voice name or its caption swaps between the voice list and the tag list. A
    // click in the message always brings the tag list.
    const std::vector<std::pair<const char*, bool>> steps{{"LblNomVoix", false},
                                                          {"LblNomVoix", true},
                                                          {"VoiceCaption", false},
                                                          {"VoiceCaption", true},
                                                          {"TxtSynthese", false}};
    for (const auto& [name, voices] : steps) {
        SCOPED_TRACE(name);
        if (name == std::string("TxtSynthese"))
            clickMessageAt(0);
        else
            click(name);
        expectVoices(voices);
        // Whichever list shows, the surrounding controls must not move.
        for (size_t i = 0; i < controls.size(); ++i)
            EXPECT_EQ(widget(controls[i]).geometry(), places[i]) << controls[i];
    }
}

TEST_F(MainWindowTest, SpeechSlidersAreForwarded) {
    openSpeechTab();
    auto& speed = widget<QSlider>("SliderVoixSpeed");
    // Speed runs from 10 to 250 words per minute and starts at 150. Three Page Down steps give
    // 120, so each step is 10, and the new speed reaches the speaker and parameter 30.
    EXPECT_EQ(speed.minimum(), 10);
    EXPECT_EQ(speed.maximum(), 250);
    EXPECT_EQ(speed.value(), 150);
    EXPECT_EQ(text("lblWpM"), "150 mot(s)/min.");
    for (int i = 0; i < 3; ++i)
        key("SliderVoixSpeed", Qt::Key_PageDown);
    EXPECT_EQ(speed.value(), 120);
    EXPECT_EQ(text("lblWpM"), "120 mot(s)/min.");
    EXPECT_EQ(speaker.speed, 120);
    EXPECT_EQ(presenter.params().get(30), "120");

    // Its caption hands it the focus.
    EXPECT_EQ(text("SpeedCaption"), "Vitesse :");
    // Clicking the caption hands the focus to the slider.
    click("SpeedCaption");
    EXPECT_TRUE(speed.hasFocus());

    auto& volume = widget<QSlider>("SliderVolVoix");
    ASSERT_TRUE(volume.isVisible());
    // One Page Down gives 90% on the voice volume slider. The shared volume label and the speaker
    // follow, and Home takes both to 0.
    key("SliderVolVoix", Qt::Key_PageDown);
    EXPECT_EQ(volume.value(), 90);
    EXPECT_EQ(text("LblVol"), "Volume : 90%");
    EXPECT_EQ(speaker.volume, 90);
    key("SliderVolVoix", Qt::Key_Home);
    EXPECT_EQ(text("LblVol"), "Volume : 0%");
    EXPECT_EQ(speaker.volume, 0);
}

TEST_F(MainWindowTest, WeatherBoxAndUpdateButtonAreForwarded) {
    openSpeechTab();
    auto& weather = widget<QCheckBox>("ChkLireMeteo");
    EXPECT_EQ(weather.text(), "Lire la météo");
    click("ChkLireMeteo");
    EXPECT_TRUE(presenter.state<SpeechState>().readWeather);
    EXPECT_TRUE(weather.isChecked());

    // "MAJ" lists the voices again: a voice installed since shows.
    EXPECT_EQ(widget<QPushButton>("UpdateVoicesButton").text(), "MAJ");
    // A voice added to the fake speaker shows only after "MAJ" lists the voices again, as the
    // third row.
    speaker.voices.push_back({"English", 2, 1033});
    click("UpdateVoicesButton");
    auto& list = widget<QListWidget>("ListVoix");
    ASSERT_EQ(list.count(), 3);
    EXPECT_TRUE(list.item(2)->text().startsWith("English"));
}

TEST_F(MainWindowTest, ProblemFrameExplainsAndRestarts) {
    // A speaker that cannot be created makes start() report the loading error once, and the speech
    // tab then shows the problem frame instead of the message.
    speaker.created = false;
    presenter.start();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, VoiceCatalogue::kMsgErreurChargement);

    click("TabS12");
    EXPECT_TRUE(shown("FrmSynthese2"));
    EXPECT_FALSE(shown("FrmSynthese"));
    EXPECT_FALSE(shown("FrmFichier"));
    EXPECT_EQ(widget<QPushButton>("CmdResoudreProb").text(), "Comment résoudre le problème ?");
    EXPECT_EQ(widget<QPushButton>("CmdProbOK").text(), "J'ai résolu le problème !");

    click("CmdResoudreProb");
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].text,
              "En installant le fichier 'lhttsfrf.exe' téléchargeable sur internet.");

    // Cancel keeps the failure noted; OK clears it for the restart.
    click("CmdProbOK");
    ASSERT_EQ(dialogs.messages.size(), 3u);
    EXPECT_EQ(dialogs.messages[2].text, "L'application va redémarrer.");
    EXPECT_EQ(dialogs.messages[2].buttons, MsgButtons::OkCancel);
    EXPECT_EQ(presenter.params().get(47), "Erreur");
    dialogs.answers = {MsgAnswer::Ok};
    click("CmdProbOK");
    EXPECT_EQ(presenter.params().get(47), QString());
}

TEST_F(MainWindowTest, SpeechTabIsLockedWithoutVoices) {
    // With no voices, start() reports it once, and the speech tab label is disabled and greyed.
    speaker.voices.clear();
    presenter.start();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, VoiceCatalogue::kMsgAucuneVoix);
    EXPECT_FALSE(enabled("TabS12"));
    const QColor caption = widget<QLabel>("TabS12").palette().color(QPalette::WindowText);
    EXPECT_NE(caption, QColor(Qt::white)) << "greyed";

    // Clicking the locked tab leaves the file frame in place and the tab unselected.
    click("TabS12");
    EXPECT_TRUE(shown("FrmFichier"));
    EXPECT_FALSE(shown("FrmSynthese"));
    EXPECT_EQ(background("TabS12"), kUnselected);
}

TEST_F(MainWindowTest, EmptyMessageIsReplacedByASelectedPrompt) {
    openSpeechTab();
    // Starting speech with an empty message speaks nothing. The prompt is put in and selected,
    // with the focus, so the first key typed replaces it. Shortcuts are off while the box has the
    // focus.
    click("BTPlay");
    EXPECT_TRUE(speaker.spoken.isEmpty());
    EXPECT_EQ(message().toPlainText(), Beacon::kPromptTexte);
    EXPECT_EQ(selectedText(), Beacon::kPromptTexte);
    EXPECT_TRUE(message().hasFocus());
    EXPECT_FALSE(presenter.state<ShellState>().shortcutsActive);
    // Typing replaces the prompt.
    typeMessage(QStringLiteral("Bonjour"));
    EXPECT_EQ(presenter.state<SpeechState>().text, "Bonjour");
}

TEST_F(MainWindowTest, SpeakingLocksTheMessageAndTheVoiceList) {
    // Vox keying is chosen before the speech tab is opened.
    click("OptVOX");
    openSpeechTab();
    typeMessage(QStringLiteral("Bonjour"));
    clickMessageAt(0);
    ASSERT_TRUE(message().hasFocus());
    ASSERT_FALSE(presenter.state<ShellState>().shortcutsActive);

    // The cycle disables the whole frame. isEnabledTo(&frame) checks the message and the voice
    // list relative to the frame, so their own locking while speaking can be seen apart from the
    // frame's.
    click("BTPlay");
    EXPECT_EQ(speaker.spoken.back(), "Bonjour");
    EXPECT_FALSE(enabled("FrmSynthese"));
    QWidget& frame = widget("FrmSynthese");
    EXPECT_TRUE(widget("TxtSynthese").isEnabledTo(&frame));
    // The speaker reporting that speech started is what locks the message and the voice list.
    speaker.started();
    EXPECT_FALSE(widget("TxtSynthese").isEnabledTo(&frame));
    EXPECT_FALSE(widget("ListVoix").isEnabledTo(&frame));
    // The box lost the focus while the window was redrawn; the presenter
    // hears of it once the redraw is over.
    EXPECT_FALSE(message().hasFocus());
    // Processing the pending events lets the presenter hear of the lost focus and turn the
    // shortcuts back on.
    QCoreApplication::processEvents();
    EXPECT_TRUE(presenter.state<ShellState>().shortcutsActive);

    // The end of speech unlocks both, while the frame stays disabled until the cycle is stopped.
    speaker.finished();
    EXPECT_TRUE(widget("TxtSynthese").isEnabledTo(&frame));
    EXPECT_TRUE(widget("ListVoix").isEnabledTo(&frame));
    EXPECT_FALSE(enabled("FrmSynthese")); // the cycle still runs

    click("BTPlay");
    EXPECT_TRUE(enabled("FrmSynthese"));
    EXPECT_TRUE(widget("TxtSynthese").isEnabled());
}

TEST_F(MainWindowTest, RenderShowsTheSpeechFormWithoutCallingBack) {
    openSpeechTab();
    typeMessage(QStringLiteral("Bonjour"));
    clickMessageAt(3);

    PresenterProbe::States f = PresenterProbe::states(presenter);
    f.get<SpeechState>().voiceNameLabel = QStringLiteral("Voix 2");
    f.get<SpeechState>().voiceList.index = 1;
    f.get<SpeechState>().voiceListVisible = false;
    f.get<SpeechState>().tagListVisible = true;
    f.get<SpeechState>().tagList.index = 5;
    f.get<SpeechState>().speedSlider.value = 200;
    f.get<SpeechState>().speedLabel = QStringLiteral("200 mot(s)/min.");
    f.get<SpeechState>().readWeather = true;
    QSignalSpy changes(&presenter, &MainPresenter::changed);
    // The speaker's selection is recorded before the render, and its speed is still 150, so render
    // must leave both as they were.
    const int selected = speaker.selected;
    window.render();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(speaker.selected, selected);
    EXPECT_EQ(speaker.speed, 150);

    EXPECT_EQ(text("LblNomVoix"), "Voix 2");
    EXPECT_EQ(widget<QListWidget>("ListVoix").currentRow(), 1);
    EXPECT_FALSE(shown("ListVoix"));
    EXPECT_TRUE(shown("ComboOndrixTexte"));
    // Tag list index 5 is [Indicatif Ondrix], the last of the six tags.
    EXPECT_EQ(widget<QComboBox>("ComboOndrixTexte").currentText(), "[Indicatif Ondrix]");
    EXPECT_EQ(widget<QSlider>("SliderVoixSpeed").value(), 200);
    EXPECT_EQ(text("lblWpM"), "200 mot(s)/min.");
    EXPECT_TRUE(widget<QCheckBox>("ChkLireMeteo").isChecked());
    // The unchanged message keeps its caret.
    EXPECT_EQ(message().textCursor().position(), 3);

    // A selection request is applied once, with the focus.
    f.get<SpeechState>().text = QStringLiteral("Il est [Date]");
    f.get<SpeechState>().selectionStart = 7;
    f.get<SpeechState>().selectionLength = 6;
    // A new selectionSeq asks for the selection once. Render replaces the text and selects 7 to
    // 13, "[Date]".
    ++f.get<SpeechState>().selectionSeq;
    window.render();
    EXPECT_EQ(message().toPlainText(), "Il est [Date]");
    EXPECT_EQ(selectedText(), "[Date]");
    // After the operator moves the caret to 2, a render with the same sequence number must not
    // select the tag again.
    clickMessageAt(2);
    window.render();
    EXPECT_EQ(message().textCursor().position(), 2);
    EXPECT_EQ(selectedText(), "");
}

// ---------------------------------------------------------------- operator details

TEST_F(MainWindowTest, OperatorPageShowsTheDetailsAndSpellsTheQth) {
    click("TabS25");
    QApplication::setActiveWindow(&window);
    // Four captions and five fields, each field starting from the matching entry of
    // OperatorInfo::kDefaults.
    EXPECT_EQ(text("LblInfosOM"), "Entrez ici les informations vous concernant :");
    const std::array<std::pair<const char*, const char*>, 4> labels{{
        {"LblParamOM0", "Prénom :"},
        {"LblParamOM1", "Indicatif :"},
        {"LblParamOM2", "QTH :"},
        {"LblParamOM3", "Indicatif ondrix :"},
    }};
    for (const auto& [name, caption] : labels)
        EXPECT_EQ(text(name), caption) << name;
    const std::array<const char*, 5> fields{"ParamOM0", "ParamOM1", "ParamOM2", "ParamOM3",
                                            "ParamOM4"};
    for (size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(widget<QLineEdit>(fields[i]).text(), OperatorInfo::kDefaults[i]) << fields[i];
    // The spelling sits to the right of the QTH.
    EXPECT_GT(widget("ParamOM4").x(), widget("ParamOM2").x() + widget("ParamOM2").width());
    // The spelling field is on the QTH's line, to the right of its right edge.
    EXPECT_EQ(widget("ParamOM4").y(), widget("ParamOM2").y());

    auto& qth = widget<QLineEdit>("ParamOM2");
    auto& spelled = widget<QLineEdit>("ParamOM4");
    struct Case {
        const char* typed;
        const char* spelling;
    };
    // Lower-case letters are spelled as words between dots and digits are kept. In "JN18du" the
    // capitals are left out of the spelling. Both the QTH and its spelling are saved among the
    // operator parameters.
    for (const Case& c : {Case{"jn18du", ".Juliette..November.18.Delta..Uniform."},
                          Case{"JN18du", "18.Delta..Uniform."}}) {
        SCOPED_TRACE(c.typed);
        click("ParamOM2"); // a click empties the QTH and its spelling
        EXPECT_EQ(qth.text(), "");
        EXPECT_EQ(spelled.text(), "");
        QTest::keyClicks(&qth, QString::fromLatin1(c.typed));
        EXPECT_EQ(qth.text(), c.typed);
        EXPECT_EQ(spelled.text(), c.spelling);
        EXPECT_EQ(presenter.params().getOM(2), c.typed);
        EXPECT_EQ(presenter.params().getOM(4), c.spelling);
    }

    // Backspace and Delete with the caret inside both empty the whole QTH and its spelling, not
    // one character. Typing "in" afterwards spells ".India..November.".
    for (Qt::Key erase : {Qt::Key_Backspace, Qt::Key_Delete}) {
        SCOPED_TRACE(erase);
        qth.setCursorPosition(3);
        QTest::keyClick(&qth, erase);
        EXPECT_EQ(qth.text(), "");
        EXPECT_EQ(spelled.text(), "");
        EXPECT_EQ(presenter.params().getOM(2), "");
        EXPECT_EQ(presenter.params().getOM(4), "");
        QTest::keyClicks(&qth, QStringLiteral("in"));
        EXPECT_EQ(spelled.text(), ".India..November.");
    }

    // Any field's click empties the QTH; the first name takes what is typed.
    auto& name = widget<QLineEdit>("ParamOM0");
    click("ParamOM0");
    EXPECT_EQ(qth.text(), "");
    EXPECT_EQ(spelled.text(), "");
    // The first name takes the focus, which turns shortcuts off. The selected default is replaced
    // by "Paul", and shortcuts come back once the focus leaves.
    EXPECT_TRUE(name.hasFocus());
    EXPECT_FALSE(presenter.state<ShellState>().shortcutsActive);
    name.selectAll();
    QTest::keyClicks(&name, QStringLiteral("Paul"));
    EXPECT_EQ(presenter.params().getOM(0), "Paul");
    EXPECT_EQ(spelled.text(), "");
    name.clearFocus();
    EXPECT_TRUE(presenter.state<ShellState>().shortcutsActive);
}

// ---- daily time windows

TEST_F(MainWindowTest, TimeFieldsFollowTheirRulesAndHandTheFocusOn) {
    click("TabS22");
    QApplication::setActiveWindow(&window);
    // Eighteen fields, named by part (hour, minute, second), start or end, and window 1 to 3. Each
    // holds two characters and starts at "00".
    for (const char* part : {"H", "M", "S"})
        for (const char* time : {"Deb", "Fin"})
            for (const char* w : {"1", "2", "3"}) {
                const std::string name = std::string("TextTimeOut") + part + time + w;
                auto& field = widget<QLineEdit>(name.c_str());
                EXPECT_EQ(field.maxLength(), 2) << name;
                EXPECT_EQ(field.text(), "00") << name;
            }

    auto& hour = widget<QLineEdit>("TextTimeOutHDeb1");
    auto& minute = widget<QLineEdit>("TextTimeOutMDeb1");
    click("TextTimeOutHDeb1");
    ASSERT_TRUE(hour.hasFocus());
    // The whole text is selected only after the click's events are processed, so the first digit
    // typed replaces it.
    QCoreApplication::processEvents(); // the whole text is selected once the click is over
    EXPECT_EQ(hour.selectedText(), "00");
    EXPECT_FALSE(presenter.state<ShellState>().shortcutsActive);

    // "30" in the hour is corrected to 23. The focus moves on to the minute, with its text
    // selected and shortcuts still off.
    QTest::keyClicks(&hour, QStringLiteral("30"));
    EXPECT_EQ(hour.text(), "23");
    EXPECT_TRUE(minute.hasFocus());
    EXPECT_EQ(minute.selectedText(), "00");
    EXPECT_FALSE(presenter.state<ShellState>().shortcutsActive);

    // A single digit stays as typed while the field has the focus. Leaving it pads it to "05" and
    // hands the value to the presenter, and the shortcuts come back.
    QTest::keyClicks(&minute, QStringLiteral("5"));
    EXPECT_EQ(minute.text(), "5");
    EXPECT_TRUE(minute.hasFocus());
    click("TxtInterval");
    EXPECT_EQ(minute.text(), "05");
    EXPECT_EQ(presenter.state<TimeWindowsState>().fields[1], "05");
    EXPECT_TRUE(presenter.state<ShellState>().shortcutsActive);

    auto& second = widget<QLineEdit>("TextTimeOutSFin1");
    click("TextTimeOutSFin1");
    QCoreApplication::processEvents();
    // A 7 typed into window 1's end seconds leaves "59" in the field, and the focus stays there.
    QTest::keyClicks(&second, QStringLiteral("7"));
    EXPECT_EQ(second.text(), "59");
    EXPECT_TRUE(second.hasFocus());
}

TEST_F(MainWindowTest, PeriodTabsShowOneWindowAtATime) {
    click("TabS22");
    EXPECT_TRUE(shown("LblHorloge"));
    EXPECT_TRUE(shown("FrmPeriode1"));
    EXPECT_EQ(widget<QCheckBox>("ChkDecl1").text(), "Déclenchement entre");
    // tab[5] is the window's digit in "TabS3x". Each tab shows only its window's frame and fields
    // and selects only itself.
    for (const char* tab : {"TabS32", "TabS33", "TabS31"}) {
        SCOPED_TRACE(tab);
        click(tab);
        const char w = tab[5];
        for (const char other : {'1', '2', '3'}) {
            const std::string frame = std::string("FrmPeriode") + other;
            const std::string otherTab = std::string("TabS3") + other;
            const std::string field = std::string("TextTimeOutHDeb") + other;
            EXPECT_EQ(shown(frame.c_str()), other == w) << frame;
            EXPECT_EQ(shown(field.c_str()), other == w) << field;
            EXPECT_EQ(background(otherTab.c_str()), other == w ? kSelected : kUnselected)
                << otherTab;
        }
    }
    // Window 2's box enables window 2 alone.
    click("TabS32");
    click("ChkDecl2");
    EXPECT_EQ(presenter.state<TimeWindowsState>().enabled,
              (std::array<bool, 3>{false, true, false}));
}

TEST_F(MainWindowTest, ClockAndWindowsShowTheForm) {
    // Clock text, window 3 enabled, a field and the shown window are set in the state. One render
    // shows them and sends nothing back.
    PresenterProbe::States f = PresenterProbe::states(presenter);
    f.get<TimeWindowsState>().clockLabel = QStringLiteral("08:15:42");
    f.get<TimeWindowsState>().enabled = {false, false, true};
    // Field 17 is window 3's end seconds, as the check on TextTimeOutSFin3 below shows.
    f.get<TimeWindowsState>().fields[17] = QStringLiteral("30");
    f.get<TimeWindowsState>().shownWindow = 2;
    QSignalSpy changes(&presenter, &MainPresenter::changed);
    window.render();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(text("LblHorloge"), "08:15:42");
    EXPECT_TRUE(widget<QCheckBox>("ChkDecl3").isChecked());
    EXPECT_FALSE(widget<QCheckBox>("ChkDecl1").isChecked());
    EXPECT_EQ(widget<QLineEdit>("TextTimeOutSFin3").text(), "30");

    // The one-second tick shows the time of day.
    presenter.tick(TimeWindowsTick::Clock);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))
                    .match(text("LblHorloge"))
                    .hasMatch())
        << text("LblHorloge").toStdString();
}

// ---- end daily time windows

} // namespace

// The DTMF page's reception log: both lists row for row, the newest digit
// selected and in sight, the oldest rows dropped together.
TEST_F(MainWindowTest, TheDtmfLogListsEachDigitBesideItsTime) {
    click("TabS24");
    auto& times = widget<QListWidget>("ListHDTMF");
    auto& digits = widget<QListWidget>("ListDTMF");
    // Turning DTMF on is saved as parameter 45 and lights the indicator green.
    click("CheckDTMF");
    EXPECT_EQ(presenter.params().get(45), "1");
    EXPECT_EQ(widget<IndicatorLight>("ShapeDTMF").colour(), kGreen);

    // Digits come from the capture's poll, whose step redraws what changed.
    const auto receive = [this](const std::string& keys) {
        // Digits go straight to the reception object, without any audio. The poll tick that
        // follows is what redraws the lists.
        for (const char c : keys)
            PresenterProbe::get<DtmfReception>(presenter).ChiffreDTMFRecu(c);
        presenter.tick(RecorderTick::Poll);
    };
    clock.t = QDateTime(QDate(2026, 3, 5), QTime(9, 5, 7));
    receive("12#");
    ASSERT_EQ(digits.count(), 3);
    ASSERT_EQ(times.count(), 3);
    EXPECT_EQ(digits.item(2)->text(), "#");
    // Day and month are padded to two digits, while hour, minute and second are shown without
    // padding.
    EXPECT_EQ(times.item(2)->text(), "05/03/2026 - 9:5:7");
    // The newest row is current in both lists, and the indicator turns red once digits have come.
    EXPECT_EQ(digits.currentRow(), 2);
    EXPECT_EQ(times.currentRow(), 2);
    EXPECT_EQ(widget<IndicatorLight>("ShapeDTMF").colour(), kRed);

    // A row clicked in one list is selected in the other.
    QTest::mouseClick(digits.viewport(), Qt::LeftButton, Qt::NoModifier,
                      digits.visualItemRect(digits.item(0)).center());
    EXPECT_EQ(times.currentRow(), 0);
    QTest::mouseClick(times.viewport(), Qt::LeftButton, Qt::NoModifier,
                      times.visualItemRect(times.item(1)).center());
    EXPECT_EQ(digits.currentRow(), 1);

    // Thousands of digits: the lists keep the newest rows together, the
    // newest in sight in both.
    for (int i = 0; i < DtmfLogState::kMaxRows; ++i)
        receive(std::string(1, static_cast<char>('0' + i % 10)));
    EXPECT_EQ(digits.count(), DtmfLogState::kMaxRows);
    EXPECT_EQ(times.count(), DtmfLogState::kMaxRows);
    // "1", "2" and "#" are gone from both.
    EXPECT_EQ(digits.item(0)->text(), "0");
    EXPECT_EQ(times.item(0)->text(), presenter.state<DtmfLogState>().times.first());
    EXPECT_EQ(digits.currentRow(), DtmfLogState::kMaxRows - 1);
    // The newest row lies within the viewport, and both lists are scrolled to the same position.
    EXPECT_TRUE(digits.viewport()->rect().intersects(
        digits.visualItemRect(digits.item(DtmfLogState::kMaxRows - 1))));
    EXPECT_EQ(times.verticalScrollBar()->value(), digits.verticalScrollBar()->value());
}

TEST_F(MainWindowTest, TheDtmfThresholdSliderShowsItsValue) {
    click("TabS24");
    // The slider's step on the label; the level it stands for in the tooltip
    // of both.
    const auto tips = [this] {
        return std::pair{widget<QSlider>("SeuilDTMF2").toolTip(),
                         widget<QLabel>("lblSeuil").toolTip()};
    };
    // The slider step shows on the label, and the level it stands for shows in both tooltips. At
    // both positions checked the level is the step minus 35: -10 gives -45 dBFS and -18 gives -53
    // dBFS.
    EXPECT_EQ(text("lblSeuil"), "Seuil : -10dB");
    const QString atDefault = QStringLiteral("Niveau minimal de chaque tonalité : -45 dBFS");
    EXPECT_EQ(tips(), std::pair(atDefault, atDefault));
    // setValue fires the slider's change as a drag would. The label, both tooltips and parameter
    // 46 follow.
    widget<QSlider>("SeuilDTMF2").setValue(-18);
    EXPECT_EQ(text("lblSeuil"), "Seuil : -18dB");
    const QString moved = QStringLiteral("Niveau minimal de chaque tonalité : -53 dBFS");
    EXPECT_EQ(tips(), std::pair(moved, moved));
    EXPECT_EQ(presenter.params().get(46), "-18");
}
