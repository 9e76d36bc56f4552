/*
 * Lays out one group box as a form. The first row holds the interval and longest-period edits. The
 * next holds the priority list, the several-copies box and the version label. Below them come a
 * hidden refusal line, the TimeWindowsPanel and the folder label. Each input sends its own
 * presenter command as the user acts, and pressing Return in the interval also applies it. draw
 * redraws only the widgets tied to the features that changed, reading CycleState, OptionsState and
 * ShellState.
 */
#include "gui/panels/parameterspage.h"

#include "gui/panels/panelhelpers.h"
#include "gui/panels/timewindowspanel.h"
#include "gui/widgets.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace ondrix {

ParametersPage::ParametersPage(MainPresenter& presenter, QWidget* parent)
    : Panel(presenter, {feature<CycleState>(), feature<OptionsState>(), feature<ShellState>()},
            parent) {
    setObjectName(QStringLiteral("ParametersPage"));

    auto* frame = named<QGroupBox>("FrmParametre");
    tickIntervalEdit_ = named<QLineEdit>("TxtInterval");
    // The limit is five characters. The width of seven zeros leaves room past the longest entry
    // for the edit's frame.
    tickIntervalEdit_->setMaxLength(5);
    tickIntervalEdit_->setMaximumWidth(
        tickIntervalEdit_->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    longestPeriodEdit_ = named<QLineEdit>("TxtTpsMax");
    // The longest period takes the interval's width so the two edits look alike on the shared row.
    longestPeriodEdit_->setMaximumWidth(tickIntervalEdit_->maximumWidth());
    priorityCombo_ = named<QComboBox>("ComboPriorite");
    // The item order here is the index space that SetPriority sends and priorityIndex is drawn
    // from.
    priorityCombo_->addItems(OptionsState::kPriorities);
    folderLabel_ = named<ElidedLabel>("LblDossier");

    auto* form = new QFormLayout;
    form->setContentsMargins(8, 4, 8, 4);
    form->setVerticalSpacing(4);
    auto* intervalRow = row(12);
    intervalRow->addWidget(tickIntervalEdit_);
    auto* longestPeriodCaption = named<QLabel>("LblTpsMax", QStringLiteral("Période max (s) :"));
    longestPeriodCaption->setBuddy(longestPeriodEdit_);
    intervalRow->addWidget(longestPeriodCaption);
    intervalRow->addWidget(longestPeriodEdit_);
    intervalRow->addStretch();
    auto* intervalCaption = named<QLabel>("LblInterval", QStringLiteral("Intervalle (ms) :"));
    intervalCaption->setBuddy(tickIntervalEdit_);
    form->addRow(intervalCaption, intervalRow);
    auto* priorityRow = row();
    priorityRow->addWidget(priorityCombo_);
    // Our wording: the check box of the original program had no caption we know of.
    severalCopiesBox_ =
        named<QCheckBox>("ChkInstance", QStringLiteral("Autoriser plusieurs instances"));
    severalCopiesBox_->setToolTip(
        QStringLiteral("Plusieurs copies d'Ondrix peuvent tourner en même temps sur ce dossier"));
    versionLabel_ = named<QLabel>("LblVersion");
    priorityRow->addSpacing(12);
    priorityRow->addWidget(severalCopiesBox_);
    priorityRow->addStretch();
    priorityRow->addWidget(versionLabel_);
    form->addRow(priorityRow);
    priorityRefusal_ = named<QLabel>("PriorityRefusal");
    priorityRefusal_->setWordWrap(true);
    // The line stays hidden until draw finds a refusal text.
    priorityRefusal_->hide();
    form->addRow(priorityRefusal_);
    // The page is built with the presenter and placed in the form. This page's draw never touches
    // it, and it is reached through timeWindows().
    timeWindows_ = new TimeWindowsPanel(presenter);
    form->addRow(timeWindows_);
    form->addRow(folderLabel_);
    frame->setLayout(form);

    auto* l = column(0);
    l->addWidget(frame);
    setLayout(l);

    addInputs({tickIntervalEdit_, longestPeriodEdit_, priorityCombo_, severalCopiesBox_});
    // Each keystroke sends the whole text. Return sends a separate apply. The longest period has
    // no Return handler, only its edits.
    connect(tickIntervalEdit_, &QLineEdit::textEdited, this,
            [&presenter](const QString& text) { presenter.execute(cmd::EditTickInterval{text}); });
    connect(tickIntervalEdit_, &QLineEdit::returnPressed, this,
            [&presenter] { presenter.execute(cmd::ApplyTickInterval{}); });
    connect(longestPeriodEdit_, &QLineEdit::textEdited, this,
            [&presenter](const QString& text) { presenter.execute(cmd::EditLongestPeriod{text}); });
    // activated fires only on a user's choice, so the setCurrentIndex call in draw sends no
    // SetPriority back.
    connect(priorityCombo_, &QComboBox::activated, this,
            [&presenter](int index) { presenter.execute(cmd::SetPriority{index}); });
    // clicked, not toggled, is used, so setChecked in draw is not echoed as a command.
    connect(severalCopiesBox_, &QCheckBox::clicked, this,
            [&presenter](bool checked) { presenter.execute(cmd::AllowSeveralCopies{checked}); });
}

void ParametersPage::draw(const StateView& state, Features changed) {
    // This block reads both CycleState and OptionsState, so a change in either one redraws all of
    // it.
    if (changed.hasAny({feature<CycleState>(), feature<OptionsState>()})) {
        renderLineEdit(tickIntervalEdit_, state.get<CycleState>().tickIntervalText);
        renderLineEdit(longestPeriodEdit_, state.get<CycleState>().longestPeriodText);
        priorityCombo_->setCurrentIndex(state.get<OptionsState>().priorityIndex);
        priorityRefusal_->setText(state.get<OptionsState>().priorityRefusal);
        // An empty refusal hides the line, and any text shows it.
        priorityRefusal_->setVisible(!state.get<OptionsState>().priorityRefusal.isEmpty());
        folderLabel_->setText(QStringLiteral("Dossier : ") + state.get<OptionsState>().appDirText);
        folderLabel_->setToolTip(state.get<OptionsState>().appDirText);
    }
    // The version comes from ShellState and the check box from OptionsState, so either change
    // redraws both.
    if (changed.hasAny({feature<ShellState>(), feature<OptionsState>()})) {
        versionLabel_->setText(state.get<ShellState>().versionLabel);
        severalCopiesBox_->setChecked(state.get<OptionsState>().allowSeveralCopies);
    }
}

} // namespace ondrix
