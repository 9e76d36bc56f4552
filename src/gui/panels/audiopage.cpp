/*
 * Builds the Audio page: input and output device lists with mixer buttons, the squelch slider with
 * its level label, and a button that brings back the recorder's panel. Operator actions become
 * presenter commands. draw() refreshes the device controls from SoundDevicesState, and the squelch
 * controls and the recorder button from RecorderState, each only when that feature changed.
 */
#include "gui/panels/audiopage.h"

#include "gui/panels/panelhelpers.h"
#include "gui/widgets.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>

namespace ondrix {

namespace {

// Three faders: the system's mixer.
QIcon mixerIcon() {
    QPixmap pm(64, 64);
    // The pixmap starts transparent, so only the rails and knobs show on the button.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor rail(0x50, 0x50, 0x50);
    const QColor knob(0x30, 0x70, 0xC0);
    // Each fader's knob centre height; every knob is a 14 × 10 rounded rectangle centred on its
    // rail.
    const int knobs[] = {40, 18, 30};
    for (int i = 0; i < 3; ++i) {
        // Rails at x = 14, 32 and 50, 18 pixels apart within the 64-pixel width.
        const int x = 14 + i * 18;
        p.setPen(QPen(rail, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(x, 8, x, 56);
        p.setPen(QPen(knob.darker(150), 2));
        p.setBrush(knob);
        p.drawRoundedRect(QRectF(x - 7, knobs[i] - 5, 14, 10), 2, 2);
    }
    return QIcon(pm);
}

// The device list's entries show the system's id of their device.
void setItemToolTips(QComboBox* combo, const QStringList& ids) {
    // Stops at the shorter of the two lists: extra entries get no tooltip and extra ids are
    // ignored.
    for (int i = 0; i < combo->count() && i < ids.size(); ++i)
        combo->setItemData(i, ids.at(i), Qt::ToolTipRole);
}

} // namespace

AudioPage::AudioPage(MainPresenter& presenter, QWidget* parent)
    : Panel(presenter, {feature<SoundDevicesState>(), feature<RecorderState>()}, parent) {
    setObjectName(QStringLiteral("AudioPage"));

    inputCombo_ = named<QComboBox>("ComboAudioIN");
    inputLabel_ = named<QLabel>("inputLabel");
    inputMixerButton_ =
        imageButton("ImgParamIN", mixerIcon(), QStringLiteral("Réglages d'enregistrement"));
    outputCombo_ = named<QComboBox>("ComboAudioOUT");
    outputLabel_ = named<QLabel>("outputLabel");
    outputMixerButton_ =
        imageButton("ImgParamOUT", mixerIcon(), QStringLiteral("Réglages de lecture"));
    for (QComboBox* combo : {inputCombo_, outputCombo_}) {
        // Device names can be long: the page keeps the window's width.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(24);
    }
    for (ImageButton* button : {inputMixerButton_, outputMixerButton_})
        keepRoomWhenHidden(button);

    auto* squelchCaption = named<CaptionLabel>("squelchCaption", QStringLiteral("Squelch :"));
    squelchSlider_ = named<QSlider>("SliderSquelch", Qt::Horizontal);
    compactSlider(squelchSlider_, 120);
    squelchLabel_ = named<QLabel>("lblDBSQ");
    // The minimum width is the width of "-75 dB" plus two spaces in the label's own font.
    squelchLabel_->setMinimumWidth(
        squelchLabel_->fontMetrics().horizontalAdvance(QStringLiteral("-75 dB  ")));
    // The recorder hidden by "Non" to its closing question listens on: this
    // brings its panel back without stopping anything.
    showRecorderButton_ =
        named<QPushButton>("CmdAfficherEnregistreur", QStringLiteral("Afficher l'enregistreur"));
    showRecorderButton_->setToolTip(
        QStringLiteral("L'enregistreur écoute toujours : afficher son panneau"));
    // Hidden until draw() finds the recorder open while its panel is not visible.
    showRecorderButton_->setVisible(false);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    // Three columns: the lists span columns 0-1 and take the stretch, the mixer buttons sit in
    // column 2, and the labels and squelch row span all three.
    grid->addWidget(inputLabel_, 0, 0, 1, 3);
    grid->addWidget(inputCombo_, 1, 0, 1, 2);
    grid->addWidget(inputMixerButton_, 1, 2);
    grid->addWidget(outputLabel_, 2, 0, 1, 3);
    grid->addWidget(outputCombo_, 3, 0, 1, 2);
    grid->addWidget(outputMixerButton_, 3, 2);
    auto* squelchRow = row();
    squelchRow->addWidget(squelchCaption);
    squelchRow->addWidget(squelchSlider_, 1);
    squelchRow->addWidget(squelchLabel_);
    grid->addLayout(squelchRow, 4, 0, 1, 3);
    grid->addWidget(showRecorderButton_, 5, 0, 1, 3, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    // Row 6 is left empty and takes the spare height, which holds the controls at the top of the
    // frame.
    grid->setRowStretch(6, 1);

    auto* frame = named<QGroupBox>("FrmAudio");
    frame->setLayout(grid);
    auto* l = column(0);
    l->addWidget(frame);
    setLayout(l);

    // These inputs are blocked while the page draws, so setting the lists or the slider from the
    // state sends no commands back.
    addInputs({inputCombo_, outputCombo_, inputMixerButton_, outputMixerButton_, squelchSlider_,
               showRecorderButton_});
    // activated fires only on the operator's choice, not when draw() sets the index; the command
    // carries the list position.
    connect(inputCombo_, &QComboBox::activated, this,
            [&presenter](int index) { presenter.execute(cmd::ChooseInput{index}); });
    connect(outputCombo_, &QComboBox::activated, this,
            [&presenter](int index) { presenter.execute(cmd::ChooseOutput{index}); });
    connect(inputMixerButton_, &ImageButton::clicked, this,
            [&presenter] { presenter.execute(cmd::OpenInputMixer{}); });
    connect(outputMixerButton_, &ImageButton::clicked, this,
            [&presenter] { presenter.execute(cmd::OpenOutputMixer{}); });
    connect(showRecorderButton_, &QPushButton::clicked, this,
            [&presenter] { presenter.execute(cmd::ShowRecorder{}); });
    // valueChanged fires on each step of a drag, so every position the slider passes through is
    // sent as a SetSquelch command.
    connect(squelchSlider_, &QSlider::valueChanged, this,
            [&presenter](int value) { presenter.execute(cmd::SetSquelch{value}); });
    // Clicking the caption gives the slider the focus; because the slider is the context object,
    // the connection ends with the slider.
    connect(squelchCaption, &CaptionLabel::clicked, squelchSlider_,
            [slider = squelchSlider_] { slider->setFocus(Qt::MouseFocusReason); });
}

void AudioPage::draw(const StateView& state, Features changed) {
    if (changed.has(feature<SoundDevicesState>())) {
        const SoundDevicesState& devices = state.get<SoundDevicesState>();
        renderCombo(inputCombo_, devices.input);
        // The tooltips are matched by position to the entries renderCombo has just set.
        setItemToolTips(inputCombo_, devices.inputIds);
        renderCombo(outputCombo_, devices.output);
        setItemToolTips(outputCombo_, devices.outputIds);
        setPanelText(inputLabel_, devices.inputLabel);
        setPanelText(outputLabel_, devices.outputLabel);
        // One flag governs both mixer buttons.
        inputMixerButton_->setVisible(devices.mixerButtonsVisible);
        outputMixerButton_->setVisible(devices.mixerButtonsVisible);
    }
    if (changed.has(feature<RecorderState>())) {
        renderSlider(squelchSlider_, state.get<RecorderState>().squelch);
        setPanelText(squelchLabel_, state.get<RecorderState>().squelchLabel);
        // The button shows only while the recorder is open and its panel is hidden.
        showRecorderButton_->setVisible(state.get<RecorderState>().open &&
                                        !state.get<RecorderState>().visible);
    }
}

} // namespace ondrix
