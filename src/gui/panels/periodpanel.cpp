/*
 * Shows the period controls. There is a slider with its label, a progress row with the time left
 * and the file's position, a PeriodBar, and a volume row where the file and voice volume sliders
 * take turns in one place. The constructor wires each slider and the mute box to a presenter
 * command. draw redraws by feature: CycleState for the slider, CycleCountdown for the progress and
 * bar, and FileMessageState or SpeechState for the volume row. An event filter on the period
 * slider reports each mouse move over it to the presenter.
 */
#include "gui/panels/periodpanel.h"

#include "gui/panels/panelhelpers.h"
#include "gui/widgets.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>

namespace ondrix {

PeriodPanel::PeriodPanel(MainPresenter& presenter, QWidget* parent)
    : Panel(presenter,
            {feature<CycleState>(), feature<CycleCountdown>(), feature<FileMessageState>(),
             feature<SpeechState>()},
            parent) {
    setObjectName(QStringLiteral("PeriodPanel"));

    periodCaption_ = named<QLabel>("LblLireTemps", QStringLiteral("Lire toute les"));
    periodSlider_ = named<QSlider>("SliderLireTemps", Qt::Horizontal);
    // Moves over the slider refresh its tooltip (the longest period).
    periodSlider_->setMouseTracking(true);
    periodSlider_->installEventFilter(this);
    compactSlider(periodSlider_);
    periodLabel_ = named<QLabel>("PeriodLabel");
    // The label's minimum width comes from a sample text, so the slider does not change length as
    // the label's text changes.
    periodLabel_->setMinimumWidth(
        periodLabel_->fontMetrics().horizontalAdvance(QStringLiteral("1800 sec.")));
    auto* periodRow = row();
    periodRow->addWidget(periodCaption_);
    periodRow->addWidget(periodSlider_, 1);
    periodRow->addWidget(periodLabel_);

    periodProgress_ = named<QProgressBar>("PeriodProgress");
    periodProgress_->setTextVisible(false);
    periodProgress_->setMaximumHeight(14);
    timeLeftLabel_ = named<QLabel>("LblTempTimer");
    filePositionLabel_ = named<QLabel>("LblTempsFichier");
    // Both time labels take the width of "00:00" and are right-aligned, so the digits keep their
    // place as the values change.
    const int timeWidth = timeLeftLabel_->fontMetrics().horizontalAdvance(QStringLiteral("00:00"));
    timeLeftLabel_->setMinimumWidth(timeWidth);
    filePositionLabel_->setMinimumWidth(timeWidth);
    timeLeftLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    filePositionLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* progressRow = row();
    progressRow->addWidget(periodProgress_, 1);
    progressRow->addWidget(timeLeftLabel_);
    progressRow->addWidget(filePositionLabel_);

    periodBar_ = named<PeriodBar>("PeriodBar");

    volumeLabel_ = named<QLabel>("LblVol");
    volumeLabel_->setMinimumWidth(
        volumeLabel_->fontMetrics().horizontalAdvance(QStringLiteral("Volume : 100%")));
    fileVolumeSlider_ = named<QSlider>("SliderVolWMP", Qt::Horizontal);
    fileVolumeSlider_->setPageStep(250);
    voiceVolumeSlider_ = named<QSlider>("SliderVolVoix", Qt::Horizontal);
    voiceVolumeSlider_->setPageStep(10); // its range is 0..100
    compactSlider(fileVolumeSlider_);
    compactSlider(voiceVolumeSlider_);
    muteBox_ = named<QCheckBox>("CHKMute", QStringLiteral("Mute"));
    auto* volumeRow = row();
    volumeRow->addWidget(volumeLabel_);
    volumeRow->addWidget(fileVolumeSlider_, 1);
    volumeRow->addWidget(voiceVolumeSlider_, 1);
    volumeRow->addWidget(muteBox_);

    auto* l = column(6);
    l->addLayout(periodRow);
    l->addLayout(progressRow);
    l->addWidget(periodBar_);
    l->addLayout(volumeRow);
    l->addStretch();
    setLayout(l);

    addInputs({periodSlider_, fileVolumeSlider_, voiceVolumeSlider_, muteBox_});
    // valueChanged fires on drags, clicks and keyboard steps alike, and each step sends its own
    // SetPeriod.
    connect(periodSlider_, &QSlider::valueChanged, this,
            [&presenter](int value) { presenter.execute(cmd::SetPeriod{value}); });
    connect(fileVolumeSlider_, &QSlider::valueChanged, this,
            [&presenter](int value) { presenter.execute(cmd::SetFileVolume{value}); });
    connect(voiceVolumeSlider_, &QSlider::valueChanged, this,
            [&presenter](int value) { presenter.execute(cmd::SetVoiceVolume{value}); });
    connect(muteBox_, &QCheckBox::clicked, this,
            [&presenter](bool checked) { presenter.execute(cmd::SetMute{checked}); });
}

void PeriodPanel::draw(const StateView& state, Features changed) {
    const CycleState& cycle = state.get<CycleState>();
    // Each group is redrawn only when its own feature is in changed.
    if (changed.has(feature<CycleState>())) {
        renderSlider(periodSlider_, cycle.periodSlider);
        periodLabel_->setText(cycle.periodLabel);
    }
    if (changed.has(feature<CycleCountdown>())) {
        // The countdown values live in CycleState but are redrawn under CycleCountdown. A tick
        // therefore does not redraw the period slider, and a period change does not redraw the
        // progress row.
        renderProgress(periodProgress_, cycle.periodBar);
        timeLeftLabel_->setText(cycle.timeLeftLabel);
        filePositionLabel_->setText(cycle.filePositionLabel);
        periodBar_->setShapes(cycle.barTotal, cycle.barMessage, cycle.barCover);
    }
    if (changed.hasAny({feature<FileMessageState>(), feature<SpeechState>()})) {
        // The one in use is shown.
        renderSlider(fileVolumeSlider_, state.get<FileMessageState>().volumeSlider);
        renderSlider(voiceVolumeSlider_, state.get<SpeechState>().volumeSlider);
        // The voice slider is shown only when the speech volume is enabled and the file volume is
        // not. In every other case the file slider is shown, whether both are enabled or both are
        // disabled.
        const bool voiceShown = state.get<SpeechState>().volumeSlider.enabled &&
                                !state.get<FileMessageState>().volumeSlider.enabled;
        fileVolumeSlider_->setVisible(!voiceShown);
        voiceVolumeSlider_->setVisible(voiceShown);
        // The label and the mute box come from FileMessageState whichever slider is shown.
        volumeLabel_->setText(state.get<FileMessageState>().volumeLabel);
        muteBox_->setChecked(state.get<FileMessageState>().mute);
    }
}

bool PeriodPanel::eventFilter(QObject* watched, QEvent* event) {
    // Every move over the slider sends PointAtPeriod. The event is not consumed.
    if (watched == periodSlider_ && event->type() == QEvent::MouseMove)
        presenter_.execute(cmd::PointAtPeriod{});
    return Panel::eventFilter(watched, event);
}

} // namespace ondrix
