/*
 * Builds the message panel: two clickable tabs for the file and speech modes above three frames
 * sharing one place (the file chooser, the speech editor with its voices, tags and speed, and a
 * notice shown when speech is unavailable). connectInputs turns each control's signal into a
 * presenter command. draw copies the cycle, file and speech states into the widgets, and
 * finishRender gives the message box focus after a new selection. Focus changes of the message box
 * reach the presenter through eventFilter.
 */
#include "gui/panels/messagepanel.h"

#include "gui/panels/panelhelpers.h"
#include "gui/widgets.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>

#include <utility>

namespace ondrix {

// Redrawn for changes to the cycle, the file message and the speech state.
MessagePanel::MessagePanel(MainPresenter& presenter, QWidget* parent)
    : Panel(presenter, {feature<CycleState>(), feature<FileMessageState>(), feature<SpeechState>()},
            parent) {
    setObjectName(QStringLiteral("MessagePanel"));

    fileTab_ = named<ClickableLabel>("TabS11", QStringLiteral("Fichier WAV/MP3"));
    speechTab_ = named<ClickableLabel>("TabS12", QStringLiteral("Synthèse vocale"));
    auto* tabs = row(1);
    tabs->addWidget(fileTab_);
    tabs->addWidget(speechTab_);
    tabs->addStretch();
    // Measured while the row holds only the two tabs and its stretch.
    tabRowHeight_ = tabs->sizeHint().height();

    // The frames are built before the grid below places them.
    buildFileFrame();
    buildSpeechFrame();
    buildSpeechProblemFrame();

    // The three frames share one place, sized for the largest, so switching
    // the message mode does not move the rest of the window.
    auto* frames = new QGridLayout;
    frames->setContentsMargins(0, 0, 0, 0);
    for (QWidget* frame :
         std::initializer_list<QWidget*>{fileFrame_, speechFrame_, speechProblemFrame_}) {
        keepRoomWhenHidden(frame);
        frames->addWidget(frame, 0, 0);
    }

    auto* l = column(0);
    l->addLayout(tabs);
    l->addLayout(frames);
    l->addStretch();
    setLayout(l);

    connectInputs(presenter);
}

void MessagePanel::buildFileFrame() {
    fileFrame_ = named<QGroupBox>("FrmFichier", QStringLiteral("Fichier WAV/MP3 à lire :"));
    recentFilesCombo_ = named<PathComboBox>("ComboFichierRecent");
    // Only files already listed can be chosen; new files come through the open button.
    recentFilesCombo_->setEditable(false);
    // A long path must not widen the window; the tooltip shows it whole.
    recentFilesCombo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    recentFilesCombo_->setMinimumContentsLength(16);
    openFileButton_ = named<QPushButton>("CMDOuvrir", QStringLiteral("Ouvrir..."));
    durationLabel_ = named<QLabel>("LBLDuree");
    auto* fileRow = row();
    fileRow->addWidget(recentFilesCombo_, 1);
    fileRow->addWidget(openFileButton_);
    auto* l = column();
    l->setContentsMargins(6, 4, 6, 4);
    l->addLayout(fileRow);
    l->addWidget(durationLabel_);
    fileFrame_->setLayout(l);
}

void MessagePanel::buildSpeechFrame() {
    speechFrame_ = named<QGroupBox>("FrmSynthese");
    messageEdit_ = named<MessageEdit>("TxtSynthese");
    messageEdit_->setVisibleLines(3);
    // The panel filters the box's events so it can see its focus changes.
    messageEdit_->installEventFilter(this);
    voiceCaption_ = named<CaptionLabel>("VoiceCaption", QStringLiteral("Sélectionner la voix :"));
    voiceNameLabel_ = named<CaptionLabel>("LblNomVoix");
    voiceNameLabel_->setToolTip(
        QStringLiteral("Cliquez pour afficher/masquer la liste des voix disponibles"));
    {
        QFont f = voiceNameLabel_->font();
        f.setBold(true);
        voiceNameLabel_->setFont(f);
        // Room for the ten characters a name may have, so an empty name
        // still leaves something to click and the row does not shift.
        voiceNameLabel_->setMinimumWidth(
            QFontMetrics(f).horizontalAdvance(QStringLiteral("French (f2")));
    }
    updateVoicesButton_ = named<QPushButton>("UpdateVoicesButton", QStringLiteral("MAJ"));
    // As narrow as its caption: push buttons default to a wide minimum.
    updateVoicesButton_->setFixedWidth(
        updateVoicesButton_->fontMetrics().horizontalAdvance(QStringLiteral("MAJ")) + 24);
    updateVoicesButton_->setToolTip(QStringLiteral("Mettre à jour la liste des voix"));
    voiceList_ = named<QListWidget>("ListVoix");
    voiceList_->setToolTip(QStringLiteral("Double-cliquer pour tester la voix"));
    voiceList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lines read "name<tab>gender<tab>language": shown as aligned columns.
    voiceList_->setItemDelegate(
        new ColumnsDelegate({{QStringLiteral("Femme"), QStringLiteral("Homme")},
                             {QStringLiteral("Français"), QStringLiteral("Anglais"),
                              QStringLiteral("Néerlandais"), QStringLiteral("Autre langue")}},
                            voiceList_));
    tagCombo_ = named<QComboBox>("ComboOndrixTexte");
    addTagButton_ = named<QPushButton>("CmdAjoutOndrix", QStringLiteral("Ajouter ondrix texte"));
    voicePanel_ = named<QWidget>("VoicePanel");
    tagPanel_ = named<QWidget>("TagPanel");
    {
        auto* l = row();
        l->addWidget(tagCombo_, 1);
        l->addWidget(addTagButton_);
        tagPanel_->setLayout(l);
    }
    speedCaption_ = named<CaptionLabel>("SpeedCaption", QStringLiteral("Vitesse :"));
    speedSlider_ = named<QSlider>("SliderVoixSpeed", Qt::Horizontal);
    // Page Up and Page Down move the speed by 10.
    speedSlider_->setPageStep(10);
    compactSlider(speedSlider_);
    speedLabel_ = named<QLabel>("lblWpM");
    speedLabel_->setMinimumWidth(
        speedLabel_->fontMetrics().horizontalAdvance(QStringLiteral("250 mot(s)/min.")));
    readWeatherBox_ = named<QCheckBox>("ChkLireMeteo", QStringLiteral("Lire la météo"));

    // Three lines of the voice list, whatever the font.
    voiceList_->addItem(QStringLiteral("X"));
    // A placeholder row gives the row height in the list's current font and is removed before any
    // voice arrives. With 18-pixel rows and a 1-pixel frame, the list is 3*18+2 = 56 pixels high.
    const int line = voiceList_->sizeHintForRow(0);
    voiceList_->clear();
    voiceList_->setFixedHeight(3 * line + 2 * voiceList_->frameWidth());

    auto* voiceRow = row();
    voiceRow->addWidget(voiceCaption_);
    voiceRow->addWidget(voiceNameLabel_);
    voiceRow->addStretch();
    voiceRow->addWidget(readWeatherBox_);
    // The voice list, with its update button, and the tag list take turns in
    // one place.
    {
        auto* l = row();
        l->addWidget(voiceList_, 1);
        l->addWidget(updateVoicesButton_, 0, Qt::AlignTop);
        voicePanel_->setLayout(l);
    }
    // The voice panel fills the cell and the tag panel sits at its top. Both keep their room when
    // hidden, so switching between the two lists does not change the frame's height.
    auto* shared = new QGridLayout;
    shared->setContentsMargins(0, 0, 0, 0);
    keepRoomWhenHidden(voicePanel_);
    keepRoomWhenHidden(tagPanel_);
    shared->addWidget(voicePanel_, 0, 0);
    shared->addWidget(tagPanel_, 0, 0, Qt::AlignTop);
    auto* speedRow = row();
    speedRow->addWidget(speedCaption_);
    speedRow->addWidget(speedSlider_, 1);
    speedRow->addWidget(speedLabel_);
    auto* l = column();
    l->setContentsMargins(6, 4, 6, 4);
    l->addWidget(messageEdit_);
    l->addLayout(voiceRow);
    l->addLayout(shared);
    l->addLayout(speedRow);
    speechFrame_->setLayout(l);
}

void MessagePanel::buildSpeechProblemFrame() {
    speechProblemFrame_ = named<QGroupBox>("FrmSynthese2");
    howToSolveButton_ =
        named<QPushButton>("CmdResoudreProb", QStringLiteral("Comment résoudre le problème ?"));
    problemSolvedButton_ =
        named<QPushButton>("CmdProbOK", QStringLiteral("J'ai résolu le problème !"));
    auto* problemLabel =
        named<QLabel>("LblProbleme", QStringLiteral("La synthèse vocale n'est pas disponible."));
    problemLabel->setWordWrap(true);
    auto* l = column(8);
    l->setContentsMargins(8, 8, 8, 8);
    l->addWidget(problemLabel);
    // One above the other: side by side they would widen the window.
    l->addWidget(howToSolveButton_, 0, Qt::AlignLeft);
    l->addWidget(problemSolvedButton_, 0, Qt::AlignLeft);
    l->addStretch();
    speechProblemFrame_->setLayout(l);
}

void MessagePanel::connectInputs(MainPresenter& presenter) {
    addInputs({fileTab_, speechTab_, recentFilesCombo_, openFileButton_, messageEdit_,
               voiceCaption_, voiceNameLabel_, updateVoicesButton_, voiceList_, tagCombo_,
               addTagButton_, speedCaption_, speedSlider_, readWeatherBox_, howToSolveButton_,
               problemSolvedButton_});

    connect(fileTab_, &ClickableLabel::clicked, this,
            [&presenter] { presenter.execute(cmd::ChooseFileMode{}); });
    connect(speechTab_, &ClickableLabel::clicked, this,
            [&presenter] { presenter.execute(cmd::ChooseSpeechMode{}); });
    connect(openFileButton_, &QPushButton::clicked, this,
            [&presenter] { presenter.execute(cmd::OpenMessageFile{}); });
    connect(recentFilesCombo_, &QComboBox::activated, this,
            [&presenter](int index) { presenter.execute(cmd::ChooseRecentFile{index}); });

    // The message box. Its focus changes go through eventFilter.
    MessageEdit* message = messageEdit_;
    // This also fires when draw sets the text. draw does so only when the text differs from the
    // state, so an edit reported here is not written back over itself.
    connect(message, &QPlainTextEdit::textChanged, this,
            [&presenter, message] { presenter.execute(cmd::EditMessage{message->toPlainText()}); });
    // Clicks, double clicks, Enter, select-all and caret moves all reach the presenter as caret or
    // selection numbers, not as text.
    connect(message, &MessageEdit::clickedAt, this,
            [&presenter](int caret) { presenter.execute(cmd::ClickMessage{caret}); });
    connect(message, &MessageEdit::doubleClicked, this, [&presenter](int start, int length) {
        presenter.execute(cmd::DoubleClickMessage{start, length});
    });
    connect(message, &MessageEdit::enterPressed, this, [&presenter](int start, int length) {
        presenter.execute(cmd::BreakMessageLine{start, length});
    });
    connect(message, &MessageEdit::selectAllPressed, this,
            [&presenter] { presenter.execute(cmd::SelectAllMessage{}); });
    connect(message, &MessageEdit::caretMoved, this,
            [&presenter](int caret) { presenter.execute(cmd::MoveMessageCaret{caret}); });
    connect(tagCombo_, &QComboBox::activated, this,
            [&presenter](int index) { presenter.execute(cmd::ChooseTag{index}); });
    // The command carries the box's selection start and length at the moment of the click.
    connect(addTagButton_, &QPushButton::clicked, this, [&presenter, message] {
        presenter.execute(cmd::InsertTag{message->selectionStart(), message->selectionLength()});
    });
    connect(readWeatherBox_, &QCheckBox::clicked, this,
            [&presenter](bool checked) { presenter.execute(cmd::SetReadWeather{checked}); });

    // Voices.
    connect(voiceList_, &QListWidget::currentRowChanged, this,
            [&presenter](int index) { presenter.execute(cmd::ChooseVoice{index}); });
    connect(voiceList_, &QListWidget::itemDoubleClicked, this,
            [&presenter] { presenter.execute(cmd::TryVoice{}); });
    // The caption and the voice name both open or close the voice list.
    connect(voiceNameLabel_, &CaptionLabel::clicked, this,
            [&presenter] { presenter.execute(cmd::ToggleVoiceList{}); });
    connect(voiceCaption_, &CaptionLabel::clicked, this,
            [&presenter] { presenter.execute(cmd::ToggleVoiceList{}); });
    // The slider is the context object, and this click only moves focus to it; no command is sent.
    connect(speedCaption_, &CaptionLabel::clicked, speedSlider_,
            [slider = speedSlider_] { slider->setFocus(Qt::OtherFocusReason); });
    connect(updateVoicesButton_, &QPushButton::clicked, this,
            [&presenter] { presenter.execute(cmd::ReloadVoices{}); });
    connect(speedSlider_, &QSlider::valueChanged, this,
            [&presenter](int value) { presenter.execute(cmd::SetVoiceSpeed{value}); });
    connect(howToSolveButton_, &QPushButton::clicked, this,
            [&presenter] { presenter.execute(cmd::RepairSpeech{}); });
    connect(problemSolvedButton_, &QPushButton::clicked, this,
            [&presenter] { presenter.execute(cmd::DismissSpeechProblem{}); });
}

// Everything before the SpeechState check is redrawn on every call; the speech widgets are redrawn
// only when SpeechState changed.
void MessagePanel::draw(const StateView& state, Features changed) {
    const CycleState& cycle = state.get<CycleState>();
    fileTab_->setBackground(toQColor(tabColour(cycle.mode == MessageMode::File)));
    speechTab_->setBackground(toQColor(tabColour(cycle.mode == MessageMode::Speech)));
    speechTab_->setEnabled(state.get<SpeechState>().tabEnabled);
    fileFrame_->setVisible(cycle.fileFrameVisible);
    // While a cycle runs, the message frames stay visible but are disabled.
    fileFrame_->setEnabled(!cycle.running);
    speechFrame_->setVisible(cycle.speechFrameVisible);
    speechFrame_->setEnabled(!cycle.running);
    speechProblemFrame_->setVisible(cycle.speechProblemFrameVisible);
    renderCombo(recentFilesCombo_, state.get<FileMessageState>().recentFiles);
    durationLabel_->setText(state.get<FileMessageState>().durationLabel);

    if (!changed.has(feature<SpeechState>()))
        return;
    const SpeechState& speech = state.get<SpeechState>();
    // Setting identical text would move the caret to the start and fire textChanged back to the
    // presenter.
    if (messageEdit_->toPlainText() != speech.text)
        messageEdit_->setPlainText(speech.text);
    messageEdit_->setEnabled(speech.textEnabled);
    // The selection is applied once per new selectionSeq, so a redraw for another speech change
    // does not move the operator's caret. The focus the selection needs waits for finishRender.
    if (appliedSelectionSeq_ != speech.selectionSeq) {
        appliedSelectionSeq_ = speech.selectionSeq;
        messageEdit_->selectRange(speech.selectionStart, speech.selectionLength);
        focusMessagePending_ = true;
    }
    setPanelText(voiceNameLabel_, speech.voiceNameLabel);
    renderList(voiceList_, speech.voiceList);
    voicePanel_->setVisible(speech.voiceListVisible);
    renderCombo(tagCombo_, speech.tagList);
    tagPanel_->setVisible(speech.tagListVisible);
    renderSlider(speedSlider_, speech.speedSlider);
    setPanelText(speedLabel_, speech.speedLabel);
    readWeatherBox_->setChecked(speech.readWeather);
}

// std::exchange clears the flag and returns its old value, so focus is given once per new
// selection.
void MessagePanel::finishRender() {
    // Outside the redraw: the focus change reports itself to the presenter.
    if (std::exchange(focusMessagePending_, false))
        messageEdit_->setFocus(Qt::OtherFocusReason);
}

bool MessagePanel::eventFilter(QObject* watched, QEvent* event) {
    // Only the message box's events are examined; all others pass straight to Panel's filter.
    if (watched == messageEdit_) {
        MainPresenter& presenter = presenter_;
        // Only focus changes that operatorFocusChange accepts are reported, and they go through
        // reportFocus.
        if (event->type() == QEvent::FocusIn && operatorFocusChange(event))
            reportFocus([&presenter] { presenter.execute(cmd::MessageFocused{}); });
        else if (event->type() == QEvent::FocusOut && operatorFocusChange(event))
            reportFocus([&presenter] { presenter.execute(cmd::MessageUnfocused{}); });
    }
    // Every event, the message box's included, still goes on to Panel's filter.
    return Panel::eventFilter(watched, event);
}

} // namespace ondrix
