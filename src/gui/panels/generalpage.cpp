/*
 * Builds the "Général" page: two keying options, three panels stacked in one place (serial port,
 * VOX, port search) whose visibility the state decides, and the recording checkbox. The build
 * methods create each panel's widgets and layouts, and each control's signal becomes a presenter
 * command. Widgets change only in draw, from RadioLinkState, CycleState and OptionsState.
 * drawKeying sets the options, panels, combos, spin boxes, lights and the test button's colour. An
 * application-wide event filter sends the test release that the button itself may miss.
 */
#include "gui/panels/generalpage.h"

#include "gui/panels/panelhelpers.h"
#include "gui/widgets.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace ondrix {

namespace {

// The test button's colour while it is held down.
const QColor kTestButtonHeld(0x00, 0xFF, 0x00);

} // namespace

// Redrawn for changes to the radio link, the cycle and the options.
GeneralPage::GeneralPage(MainPresenter& presenter, QWidget* parent)
    : Panel(presenter, {feature<RadioLinkState>(), feature<CycleState>(), feature<OptionsState>()},
            parent) {
    setObjectName(QStringLiteral("GeneralPage"));

    frame_ = named<QGroupBox>("FrmGeneral", QStringLiteral("Options :"));
    serialKeyingOption_ = named<QRadioButton>("OptPORTCOM", QStringLiteral("Port série"));
    voxKeyingOption_ = named<QRadioButton>("OptVOX", QStringLiteral("Vox"));
    // The state decides which one is set; Qt must not uncheck the other by itself.
    serialKeyingOption_->setAutoExclusive(false);
    voxKeyingOption_->setAutoExclusive(false);
    auto* optionsRow = row(16);
    optionsRow->addWidget(serialKeyingOption_);
    optionsRow->addWidget(voxKeyingOption_);
    optionsRow->addStretch();

    // The panels are built first, because the loop below and addInputs use the pointers these
    // methods set.
    buildSerialPanel();
    buildVoxPanel();
    buildPortSearchPanel();
    auto* keyingPanels = new QGridLayout;
    keyingPanels->setContentsMargins(0, 0, 0, 0);
    // All three share one grid cell, aligned to the top; drawKeying decides which of them are
    // visible.
    for (QWidget* panel :
         std::initializer_list<QWidget*>{serialPanel_, voxPanel_, portSearchPanel_}) {
        keepRoomWhenHidden(panel);
        keyingPanels->addWidget(panel, 0, 0, Qt::AlignTop);
    }

    recordingFrame_ = named<QFrame>("RecordingFrame");
    recordBox_ =
        named<QCheckBox>("chkRec", QStringLiteral("Enregistrer le son pendant les intervalles"));
    {
        auto* l = row();
        l->addWidget(recordBox_);
        l->addStretch();
        recordingFrame_->setLayout(l);
    }
    {
        auto* l = column(6);
        l->setContentsMargins(8, 4, 8, 4);
        l->addLayout(optionsRow);
        l->addLayout(keyingPanels);
        l->addWidget(recordingFrame_);
        l->addStretch();
        frame_->setLayout(l);
    }
    auto* l = column(0);
    l->addWidget(frame_);
    setLayout(l);

    addInputs({serialKeyingOption_, voxKeyingOption_, pttLineCombo_, portCombo_, searchPortsButton_,
               testButton_, pttLockButton_, carrierDetectBox_, carrierLineCombo_, stopSearchButton_,
               recordBox_, pttLeadBox_, pttTailBox_, transmitLimitBox_});
    // A test button disabled while held (a time window starts the cycle)
    // never sees the mouse come up: the application's own events tell.
    qApp->installEventFilter(this);
    connect(serialKeyingOption_, &QRadioButton::clicked, this,
            [&presenter] { presenter.execute(cmd::KeyBySerialPort{}); });
    connect(voxKeyingOption_, &QRadioButton::clicked, this,
            [&presenter] { presenter.execute(cmd::KeyByVox{}); });
    connect(pttLineCombo_, &QComboBox::activated, this,
            [&presenter](int index) { presenter.execute(cmd::ChoosePttLine{index}); });
    // The combo is captured so the command carries the chosen port's text, not its index.
    connect(portCombo_, &QComboBox::activated, this, [&presenter, combo = portCombo_](int index) {
        presenter.execute(cmd::ChoosePort{combo->itemText(index)});
    });
    connect(searchPortsButton_, &ImageButton::clicked, this,
            [&presenter] { presenter.execute(cmd::RefreshPorts{}); });
    // The transmitter is keyed for as long as the button is held.
    connect(testButton_, &QPushButton::pressed, this,
            [&presenter] { presenter.execute(cmd::PressTest{}); });
    connect(testButton_, &QPushButton::released, this,
            [&presenter] { presenter.execute(cmd::ReleaseTest{}); });
    connect(pttLockButton_, &ImageButton::clicked, this,
            [&presenter] { presenter.execute(cmd::TogglePttLock{}); });
    // Keyboard tracking is turned off in buildSerialPanel, so these fire once per completed value,
    // not once per keystroke.
    connect(pttLeadBox_, &QSpinBox::valueChanged, this,
            [&presenter](int ms) { presenter.execute(cmd::SetPttLead{ms}); });
    connect(pttTailBox_, &QSpinBox::valueChanged, this,
            [&presenter](int ms) { presenter.execute(cmd::SetPttTail{ms}); });
    connect(transmitLimitBox_, &QSpinBox::valueChanged, this,
            [&presenter](int seconds) { presenter.execute(cmd::SetTransmitLimit{seconds}); });
    connect(carrierDetectBox_, &QCheckBox::clicked, this,
            [&presenter](bool checked) { presenter.execute(cmd::SetCarrierDetect{checked}); });
    connect(carrierLineCombo_, &QComboBox::activated, this,
            [&presenter](int index) { presenter.execute(cmd::ChooseCarrierLine{index}); });
    connect(stopSearchButton_, &ImageButton::clicked, this,
            [&presenter] { presenter.execute(cmd::SearchPorts{}); });
    connect(recordBox_, &QCheckBox::clicked, this, [&presenter](bool checked) {
        presenter.execute(cmd::SetRecordBetweenSendings{checked});
    });
}

void GeneralPage::buildSerialPanel() {
    serialPanel_ = named<QFrame>("FrmPortCom");
    portCombo_ = named<QComboBox>("PortComList");
    // Only the ports listed by the state can be chosen; no name can be typed.
    portCombo_->setEditable(false);
    portCombo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Sized for about three characters rather than for the longest port name.
    portCombo_->setMinimumContentsLength(3);
    searchPortsButton_ =
        imageButton("IMGActualiser", refreshIcon(), QStringLiteral("Rechercher les ports COM"));
    pttLineCombo_ = named<QComboBox>("ComboModeCOMPTT");
    testButton_ = named<QPushButton>("CMDTest", QStringLiteral("TEST"));
    pttLockButton_ = named<ImageButton>("PTTLock");
    pttLockButton_->setIconSize(QSize(22, 22));
    pttLight_ = named<IndicatorLight>("ShapePTT");
    carrierDetectBox_ = named<QCheckBox>("ChkCOR", QStringLiteral("COR Mode :"));
    carrierLineCombo_ = named<QComboBox>("ComboModeCOMCOR");
    carrierLight_ = named<IndicatorLight>("ShapeCOR");
    pttLeadBox_ = named<QSpinBox>("DelaiPTT");
    // Each upper bound comes from RadioLinkState; the tooltips' figures are text only.
    pttLeadBox_->setRange(0, RadioLinkState::kMaxLeadMs);
    pttLeadBox_->setSingleStep(10);
    pttLeadBox_->setSuffix(QStringLiteral(" ms"));
    pttLeadBox_->setToolTip(
        QStringLiteral("Délai entre l'activation du PTT et le début du message, le temps que "
                       "l'émetteur passe en émission"));
    pttTailBox_ = named<QSpinBox>("MaintienPTT");
    pttTailBox_->setRange(0, RadioLinkState::kMaxTailMs);
    pttTailBox_->setSingleStep(50);
    pttTailBox_->setSuffix(QStringLiteral(" ms"));
    pttTailBox_->setToolTip(
        QStringLiteral("Maintien du PTT après la fin du message (relais, liaisons)"));
    transmitLimitBox_ = named<QSpinBox>("DureeMaxEmission");
    transmitLimitBox_->setRange(0, RadioLinkState::kMaxTransmitLimitS);
    transmitLimitBox_->setSuffix(QStringLiteral(" s"));
    // A QSpinBox shows its special value text in place of its minimum, so a limit of 0 reads as
    // this text.
    transmitLimitBox_->setSpecialValueText(QStringLiteral("aucune"));
    transmitLimitBox_->setToolTip(
        QStringLiteral("Au-delà de cette durée d'émission continue, l'émetteur est relâché et le "
                       "cycle arrêté (10 à 3600 s, 0 : aucune limite)"));
    portNotice_ = named<QLabel>("PortNotice");
    portNotice_->setWordWrap(true);
    // Hidden until drawKeying finds a notice in the state.
    portNotice_->hide();

    auto* portCaption = named<QLabel>("LblPortCom", QStringLiteral("Port COM :"));
    portCaption->setBuddy(portCombo_);
    auto* pttCaption = named<QLabel>("LblModePTT", QStringLiteral("PTT :"));
    pttCaption->setBuddy(pttLineCombo_);
    auto* portRow = row();
    portRow->addWidget(portCombo_);
    portRow->addWidget(searchPortsButton_);
    portRow->addSpacing(16);
    portRow->addWidget(pttCaption);
    portRow->addWidget(pttLineCombo_);
    portRow->addSpacing(16);
    portRow->addWidget(testButton_);
    portRow->addWidget(pttLockButton_);
    portRow->addWidget(pttLight_);
    portRow->addStretch();
    auto* carrierRow = row();
    carrierRow->addWidget(carrierLineCombo_);
    carrierRow->addWidget(carrierLight_);
    carrierRow->addStretch();
    auto* timingRow = row();
    // Each caption and spin box pair goes into the timing row, with 10 pixels after each pair.
    for (auto [caption, box] : {std::pair{QStringLiteral("Délai PTT :"), pttLeadBox_},
                                std::pair{QStringLiteral("Maintien :"), pttTailBox_},
                                std::pair{QStringLiteral("Émission max. :"), transmitLimitBox_}}) {
        // A value typed is applied once complete (Enter, focus out, arrows):
        // "30" must not pass through "3".
        box->setKeyboardTracking(false);
        // The label has no parent yet; it gets one when the grid holding this row is set on
        // serialPanel_.
        auto* label = new QLabel(caption);
        label->setBuddy(box);
        timingRow->addWidget(label);
        timingRow->addWidget(box);
        timingRow->addSpacing(10);
    }
    timingRow->addStretch();
    // Two columns: captions on the left, their rows on the right. The timing row has no caption,
    // and the port notice spans both columns.
    auto* l = new QGridLayout;
    l->setContentsMargins(0, 0, 0, 0);
    l->setHorizontalSpacing(6);
    l->setVerticalSpacing(4);
    l->addWidget(portCaption, 0, 0);
    l->addLayout(portRow, 0, 1);
    l->addWidget(carrierDetectBox_, 1, 0);
    l->addLayout(carrierRow, 1, 1);
    l->addLayout(timingRow, 2, 1);
    l->addWidget(portNotice_, 3, 0, 1, 2);
    serialPanel_->setLayout(l);
}

void GeneralPage::buildVoxPanel() {
    voxPanel_ = named<QGroupBox>("FrmVox", QStringLiteral("Activer le mode Vox sur "));
    voxLabel_ = named<QLabel>("LblVox");
    auto* l = column();
    l->setContentsMargins(8, 2, 8, 4);
    l->addWidget(voxLabel_);
    voxPanel_->setLayout(l);
}

void GeneralPage::buildPortSearchPanel() {
    portSearchPanel_ = named<QFrame>("FrmPortCherche");
    portSearchLabel_ = named<QLabel>("LblPortCherche");
    portSearchLabel_->setToolTip(
        QStringLiteral("Modifier le nombre de port COM à la ligne 42 du fichier 'parametres.ini'"));
    portSearchProgress_ = named<QProgressBar>("PGPortCom");
    portSearchProgress_->setTextVisible(false);
    portSearchProgress_->setMaximumHeight(14);
    stopSearchButton_ = imageButton("ImgChercheCom", stopSearchIcon(),
                                    QStringLiteral("Arrêter la recherche de port COM"));
    auto* l = row(12);
    l->addWidget(portSearchLabel_);
    l->addWidget(portSearchProgress_, 1);
    l->addWidget(stopSearchButton_);
    portSearchPanel_->setLayout(l);
}

// Each part is redrawn only when one of the states it reads has changed.
void GeneralPage::draw(const StateView& state, Features changed) {
    if (changed.hasAny({feature<RadioLinkState>(), feature<CycleState>()}))
        drawKeying(state);
    if (changed.hasAny({feature<CycleState>(), feature<OptionsState>()})) {
        // Recording between sendings can be switched only while no cycle runs.
        recordingFrame_->setEnabled(!state.get<CycleState>().running);
        recordBox_->setChecked(state.get<OptionsState>().recordBetweenSendings);
    }
}

void GeneralPage::drawKeying(const StateView& state) {
    const RadioLinkState& radio = state.get<RadioLinkState>();
    // The keying choice is locked with the serial panel while a cycle runs:
    // turning to VOX in the middle of a sending would leave the line keyed.
    serialKeyingOption_->setEnabled(!state.get<CycleState>().running);
    voxKeyingOption_->setEnabled(!state.get<CycleState>().running);
    // Both checks come from the state, because auto-exclusion is off: clicking one option never
    // unsets the other on its own.
    serialKeyingOption_->setChecked(radio.serialKeying());
    voxKeyingOption_->setChecked(radio.voxKeying());
    // Each panel follows its own flag in the state, so this method never picks one of the three by
    // itself.
    serialPanel_->setVisible(radio.portPanelVisible);
    serialPanel_->setEnabled(!state.get<CycleState>().running);
    voxPanel_->setVisible(radio.voxPanelVisible);
    portSearchPanel_->setVisible(radio.searchPanelVisible);

    renderCombo(portCombo_, radio.portList);
    setPanelText(portNotice_, radio.portNotice);
    // The notice takes room only when it has text.
    portNotice_->setVisible(!radio.portNotice.isEmpty());
    renderCombo(pttLineCombo_, radio.pttLine);
    // testButtonGreen_ remembers the colour the button wears, so the palette is replaced only when
    // the held state flips.
    if (testButtonGreen_ != radio.testHeld) {
        testButtonGreen_ = radio.testHeld;
        if (radio.testHeld) {
            QPalette pal = testButton_->palette();
            pal.setColor(QPalette::Button, kTestButtonHeld);
            testButton_->setPalette(pal);
        } else {
            testButton_->setPalette(QPalette()); // back to the window's own colours
        }
    }
    testButton_->setToolTip(radio.testToolTip);
    const QString lockImage = padlockImageName(radio.pttLocked);
    // The "image" property holds the name of the padlock shown; the icon is rebuilt only when that
    // name changes.
    if (pttLockButton_->property("image").toString() != lockImage) {
        pttLockButton_->setIcon(padlockIcon(radio.pttLocked));
        pttLockButton_->setProperty("image", lockImage);
    }
    pttLockButton_->setToolTip(pttLockToolTip(radio));
    pttLight_->setColour(toQColor(indicatorColour(radio.keyed)));
    pttLeadBox_->setValue(radio.pttLeadMs);
    pttTailBox_->setValue(radio.pttTailMs);
    transmitLimitBox_->setValue(radio.transmitLimitS);
    carrierDetectBox_->setChecked(radio.carrierDetectOn);
    renderCombo(carrierLineCombo_, radio.carrierLine);
    carrierLight_->setColour(toQColor(indicatorColour(radio.carrierPresent)));

    setPanelText(voxLabel_, radio.voxLabel);
    setPanelText(portSearchLabel_, radio.searchLabel);
    renderProgress(portSearchProgress_, radio.searchProgress);
}

// A filter on the application sees every event of every widget, hence the narrow test: a left
// button release while the state still says the test is held, the button is not down, and no
// drawing scope is active.
bool GeneralPage::eventFilter(QObject* watched, QEvent* event) {
    // The button itself sees its release whenever it can; only a release it
    // cannot see (disabled, or let go while it was) is passed on here.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        presenter_.state<RadioLinkState>().testHeld && !testButton_->isDown() &&
        !DrawingScope::active())
        presenter_.execute(cmd::ReleaseTest{});
    // This filter never stops an event itself; Panel's filter decides.
    return Panel::eventFilter(watched, event);
}

} // namespace ondrix
