/*
 * Implements the Dialogs interface with Qt widgets parented to parent_. message runs a blocking
 * box and maps the button pressed to MsgAnswer, notify shows a non-modal box that frees itself,
 * and openFile runs the open dialog after toQtFilter turns the "label|patterns|label|patterns"
 * filter into Qt's ";;"-separated form.
 */
#include "gui/qtdialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace ondrix {

MsgAnswer QtDialogs::message(const QString& text, MsgButtons buttons, const QString& title) {
    QMessageBox box(parent_);
    box.setWindowTitle(title.isEmpty() ? QStringLiteral("Ondrix") : title);
    box.setText(text);
    switch (buttons) {
    case MsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MsgButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    }
    // Any result other than Ok, Yes or No maps to Cancel.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return MsgAnswer::Ok;
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    default:
        return MsgAnswer::Cancel;
    }
}

void QtDialogs::notify(const QString& text) {
    auto* box = new QMessageBox(parent_);
    // notify keeps no pointer to the box, so deleting it on close is what frees it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Ondrix"));
    box->setText(text);
    box->setStandardButtons(QMessageBox::Ok);
    box->setModal(false);
    box->show();
}

QString QtDialogs::toQtFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are read in label/pattern pairs, so a trailing label without a pattern part is
    // dropped: "Sons (*.wav)|*.wav|Extra" gives one entry.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts[i];
        const QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QStringList all;
        for (const QString& p : patterns) {
            all << p;
            // Linux file names are case-sensitive; Windows users' files are often "*.WAV".
            if (p.toUpper() != p)
                all << p.toUpper();
        }
        // The label's own parenthesised list is cut and rebuilt from the pattern part, so "Sons
        // (*.wav)" with "*.wav" becomes "Sons (*.wav *.WAV)" rather than listing the patterns
        // twice.
        const int paren = label.indexOf(QLatin1Char('('));
        if (paren >= 0)
            label = label.left(paren).trimmed();
        out << label + QStringLiteral(" (") + all.join(QLatin1Char(' ')) + QStringLiteral(")");
    }
    // Entries are joined with ";;", the separator QFileDialog expects between filters.
    return out.join(QStringLiteral(";;"));
}

QString QtDialogs::openFile(const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileName(parent_, title, QString(), toQtFilter(filter));
}

} // namespace ondrix
