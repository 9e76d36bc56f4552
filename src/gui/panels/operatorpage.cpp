/*
 * Builds one line edit per Params::kOmCount slot for the operator's details and turns what the
 * user does in them into presenter commands that carry the field's index. A slot with a caption
 * name gets a fixed-width field and a label in columns 0 and 1. The slot whose caption name is
 * nullptr becomes a read-only field in column 2 of the QTH row. Edits, keystrokes, left clicks and
 * focus changes all go to the presenter, and draw writes OperatorDetailsState's fields back into
 * the edits. The event filter is installed on each field, so it sees a key before the field does.
 */
#include "gui/panels/operatorpage.h"

#include "gui/panels/panelhelpers.h"
#include "message/operatorinfo.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>

namespace ondrix {

namespace {

// The character a key types, as the operator fields report it: Backspace and
// Delete as their control codes; nothing for keys that type nothing.
QChar typedChar(const QKeyEvent* key) {
    // Tab and Backtab give a null QChar, so moving focus is never reported as typing. Otherwise
    // the first character of the key's text is used: Shift+A gives 'A'. Keys with no text, such as
    // the arrows, give null and are not reported.
    switch (key->key()) {
    case Qt::Key_Backspace:
        return QChar(8);
    case Qt::Key_Delete:
        return QChar(127);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return {};
    default:
        return key->text().isEmpty() ? QChar() : key->text().at(0);
    }
}

} // namespace

OperatorPage::OperatorPage(MainPresenter& presenter, QWidget* parent)
    : Panel(presenter, {feature<OperatorDetailsState>()}, parent) {
    setObjectName(QStringLiteral("OperatorPage"));
    // The two arrays are indexed alike. A nullptr caption marks the slot that holds the QTH's
    // spelling rather than a detail the user types.
    static constexpr std::array<const char*, Params::kOmCount> kFieldNames{
        "ParamOM0", "ParamOM1", "ParamOM2", "ParamOM3", "ParamOM4"};
    static constexpr std::array<const char*, Params::kOmCount> kCaptionNames{
        "LblParamOM0", "LblParamOM1", "LblParamOM2", "LblParamOM3", nullptr};

    // Four labelled fields, and the QTH's spelling in a wide field beside the QTH.
    auto* frame = named<QGroupBox>("FrmInfosOM");
    auto* grid = new QGridLayout;
    grid->setContentsMargins(8, 6, 8, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    grid->addWidget(named<QLabel>("LblInfosOM",
                                  QStringLiteral("Entrez ici les informations vous concernant :")),
                    0, 0, 1, 3);
    // Every captioned field gets the width of this sample text, whatever it holds, so the fields
    // line up in one column.
    const int fieldWidth =
        frame->fontMetrics().horizontalAdvance(QStringLiteral("Indicatif Ondrix____"));
    for (int i = 0; i < Params::kOmCount; ++i) {
        const auto k = static_cast<size_t>(i);
        QLineEdit* field = named<QLineEdit>(kFieldNames[k]);
        field->installEventFilter(this);
        fields_[k] = field;
        // The spelling field goes on the QTH's row (1 + OperatorInfo::kQth) in column 2, which is
        // the stretching column, so it takes the spare width. It gets no caption and no fixed
        // width.
        if (!kCaptionNames[k]) {
            // The spelling is built from the QTH as it is typed.
            field->setReadOnly(true);
            field->setToolTip(QStringLiteral("Le QTH épelé, lu à la place de [QTH]"));
            grid->addWidget(field, 1 + OperatorInfo::kQth, 2);
            continue;
        }
        field->setFixedWidth(fieldWidth);
        auto* caption = named<QLabel>(kCaptionNames[k], OperatorInfo::kLabels[i]);
        caption->setBuddy(field);
        // Rows start at 1 because row 0 holds the heading spanning three columns, so field i sits
        // on row 1 + i.
        grid->addWidget(caption, 1 + i, 0);
        grid->addWidget(field, 1 + i, 1);
    }
    grid->setColumnStretch(2, 1);
    // Row kOmCount takes the spare height, so the field rows keep their natural height at the top
    // of the frame.
    grid->setRowStretch(Params::kOmCount, 1);
    frame->setLayout(grid);

    auto* l = column(0);
    l->addWidget(frame);
    setLayout(l);

    addInputs(fields_);
    // Each lambda captures its index by value and the presenter by reference, so the presenter
    // must outlive the page. textEdited fires only for user edits, never for text set by draw, so
    // redrawing sends no command back.
    for (size_t i = 0; i < fields_.size(); ++i) {
        const int field = static_cast<int>(i);
        connect(fields_[i], &QLineEdit::textEdited, this, [&presenter, field](const QString& text) {
            presenter.execute(cmd::EditOperatorField{field, text});
        });
    }
}

// The page listens to one feature only, so every draw rewrites all the fields and the changed set
// is not consulted.
void OperatorPage::draw(const StateView& state, Features) {
    for (size_t i = 0; i < fields_.size(); ++i)
        renderLineEdit(fields_[i], state.get<OperatorDetailsState>().fields[i]);
}

bool OperatorPage::eventFilter(QObject* watched, QEvent* event) {
    // Only the fields are handled here. The field's index is its position in fields_, the same
    // index the commands carry.
    const auto found = std::find(fields_.begin(), fields_.end(), watched);
    if (found == fields_.end())
        return Panel::eventFilter(watched, event);
    const int field = static_cast<int>(found - fields_.begin());
    // The lambdas below capture this local reference rather than the member.
    MainPresenter& presenter = presenter_;
    switch (event->type()) {
    case QEvent::KeyPress:
        // Before the field takes the key: the presenter may empty the QTH first.
        if (const QChar ch = typedChar(static_cast<QKeyEvent*>(event)); !ch.isNull())
            presenter.execute(cmd::TypeInOperatorField{field, ch});
        break;
    // Only left presses are reported. The press still goes on to the field, so the cursor is
    // placed as usual.
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            presenter.execute(cmd::ClickOperatorField{field});
        break;
    // A focus change is reported only when operatorFocusChange accepts the event, and then only
    // through reportFocus.
    case QEvent::FocusIn:
        if (operatorFocusChange(event))
            reportFocus([&presenter] { presenter.execute(cmd::TextFieldFocused{}); });
        break;
    case QEvent::FocusOut:
        if (operatorFocusChange(event))
            reportFocus([&presenter] { presenter.execute(cmd::TextFieldUnfocused{}); });
        break;
    default:
        break;
    }
    // Nothing above consumes the event. The result is Panel's, so the field still gets the key or
    // click after the presenter has run.
    return Panel::eventFilter(watched, event);
}

} // namespace ondrix
