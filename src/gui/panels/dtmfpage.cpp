/*
 * Shows the DTMF page: a PTT label coloured by whether the radio link is keyed, and the log of
 * received digits as two lists side by side (times, then digits), with the decoding switch, its
 * indicator and its threshold. The constructor builds the widgets and turns each operator action
 * into a presenter command. draw colours the PTT label and, when DtmfLogState changed, calls
 * drawLog, which brings both lists to the log through follow and uses droppedShown_ to count the
 * old rows still to remove.
 */
#include "gui/panels/dtmfpage.h"

#include "gui/panels/panelhelpers.h"
#include "gui/widgets.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QSlider>

namespace ondrix {

namespace {
// Brings `list` to the same rows as the log: drops the `drop` oldest, then
// appends what it lacks. A digit adds one row: the lists are never reloaded.
void follow(QListWidget* list, qint64 drop, const QStringList& rows) {
    // Dropping as many rows as the list holds, or more, empties it at once; a drop of zero or less
    // removes nothing.
    if (drop >= list->count()) {
        list->clear();
    } else {
        for (qint64 i = 0; i < drop; ++i)
            delete list->takeItem(0);
    }
    // After the drop the list must be the first rows of the log; if it is still longer, it no
    // longer matches and is emptied so the loop rebuilds it whole.
    if (list->count() > rows.size())
        list->clear();
    // Only the missing tail is added. With 5 rows shown, 2 dropped and 4 in the log, 3 remain and
    // rows[3] is appended.
    for (qsizetype i = list->count(); i < rows.size(); ++i)
        list->addItem(rows[i]);
}
} // namespace

DtmfPage::DtmfPage(MainPresenter& presenter, QWidget* parent)
    : Panel(presenter, {feature<RadioLinkState>(), feature<DtmfLogState>()}, parent) {
    setObjectName(QStringLiteral("DtmfPage"));
    auto* frame = named<QGroupBox>("FrmDTMF");
    // The text takes the indicator's colour; the dark ground keeps green and
    // red legible.
    pttLabel_ = named<QLabel>("lblDTMFPTT", QStringLiteral("PTT"));
    QFont f = pttLabel_->font();
    f.setBold(true);
    pttLabel_->setFont(f);
    // Without auto-fill the Window colour set below would not be painted behind the text.
    pttLabel_->setAutoFillBackground(true);
    pttLabel_->setContentsMargins(6, 1, 6, 1);
    QPalette pal = pttLabel_->palette();
    pal.setColor(QPalette::Window, toQColor(kTabUnselected));
    pttLabel_->setPalette(pal);
    auto* pttRow = row();
    pttRow->addStretch();
    pttRow->addWidget(pttLabel_);

    // ---- the reception log
    timesList_ = named<QListWidget>("ListHDTMF");
    digitsList_ = named<QListWidget>("ListDTMF");
    // Wide enough for one timestamp of the pattern shown, plus a scroll bar's width.
    timesList_->setMinimumWidth(
        timesList_->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 - 00:00:00  ")) +
        timesList_->verticalScrollBar()->sizeHint().width());
    // Two wide characters, the scroll bar and 8 pixels: the digit column stays narrow and the
    // times take the rest of the row.
    digitsList_->setFixedWidth(digitsList_->fontMetrics().horizontalAdvance(QStringLiteral("WW")) +
                               digitsList_->verticalScrollBar()->sizeHint().width() + 8);
    for (QListWidget* list : {timesList_, digitsList_}) {
        // Equal row heights keep one scroll value on the same row in both lists.
        list->setUniformItemSizes(true);
        list->setMinimumHeight(120);
    }
    // One scroll for both: row n of each is the same digit.
    timesList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The two connections do not loop, because QScrollBar::setValue emits valueChanged only when
    // the value actually changes.
    connect(digitsList_->verticalScrollBar(), &QScrollBar::valueChanged,
            timesList_->verticalScrollBar(), &QScrollBar::setValue);
    connect(timesList_->verticalScrollBar(), &QScrollBar::valueChanged,
            digitsList_->verticalScrollBar(), &QScrollBar::setValue);

    indicator_ = named<IndicatorLight>("ShapeDTMF");
    decodingBox_ = named<QCheckBox>("CheckDTMF", QStringLiteral("Activer le décodage"));
    thresholdSlider_ = named<QSlider>("SeuilDTMF2", Qt::Horizontal);
    compactSlider(thresholdSlider_, 100);
    thresholdLabel_ = named<QLabel>("lblSeuil");
    thresholdLabel_->setMinimumWidth(
        thresholdLabel_->fontMetrics().horizontalAdvance(QStringLiteral("Seuil : -20dB  ")));

    auto* lists = row(2);
    lists->addWidget(timesList_, 1);
    lists->addWidget(digitsList_);
    auto* controls = column(6);
    {
        auto* r = row();
        r->addWidget(indicator_);
        r->addWidget(decodingBox_);
        r->addStretch();
        controls->addLayout(r);
    }
    controls->addWidget(thresholdLabel_);
    controls->addWidget(thresholdSlider_);
    controls->addStretch();
    auto* reception = row(10);
    reception->addLayout(lists, 1);
    reception->addLayout(controls);

    auto* frameLayout = column();
    frameLayout->setContentsMargins(8, 4, 8, 4);
    frameLayout->addLayout(pttRow);
    frameLayout->addLayout(reception, 1);
    frame->setLayout(frameLayout);

    auto* l = column(0);
    l->addWidget(frame);
    setLayout(l);

    addInputs({timesList_, digitsList_, decodingBox_, thresholdSlider_});
    // Emptying a list reports row -1; only real rows become commands.
    connect(digitsList_, &QListWidget::currentRowChanged, this, [&presenter](int r) {
        if (r >= 0)
            presenter.execute(cmd::ChooseDtmfDigitRow{r});
    });
    connect(timesList_, &QListWidget::currentRowChanged, this, [&presenter](int r) {
        if (r >= 0)
            presenter.execute(cmd::ChooseDtmfTimeRow{r});
    });
    connect(decodingBox_, &QCheckBox::clicked, this,
            [&presenter](bool on) { presenter.execute(cmd::SetDtmfDecoding{on}); });
    connect(thresholdSlider_, &QSlider::valueChanged, this,
            [&presenter](int value) { presenter.execute(cmd::SetDtmfThreshold{value}); });
}

void DtmfPage::drawLog(const DtmfLogState& log) {
    // Rows dropped since the last draw. With 12 dropped in the log and 10 already removed here,
    // the drop is 2.
    const qint64 drop = log.droppedRows - droppedShown_;
    droppedShown_ = log.droppedRows;
    // Taken before follow changes the counts: it is true when the log gained rows or lost old
    // ones.
    const bool added = digitsList_->count() != log.digits.size() || drop > 0;
    follow(timesList_, drop, log.times);
    follow(digitsList_, drop, log.digits);
    if (timesList_->currentRow() != log.selectedRow)
        timesList_->setCurrentRow(log.selectedRow);
    if (digitsList_->currentRow() != log.selectedRow)
        digitsList_->setCurrentRow(log.selectedRow);
    // A new digit brings both lists to it.
    if (added && log.selectedRow >= 0)
        digitsList_->scrollToItem(digitsList_->item(log.selectedRow));
    indicator_->setColour(toQColor(log.indicator));
    decodingBox_->setChecked(log.decoding);
    renderSlider(thresholdSlider_, log.threshold);
    setPanelText(thresholdLabel_, log.thresholdLabel);
    // The label shows the slider's step; both say the level it stands for.
    thresholdLabel_->setToolTip(log.threshold.toolTip);
}

void DtmfPage::draw(const StateView& state, Features changed) {
    // The log is redrawn only when it changed. The PTT colour is checked on every draw, and the
    // palette is replaced only when its text colour differs.
    if (changed.has(feature<DtmfLogState>()))
        drawLog(state.get<DtmfLogState>());
    if (const QColor ptt = toQColor(indicatorColour(state.get<RadioLinkState>().keyed));
        pttLabel_->palette().color(QPalette::WindowText) != ptt) {
        QPalette pal = pttLabel_->palette();
        pal.setColor(QPalette::WindowText, ptt);
        pttLabel_->setPalette(pal);
    }
}

} // namespace ondrix
