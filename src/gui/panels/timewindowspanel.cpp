/*
 * Builds a row of tabs with a clock, and one frame per time window holding a check box and six
 * two-character fields: hours, minutes and seconds for the start and the end. All frames sit in
 * the same grid cell. Tab clicks, box clicks, text edits and operator focus changes each become a
 * command to the presenter. draw then mirrors TimeWindowsState: it shows only the frame of the
 * shown window, fills the fields, and applies selection and focus requests once per sequence
 * number. A requested focus waits in pendingFocus_ until finishRender.
 */
#include "gui/panels/timewindowspanel.h"

#include "gui/panels/panelhelpers.h"
#include "gui/widgets.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace ondrix {

TimeWindowsPanel::TimeWindowsPanel(MainPresenter& presenter, QWidget* parent)
    : Panel(presenter, {feature<TimeWindowsState>()}, parent) {
    setObjectName(QStringLiteral("TimeWindows"));
    static constexpr std::array<const char*, TimeWindowsState::kWindows> kTabNames{
        "TabS31", "TabS32", "TabS33"};
    static constexpr std::array<const char*, TimeWindowsState::kWindows> kFrameNames{
        "FrmPeriode1", "FrmPeriode2", "FrmPeriode3"};
    static constexpr std::array<const char*, TimeWindowsState::kWindows> kBoxNames{
        "ChkDecl1", "ChkDecl2", "ChkDecl3"};
    static constexpr std::array<char, 3> kParts{'H', 'M', 'S'};

    clockLabel_ = named<QLabel>("LblHorloge");
    // The label reserves the width of "00:00:00" plus 4 pixels, so it keeps its width as the
    // digits change.
    clockLabel_->setMinimumWidth(
        clockLabel_->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 4);
    clockLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* tabs = row(1);
    for (size_t w = 0; w < windowTabs_.size(); ++w) {
        windowTabs_[w] =
            named<ClickableLabel>(kTabNames[w], QStringLiteral("Période %1").arg(w + 1));
        tabs->addWidget(windowTabs_[w]);
    }
    tabs->addStretch();
    tabs->addWidget(clockLabel_);

    // The fields hold at most two characters but are sized for three digits plus 8 pixels.
    const int fieldWidth = fontMetrics().horizontalAdvance(QStringLiteral("000")) + 8;
    auto* frames = new QGridLayout;
    frames->setContentsMargins(0, 0, 0, 0);
    for (int w = 0; w < TimeWindowsState::kWindows; ++w) {
        const auto wi = static_cast<size_t>(w);
        auto* frame = named<QFrame>(kFrameNames[wi]);
        frame->setFrameShape(QFrame::StyledPanel);
        windowBoxes_[wi] = named<QCheckBox>(kBoxNames[wi], QStringLiteral("Déclenchement entre"));
        auto* l = row(3);
        l->setContentsMargins(6, 3, 6, 3);
        l->addWidget(windowBoxes_[wi]);
        // false builds the start time and true builds the end time, which is preceded by "et".
        for (const bool end : {false, true}) {
            l->addSpacing(end ? 4 : 2);
            if (end) {
                l->addWidget(new QLabel(QStringLiteral("et")));
                l->addSpacing(4);
            }
            for (int part = 0; part < 3; ++part) {
                if (part > 0)
                    l->addWidget(new QLabel(QStringLiteral(":")));
                auto* field = new QLineEdit;
                // For example, window 2's end minutes is named "TextTimeOutMFin2".
                field->setObjectName(QStringLiteral("TextTimeOut") + QChar(kParts[part]) +
                                     (end ? QStringLiteral("Fin") : QStringLiteral("Deb")) +
                                     QString::number(w + 1));
                field->setMaxLength(2);
                field->setFixedWidth(fieldWidth);
                field->setAlignment(Qt::AlignCenter);
                field->installEventFilter(this);
                // Each window has six slots: start H, M, S, then end H, M, S. For example, w=1,
                // end, seconds gives 6+3+2=11.
                timeFields_[static_cast<size_t>(w * 6 + (end ? 3 : 0) + part)] = field;
                l->addWidget(field);
            }
        }
        l->addStretch();
        frame->setLayout(l);
        keepRoomWhenHidden(frame);
        // All frames share cell (0,0), so draw hides every frame except the shown one.
        frames->addWidget(frame, 0, 0);
        windowFrames_[wi] = frame;
    }
    auto* l = column(0);
    l->addLayout(tabs);
    l->addLayout(frames);
    setLayout(l);

    // Focus changes of the time fields go through eventFilter.
    addInputs(windowTabs_);
    addInputs(windowBoxes_);
    addInputs(timeFields_);
    // The window index is captured by value, so each tab and box sends its own index.
    for (size_t w = 0; w < windowTabs_.size(); ++w) {
        const int window = static_cast<int>(w);
        connect(windowTabs_[w], &ClickableLabel::clicked, this,
                [&presenter, window] { presenter.execute(cmd::ShowTimeWindow{window}); });
        connect(windowBoxes_[w], &QCheckBox::clicked, this, [&presenter, window](bool checked) {
            presenter.execute(cmd::EnableTimeWindow{window, checked});
        });
    }
    for (size_t i = 0; i < timeFields_.size(); ++i) {
        const int field = static_cast<int>(i);
        // textEdited fires only on edits typed by the operator, not on text set by draw, so
        // redraws send no commands.
        connect(timeFields_[i], &QLineEdit::textEdited, this,
                [&presenter, field](const QString& text) {
                    presenter.execute(cmd::EditTimeField{field, text});
                });
    }
}

void TimeWindowsPanel::draw(const StateView& state, Features) {
    const TimeWindowsState& windows = state.get<TimeWindowsState>();
    clockLabel_->setText(windows.clockLabel);
    for (size_t w = 0; w < windowTabs_.size(); ++w) {
        windowTabs_[w]->setBackground(
            toQColor(tabColour(static_cast<int>(w) == windows.shownWindow)));
        // If shownWindow matches no index, every frame is hidden.
        windowFrames_[w]->setVisible(static_cast<int>(w) == windows.shownWindow);
        windowBoxes_[w]->setChecked(windows.enabled[w]);
    }
    for (size_t i = 0; i < timeFields_.size(); ++i)
        renderLineEdit(timeFields_[i], windows.fields[i]);
    // Indices outside the field range, such as -1, stand for no request and are ignored.
    const auto validField = [](int i) { return i >= 0 && i < TimeWindowsState::kTimeFields; };
    // Each new selectSeq applies its selection once; redraws for other features leave the caret
    // alone.
    if (appliedSelectSeq_ != windows.selectSeq) {
        appliedSelectSeq_ = windows.selectSeq;
        if (validField(windows.selectField)) {
            QLineEdit* edit = timeFields_[static_cast<size_t>(windows.selectField)];
            edit->selectAll();
            // A click that gave the focus puts the caret where it landed once
            // this is done: the whole text is selected again after it.
            QTimer::singleShot(0, edit, [edit] {
                if (edit->hasFocus())
                    edit->selectAll();
            });
        }
    }
    // The focus is only recorded here; finishRender moves it once drawing is done.
    if (appliedFocusSeq_ != windows.focusSeq) {
        appliedFocusSeq_ = windows.focusSeq;
        if (validField(windows.focusField))
            pendingFocus_ = windows.focusField;
    }
}

void TimeWindowsPanel::finishRender() {
    // A filled time field hands the focus on, which reports itself.
    if (const int field = std::exchange(pendingFocus_, -1); field >= 0)
        timeFields_[static_cast<size_t>(field)]->setFocus(Qt::OtherFocusReason);
}

bool TimeWindowsPanel::eventFilter(QObject* watched, QEvent* event) {
    // Only the time fields are handled here; every other watched object goes straight to
    // Panel::eventFilter.
    if (const auto time = std::find(timeFields_.begin(), timeFields_.end(), watched);
        time != timeFields_.end()) {
        // The position in timeFields_ is the same field index the edit commands use.
        const int field = static_cast<int>(time - timeFields_.begin());
        // A local reference lets the lambdas capture the presenter without capturing this.
        MainPresenter& presenter = presenter_;
        if (event->type() == QEvent::FocusIn && operatorFocusChange(event))
            reportFocus([&presenter, field] { presenter.execute(cmd::TimeFieldFocused{field}); });
        else if (event->type() == QEvent::FocusOut && operatorFocusChange(event))
            reportFocus([&presenter, field] { presenter.execute(cmd::TimeFieldUnfocused{field}); });
    }
    // The event is always passed on and never consumed here.
    return Panel::eventFilter(watched, event);
}

} // namespace ondrix
