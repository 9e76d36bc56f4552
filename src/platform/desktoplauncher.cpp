#include "platform/desktoplauncher.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace ondrix {

namespace {

const QString kMixer = QStringLiteral("pavucontrol");

} // namespace

bool DesktopLauncher::hasMixer() const {
    return !QStandardPaths::findExecutable(kMixer).isEmpty();
}

void DesktopLauncher::openMixer(MixerPage page) {
    // pavucontrol's tabs: 3 the playback devices, 4 the recording ones.
    const QString tab =
        page == MixerPage::Inputs ? QStringLiteral("--tab=4") : QStringLiteral("--tab=3");
    QProcess::startDetached(kMixer, {tab});
}

void DesktopLauncher::openFile(const QString& path) {
    // Qt's desktop services need a QGuiApplication; they refuse the file
    // without one.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        return;
    }
    QProcess::startDetached(QStringLiteral("xdg-open"), {path});
}

} // namespace ondrix
