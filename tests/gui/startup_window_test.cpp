// The window around start-up: the loading panel over everything while the
// form says so, the caption and version, the several-copies box.

#include "app/mainpresenter.h"
#include "gui/mainwindow.h"
#include "support/fakeservices.h"
#include "support/presenterprobe.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace ondrix;
using namespace ondrix::test;

namespace {

// Members are built in declaration order: the empty temporary directory, then the presenter over
// the fake services, then the window bound to it. The body then points the presenter at that
// directory and shows the window, so visibility and hit tests mean something.
class StartUpWindowTest : public ::testing::Test, protected FakeServices {
protected:
    StartUpWindowTest() {
        presenter.setAppDir(dir.path());
        window.show();
    }

    // Finds a widget by object name anywhere under the window and throws with that name rather
    // than returning null, so a renamed control fails cleanly; W defaults to QWidget.
    template <typename W = QWidget> W& widget(const char* name) {
        W* w = window.findChild<W*>(QString::fromLatin1(name));
        if (!w)
            throw std::runtime_error(std::string("no widget named ") + name);
        return *w;
    }
    // Whether the panel is what a click at this point of the window reaches.
    bool panelOnTopAt(QPoint at) {
        // childAt gives the topmost child at a point in window coordinates, so the panel is on top
        // when that child is the panel or any descendant of it, such as its label or bar.
        QWidget* hit = window.childAt(at);
        QWidget& panel = widget("FrmChargement");
        return hit && (hit == &panel || panel.isAncestorOf(hit));
    }

    QTemporaryDir dir; // no settings file: the defaults
    MainPresenter presenter{services()};
    MainWindow window{presenter};
};

} // namespace

TEST_F(StartUpWindowTest, TheLoadingPanelCoversTheWholeWindowWhileShown) {
    // The probe gives write access to the presenter's states; render() then pushes the edited
    // shell fields to the widgets.
    PresenterProbe::States f = PresenterProbe::states(presenter);
    EXPECT_FALSE(widget("FrmChargement").isVisible());

    f.get<ShellState>().loadingVisible = true;
    f.get<ShellState>().loadingCaption = QStringLiteral("Détection des ports COM valide...\n3/32");
    f.get<ShellState>().loadingProgress.value = 47.0f;
    window.render();
    QWidget& panel = widget("FrmChargement");
    ASSERT_TRUE(panel.isVisible());
    EXPECT_EQ(widget<QLabel>("LblChargeParam").text(), f.get<ShellState>().loadingCaption);
    const QProgressBar& bar = widget<QProgressBar>("LoadingProgress");
    // Checked as a fraction of the bar's range, so 47.0 must land at 0.47 whatever range the bar
    // uses: 0..100 gives 47, 0..1000 gives 470.
    EXPECT_DOUBLE_EQ(
        static_cast<double>(bar.value() - bar.minimum()) / (bar.maximum() - bar.minimum()), 0.47);
    // Over every control, title row included, at any size.
    for (const QSize size : {window.size(), window.size() + QSize(120, 80)}) {
        window.resize(size);
        EXPECT_EQ(panel.geometry(), window.rect());
        for (const char* control : {"BTPlay", "ImgClose", "TabS21", "ComboFichierRecent"}) {
            QWidget& w = widget(control);
            EXPECT_TRUE(panelOnTopAt(w.mapTo(&window, w.rect().center()))) << control;
        }
    }

    // start() must hide the panel, after which a click on BTPlay no longer reaches it.
    presenter.start();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(panelOnTopAt(widget("BTPlay").geometry().center()));
}

TEST_F(StartUpWindowTest, CaptionVersionAndSeveralCopies) {
    presenter.start();
    EXPECT_EQ(window.windowTitle(), MainPresenter::caption());
    EXPECT_EQ(widget<QLabel>("LblTitre").text(), MainPresenter::caption());
    // Both on the "Paramètres" page.
    QWidget& page = *widget<QStackedWidget>("Pages").widget(1);
    for (const char* name : {"LblVersion", "ChkInstance"})
        EXPECT_TRUE(page.isAncestorOf(&widget(name))) << name;
    EXPECT_EQ(widget<QLabel>("LblVersion").text(), MainPresenter::versionText());

    // Switching tab first makes the box visible, which is asserted before it is clicked.
    QTest::mouseClick(&widget("TabS22"), Qt::LeftButton);
    QCheckBox& box = widget<QCheckBox>("ChkInstance");
    ASSERT_TRUE(box.isVisible());
    EXPECT_EQ(box.text(), QStringLiteral("Autoriser plusieurs instances"));
    // Two clicks test both directions; the option and the box must move together each time.
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_TRUE(presenter.state<OptionsState>().allowSeveralCopies);
    EXPECT_TRUE(box.isChecked());
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_FALSE(presenter.state<OptionsState>().allowSeveralCopies);
    EXPECT_FALSE(box.isChecked());
}
