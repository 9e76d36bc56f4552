/*
 * Holds two widgets. LevelMeter draws a dB scale into a cached image and paints a bar for the
 * latest level, a saturation mark and a squelch line over it. RecorderPanel lays out the capture
 * settings, the meter with the spectrum and waterfall views, and the recording controls under its
 * own title bar. The panel is either a frameless tool window kept under its host, or embedded in
 * the host, which then grows and shrinks with it. draw copies RecorderState into the widgets and
 * decides visibility. Level, spectrum and waterfall readings bypass state: each stream is
 * connected straight to its view and disconnected in the destructor.
 */
#include "gui/panels/recorderpanel.h"

#include "gui/panels/panelhelpers.h"
#include "gui/spectrumviews.h"
#include "gui/widgets.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <utility>

namespace ondrix {

namespace {

// The Delete key as the list's key-down procedure knows it.
constexpr int kDeleteKeyCode = 46;
// Room left at both ends of the scale, so its end numbers are not cut.
constexpr int kMeterInset = 2;
// The height of the spectrum and of the waterfall (60 lines of history).
constexpr int kPictureHeight = 60;
// The fill of the squelch line, set through its palette's Window role.
const QColor kSquelchLineColour(0x00, 0x80, 0xFF);

// The range is set before the value. If the value came first, a value beyond the old range would
// be clamped to the old maximum and lost.
void renderScrollBar(QScrollBar* bar, const SliderState& state) {
    bar->setRange(state.min, state.max);
    bar->setValue(state.value);
    bar->setToolTip(state.toolTip);
    bar->setEnabled(state.enabled);
}

// Gives the pixel width of a sample text in the widget's font. Callers use it to size labels for
// their widest expected text.
int textWidth(const QWidget* w, const QString& sample) {
    return w->fontMetrics().horizontalAdvance(sample);
}

} // namespace

// ---------------------------------------------------------------- LevelMeter

LevelMeter::LevelMeter(QWidget* parent) : QWidget(parent) {
    // The meter's height is fixed and its width follows the layout.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Un clic efface la marque de saturation"));
    // The squelch line is a child frame, so it moves without repainting the meter. It is
    // transparent to the mouse, so clicks on it reach the meter.
    squelchLine_ = named<QFrame>("LineSQ");
    squelchLine_->setParent(this);
    squelchLine_->setAttribute(Qt::WA_TransparentForMouseEvents);
    squelchLine_->setAutoFillBackground(true);
    QPalette pal = squelchLine_->palette();
    pal.setColor(QPalette::Window, kSquelchLineColour);
    squelchLine_->setPalette(pal);
    placeSquelchLine();
}

QSize LevelMeter::sizeHint() const {
    return {240, 30};
}

QSize LevelMeter::minimumSizeHint() const {
    return {120, 30};
}

// Maps dB linearly: kFloorDb lands at kMeterInset and kTopDb at width() - kMeterInset. On a 244 px
// meter the span is 240, so a level halfway between the floor and the top lands at 2 + 120 = 122.
int LevelMeter::xOf(double db) const {
    const double span = width() - 2 * kMeterInset;
    return kMeterInset +
           static_cast<int>(std::lround((db - kFloorDb) / (kTopDb - kFloorDb) * span));
}

void LevelMeter::setLevel(double db) {
    // NaN reads as silence; the bar never leaves its scale.
    db = std::isnan(db) ? kFloorDb : std::clamp(db, kFloorDb, 0.0);
    if (db == level_)
        return;
    // Repainted only when the bar's edge moves by a pixel: a steady level
    // costs nothing at 50 readings a second.
    const bool moved = xOf(db) != xOf(level_);
    level_ = db;
    if (moved)
        update();
}

void LevelMeter::setSaturationMark(bool on) {
    if (on == saturationMark_)
        return;
    saturationMark_ = on;
    update();
}

// Only the child line moves; the meter itself is not repainted.
void LevelMeter::setSquelch(int db) {
    if (db == squelchDb_)
        return;
    squelchDb_ = db;
    placeSquelchLine();
}

void LevelMeter::placeSquelchLine() {
    // From the ticks down through the bar, leaving the numbers readable.
    const int top = height() / 2 - 3;
    squelchLine_->setGeometry(xOf(squelchDb_) - 1, top, 2, height() - top);
}

// The scale image and the squelch position both depend on the size, so both are redone on every
// resize.
void LevelMeter::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    drawScale();
    placeSquelchLine();
}

void LevelMeter::drawScale() {
    // The image is built at the device pixel ratio, so the numbers stay sharp on high-DPI screens.
    const qreal ratio = devicePixelRatioF();
    scale_ = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    scale_.setDevicePixelRatio(ratio);
    scale_.fill(palette().color(QPalette::Window));
    QPainter p(&scale_);
    QFont f = font();
    // The text fills the top half less a margin, with at least 7 px: a height of 30 gives 9 px.
    f.setPixelSize(std::max(7, height() / 2 - 6));
    p.setFont(f);
    p.setPen(palette().color(QPalette::WindowText));
    const int tickBottom = height() / 2 - 1;
    // Numbers every 6 dB where they fit, else every 12 or 24.
    const QFontMetrics metrics(f);
    const double dbWidth = (width() - 2.0 * kMeterInset) / (kTopDb - kFloorDb);
    // The step doubles through 6, 12, 24 and 48 while "-72" plus 3 px is wider than the room the
    // step gives. At 48 it stops growing even if the labels still crowd.
    int labelStep = 6;
    while (labelStep < 48 &&
           labelStep * dbWidth < metrics.horizontalAdvance(QStringLiteral("-72")) + 3)
        labelStep *= 2;
    // Ticks are drawn every 6 dB from 0 down to -72, and only multiples of labelStep get a number.
    // With a step of 24 the numbers are 0, -24, -48 and -72.
    for (int db = 0; db >= -72; db -= 6) {
        const int x = xOf(db);
        p.drawLine(x, tickBottom - 2, x, tickBottom);
        if (db % labelStep != 0)
            continue;
        const QString text = QString::number(db);
        const int w = metrics.horizontalAdvance(text);
        // The number is centred over its tick in the band above the tick.
        p.drawText(QRect(x - w / 2 - 1, 0, w + 2, tickBottom - 2), Qt::AlignCenter, text);
    }
}

void LevelMeter::paintEvent(QPaintEvent*) {
    // Covers a paint that comes before any resize has built the scale.
    if (scale_.isNull())
        drawScale();
    QPainter p(this);
    p.drawImage(0, 0, scale_);
    // The level bars use the lower half; the cached scale image holds the top half.
    const int top = height() / 2;
    const int bottom = height() - 1;
    const int floorX = xOf(kFloorDb);
    const int levelX = xOf(level_);
    const int zeroX = xOf(0.0);
    const int topX = xOf(kTopDb);
    const auto span = [&](int from, int to, const QColor& colour) {
        if (to > from)
            p.fillRect(QRect(QPoint(from, top), QPoint(to - 1, bottom)), colour);
    };
    // Three spans are drawn: yellow from the floor to the level, black from the level to 0 dB,
    // then red or black up to the top. span skips empty or reversed ranges.
    span(floorX, levelX, Qt::yellow);
    span(levelX, zeroX, Qt::black);
    span(zeroX, topX, saturationMark_ ? Qt::red : Qt::black);
}

// A left click is accepted and emitted as clicked. Other buttons go to QWidget.
void LevelMeter::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit clicked();
        return;
    }
    QWidget::mousePressEvent(event);
}

// ---------------------------------------------------------------- RecorderPanel

RecorderPanel::Placement RecorderPanel::placementForPlatform() {
    // Wayland gives an embedded panel; every other platform gets a separate window.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
               ? Placement::Embedded
               : Placement::Window;
}

RecorderPanel::RecorderPanel(MainPresenter& presenter, QWidget* host, Placement placement)
    : Panel(presenter, {feature<RecorderState>()}, host), host_(host), placement_(placement) {
    setObjectName(QStringLiteral("RecorderPanel"));
    setWindowTitle(QStringLiteral("Enregistrement"));
    // A tool window without a system frame; paintEvent draws its border instead.
    if (placement_ == Placement::Window)
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // The panel starts hidden, and draw shows it once RecorderState asks.
    hide();

    // ---- capture settings
    deviceCombo_ = named<QComboBox>("deviceCombo");
    deviceCombo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    deviceCombo_->setMinimumContentsLength(10);
    deviceCombo_->setToolTip(QStringLiteral("Entrée audio écoutée"));
    rateCombo_ = named<QComboBox>("rateCombo");
    rateCombo_->setToolTip(QStringLiteral("Fréquence d'échantillonnage (Hz)"));
    stereoBox_ = named<QCheckBox>("ChkStereo", QStringLiteral("Stéréo"));
    filterBox_ = named<QCheckBox>("ChkFiltre", QStringLiteral("Filtre RII"));
    spectrumBox_ = named<QCheckBox>("ChkSpectre", QStringLiteral("Spectre"));
    gainLabel_ = named<QLabel>("gainLabel");
    gainBar_ = named<QScrollBar>("SliderGain", Qt::Horizontal);
    gainBar_->setPageStep(20); // 1 dB
    auto* minSizeCaption =
        named<QLabel>("minSizeCaption", QStringLiteral("Taille min. fichier (en ko) :"));
    minSizeLabel_ = named<QLabel>("TailleKO");
    minSizeLabel_->setMinimumWidth(textWidth(minSizeLabel_, QStringLiteral("2000")));
    minSizeLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    minSizeBar_ = named<QScrollBar>("SliderKO", Qt::Horizontal);
    minSizeBar_->setPageStep(50);
    for (QScrollBar* bar : {gainBar_, minSizeBar_})
        bar->setMinimumWidth(80);

    auto* settings = column(4);
    settings->addWidget(deviceCombo_);
    {
        auto* r = row();
        r->addWidget(rateCombo_);
        r->addWidget(stereoBox_);
        r->addStretch();
        settings->addLayout(r);
    }
    {
        auto* r = row();
        r->addWidget(filterBox_);
        r->addWidget(spectrumBox_);
        r->addStretch();
        settings->addLayout(r);
    }
    settings->addWidget(gainLabel_);
    settings->addWidget(gainBar_);
    settings->addWidget(minSizeCaption);
    {
        auto* r = row(4);
        r->addWidget(minSizeBar_, 1);
        r->addWidget(minSizeLabel_);
        settings->addLayout(r);
    }
    settings->addStretch();

    // ---- the level, the spectrum and the waterfall
    levelMeter_ = named<LevelMeter>("levelMeter");
    levelLabel_ = named<QLabel>("levelLabel");
    levelLabel_->setMinimumWidth(textWidth(levelLabel_, QStringLiteral("-90,30 dB")));
    saturationLabel_ = named<QLabel>("saturationLabel", QStringLiteral("Saturation !"));
    {
        QPalette pal = saturationLabel_->palette();
        pal.setColor(QPalette::WindowText, Qt::red);
        saturationLabel_->setPalette(pal);
        QFont f = saturationLabel_->font();
        f.setBold(true);
        saturationLabel_->setFont(f);
    }
    // The saturation label keeps its room while hidden, so the level row does not shift as it
    // comes and goes.
    keepRoomWhenHidden(saturationLabel_);
    saturationLabel_->hide();
    spectrum_ = named<SpectrumView>("PicWav");
    spectrum_->setToolTip(QStringLiteral("Spectre du son reçu"));
    waterfall_ = named<WaterfallView>("waterfallView");
    waterfall_->setToolTip(QStringLiteral("Cascade des spectres, le plus récent en haut"));
    for (QWidget* picture : {static_cast<QWidget*>(spectrum_), static_cast<QWidget*>(waterfall_)}) {
        picture->setFixedHeight(kPictureHeight);
        picture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    auto* pictures = column(4);
    pictures->addWidget(levelMeter_);
    {
        auto* r = row();
        r->addWidget(levelLabel_);
        r->addStretch();
        r->addWidget(saturationLabel_);
        pictures->addLayout(r);
    }
    pictures->addWidget(spectrum_);
    pictures->addWidget(waterfall_);
    pictures->addStretch();

    // ---- the recording and the recordings
    recordBox_ = named<QCheckBox>("ChkEnr", QStringLiteral("Enregistrer ici"));
    statusLabel_ = named<QLabel>("statusLabel");
    statusLabel_->setAutoFillBackground(true);
    statusLabel_->setAlignment(Qt::AlignCenter);
    statusLabel_->setMinimumWidth(textWidth(statusLabel_, QStringLiteral(" Enregistre ")));
    nameEdit_ = named<QLineEdit>("txtNomFichier");
    nameEdit_->setToolTip(
        QStringLiteral("Modèle du nom des fichiers : les # sont remplacés par un numéro"));
    fileLabel_ = named<ElidedLabel>("fileLabel");
    bytesLabel_ = named<QLabel>("bytesLabel");
    timeLabel_ = named<QLabel>("timeLabel");
    recordingsList_ = named<QListWidget>("recordingsList");
    // The list takes the height the other columns leave, never more.
    recordingsList_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    recordingsList_->setMinimumHeight(48);
    // Tracking on the viewport sends mouse moves with no button held, which the hover report
    // needs.
    recordingsList_->viewport()->setMouseTracking(true);
    recordingsList_->setToolTip(
        QStringLiteral("Double clic : écouter ; Suppr : effacer l'enregistrement choisi "
                       "(le dernier si aucun)"));
    deleteButton_ = named<QPushButton>("CMDSuppr", QStringLiteral("Suppr."));
    deleteButton_->setToolTip(
        QStringLiteral("Effacer l'enregistrement choisi (le dernier si aucun n'est choisi)"));
    mixerButton_ = named<QPushButton>("mixerButton", QStringLiteral("Reglage"));
    mixerButton_->setToolTip(QStringLiteral("Réglages d'enregistrement du système"));

    auto* recording = column(4);
    {
        auto* r = row();
        r->addWidget(recordBox_);
        r->addStretch();
        r->addWidget(statusLabel_);
        recording->addLayout(r);
    }
    recording->addWidget(nameEdit_);
    recording->addWidget(fileLabel_);
    {
        auto* r = row();
        r->addWidget(bytesLabel_);
        r->addStretch();
        r->addWidget(timeLabel_);
        recording->addLayout(r);
    }
    recording->addWidget(recordingsList_, 1);
    {
        auto* r = row();
        r->addWidget(deleteButton_);
        r->addStretch();
        r->addWidget(mixerButton_);
        recording->addLayout(r);
    }

    auto* body = row(10);
    body->setContentsMargins(6, 4, 6, 6);
    body->addLayout(pictures, 6);
    body->addLayout(settings, 4);
    body->addLayout(recording, 4);
    auto* l = column(0);
    l->setContentsMargins(1, 1, 1, 1); // room for the border of the window
    l->addWidget(buildTitleBar());
    l->addLayout(body, 1);
    setLayout(l);

    addInputs({deviceCombo_, rateCombo_, stereoBox_, filterBox_, spectrumBox_, recordBox_, gainBar_,
               minSizeBar_, nameEdit_, recordingsList_, deleteButton_, mixerButton_, levelMeter_});
    connect(deviceCombo_, &QComboBox::activated, this,
            [&presenter](int index) { presenter.execute(cmd::ChooseRecorderInput{index}); });
    connect(rateCombo_, &QComboBox::activated, this,
            [&presenter](int index) { presenter.execute(cmd::ChooseRecordingRate{index}); });
    connect(stereoBox_, &QCheckBox::clicked, this,
            [&presenter](bool checked) { presenter.execute(cmd::SetStereo{checked}); });
    connect(filterBox_, &QCheckBox::clicked, this,
            [&presenter](bool checked) { presenter.execute(cmd::SetFilter{checked}); });
    connect(spectrumBox_, &QCheckBox::clicked, this,
            [&presenter](bool checked) { presenter.execute(cmd::SetSpectrum{checked}); });
    connect(recordBox_, &QCheckBox::clicked, this,
            [&presenter](bool checked) { presenter.execute(cmd::SetRecording{checked}); });
    connect(gainBar_, &QScrollBar::valueChanged, this,
            [&presenter](int value) { presenter.execute(cmd::SetGain{value}); });
    connect(minSizeBar_, &QScrollBar::valueChanged, this,
            [&presenter](int value) { presenter.execute(cmd::SetSmallFileSize{value}); });
    connect(nameEdit_, &QLineEdit::textEdited, this, [&presenter](const QString& text) {
        presenter.execute(cmd::SetFileNameTemplate{text});
    });
    // The item's row is sent: a double click opens the recording and a single click selects it.
    connect(recordingsList_, &QListWidget::itemDoubleClicked, this,
            [&presenter, list = recordingsList_](QListWidgetItem* item) {
                presenter.execute(cmd::OpenRecording{list->row(item)});
            });
    connect(recordingsList_, &QListWidget::itemClicked, this,
            [&presenter, list = recordingsList_](QListWidgetItem* item) {
                presenter.execute(cmd::SelectRecording{list->row(item)});
            });
    connect(deleteButton_, &QPushButton::clicked, this,
            [&presenter] { presenter.execute(cmd::DeleteRecording{}); });
    connect(mixerButton_, &QPushButton::clicked, this,
            [&presenter] { presenter.execute(cmd::OpenRecordingMixer{}); });
    connect(levelMeter_, &LevelMeter::clicked, this,
            [&presenter] { presenter.execute(cmd::ClearSaturation{}); });
    // The list gets the key filter. Its viewport gets the mouse filter, because mouse events go to
    // the viewport, not the list.
    recordingsList_->installEventFilter(this);
    recordingsList_->viewport()->installEventFilter(this);

    // Each level goes to the meter alone: no state, no redraw of the panel.
    levelReader_ = presenter.streams().level.connect(
        [meter = levelMeter_](const LevelReading& reading) { meter->setLevel(reading.db); });
    // The same for the spectra and the waterfall lines: each view repaints
    // itself alone.
    spectrumReader_ = presenter.streams().spectrum.connect(
        [view = spectrum_](const SpectrumLine& line) { view->showLine(line); });
    // The lambdas hold raw widget pointers. The destructor's body disconnects the streams before
    // QObject deletes the child views, so no reading reaches a deleted view.
    waterfallReader_ = presenter.streams().waterfall.connect(
        [view = waterfall_](const WaterfallLine& line) { view->addLine(line); });

    // Only the window form follows the host's moves, resizes, shows and hides.
    if (placement_ == Placement::Window)
        host_->installEventFilter(this);
}

// This body runs before the child widgets are deleted, so each stream's link to a view is cut
// while the view still exists.
RecorderPanel::~RecorderPanel() {
    presenter_.streams().level.disconnect(levelReader_);
    presenter_.streams().spectrum.disconnect(spectrumReader_);
    presenter_.streams().waterfall.disconnect(waterfallReader_);
}

// The close button sends CloseRecorder like a window close. NoFocus keeps a click on it from
// taking focus away from the fields.
QWidget* RecorderPanel::buildTitleBar() {
    auto* titleBar = named<QWidget>("RecorderTitleBar");
    titleBar->setAutoFillBackground(true);
    QPalette pal = titleBar->palette();
    pal.setColor(QPalette::Window, toQColor(kTabUnselected));
    pal.setColor(QPalette::WindowText, Qt::white);
    titleBar->setPalette(pal);
    auto* caption = named<QLabel>("LblEnregistrement", QStringLiteral("Enregistrement"));
    QFont f = caption->font();
    f.setBold(true);
    caption->setFont(f);
    auto* closeButton = named<QToolButton>("ImgClose");
    closeButton->setIcon(closeIcon());
    closeButton->setIconSize(QSize(12, 12));
    closeButton->setAutoRaise(true);
    closeButton->setToolTip(QStringLiteral("Fermer"));
    closeButton->setFocusPolicy(Qt::NoFocus);
    MainPresenter& presenter = presenter_;
    connect(closeButton, &QToolButton::clicked, this,
            [&presenter] { presenter.execute(cmd::CloseRecorder{}); });
    addInputs({closeButton});
    auto* r = row();
    r->setContentsMargins(8, 1, 2, 1);
    r->addWidget(caption);
    r->addStretch();
    r->addWidget(closeButton);
    titleBar->setLayout(r);
    return titleBar;
}

// The panel listens to one feature only, so every draw applies all of RecorderState.
void RecorderPanel::draw(const StateView& state, Features) {
    const RecorderState& r = state.get<RecorderState>();
    renderCombo(deviceCombo_, r.device);
    renderCombo(rateCombo_, r.rate);
    stereoBox_->setChecked(r.stereo);
    stereoBox_->setEnabled(r.stereoEnabled);
    filterBox_->setChecked(r.filter);
    spectrumBox_->setChecked(r.spectrum);
    recordBox_->setChecked(r.recordChecked);
    recordBox_->setEnabled(r.recordEnabled);
    renderScrollBar(gainBar_, r.gain);
    setPanelText(gainLabel_, r.gainLabel);
    renderScrollBar(minSizeBar_, r.minSize);
    setPanelText(minSizeLabel_, r.minSizeLabel);
    renderLineEdit(nameEdit_, r.nameTemplate);
    nameEdit_->setEnabled(r.nameEnabled);
    // nameFocusRequests is treated as a counter. A rise sets a pending focus, while a drop only
    // resyncs. From seen 2 to 3 the focus is pending; from seen 3 to 0 it is not, and 0 becomes
    // the seen value.
    if (r.nameFocusRequests != seenNameFocusRequests_) {
        pendingNameFocus_ = r.nameFocusRequests > seenNameFocusRequests_;
        seenNameFocusRequests_ = r.nameFocusRequests;
    }
    fileLabel_->setText(r.fileLabel);
    setPanelText(bytesLabel_, r.bytesLabel);
    setPanelText(timeLabel_, r.timeLabel);
    setPanelText(levelLabel_, r.levelLabel);
    saturationLabel_->setVisible(r.saturationLabel);
    statusLabel_->setText(recorderStatusText(r.recording));
    {
        QPalette pal = statusLabel_->palette();
        pal.setColor(QPalette::Window, toQColor(r.recording ? kRecordingColour : kStandbyColour));
        statusLabel_->setPalette(pal);
    }
    levelMeter_->setSaturationMark(r.saturationMark);
    levelMeter_->setSquelch(r.squelch.value);
    renderList(recordingsList_, ComboState{r.files, r.selectedFile, {}, {}, true});
    mixerButton_->setVisible(r.mixerButtonVisible);
    // wanted_ keeps the state's wish, so host show and hide events can settle visibility again
    // without a new draw.
    wanted_ = r.visible;
    applyVisibility();
}

void RecorderPanel::finishRender() {
    // A refused name asks for the box again, which reports nothing.
    if (std::exchange(pendingNameFocus_, false) && nameEdit_->isEnabled() && !isHidden()) {
        if (placement_ == Placement::Window)
            activateWindow();
        nameEdit_->setFocus(Qt::OtherFocusReason);
    }
}

void RecorderPanel::applyVisibility() {
    if (placement_ == Placement::Window) {
        // The window is shown only when wanted and the host is visible. It is placed under the
        // host on every call, even when already shown.
        const bool show = wanted_ && host_->isVisible();
        if (show) {
            placeUnderHost();
            if (isHidden())
                QWidget::show();
        } else if (!isHidden()) {
            hide();
        }
        return;
    }
    // In embedded form, nothing is done when the panel is already shown or hidden as wanted.
    if (wanted_ == !isHidden())
        return;
    // The window is exactly as tall as its content: it grows with the panel
    // and gives the room back when the panel goes.
    if (wanted_) {
        // The host height without the panel is saved first. Activating the layout brings the panel
        // into the host's sizeHint, and max never shrinks the host. A 400 px host whose hint
        // becomes 560 grows to 560 and goes back to 400 when the panel hides.
        hostHeightWithout_ = host_->height();
        setVisible(true);
        if (QLayout* l = host_->layout())
            l->activate();
        host_->resize(host_->width(), std::max(host_->height(), host_->sizeHint().height()));
    } else {
        setVisible(false);
        if (QLayout* l = host_->layout())
            l->activate();
        // A saved height of 0 or less leaves the host at its current size.
        if (hostHeightWithout_ > 0)
            host_->resize(host_->width(), hostHeightWithout_);
    }
}

void RecorderPanel::placeUnderHost() {
    const QRect frame = host_->frameGeometry();
    // The window sits right under the host's frame at the host's full width, taking the larger of
    // the two size hints.
    const int height = std::max(sizeHint().height(), minimumSizeHint().height());
    setGeometry(frame.left(), frame.top() + frame.height(), frame.width(), height);
}

bool RecorderPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_) {
        switch (event->type()) {
        // Moves and resizes of the host are followed only while the window is shown.
        case QEvent::Move:
        case QEvent::Resize:
            if (!isHidden())
                placeUnderHost();
            break;
        case QEvent::Show:
        case QEvent::Hide:
            applyVisibility();
            break;
        default:
            break;
        }
    } else if (watched == recordingsList_ && event->type() == QEvent::KeyPress) {
        // Delete on the list sends DeleteRecordingFromList and is consumed, so the list never sees
        // it. Every other key passes on.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            presenter_.execute(cmd::DeleteRecordingFromList{});
            return true;
        }
    } else if (watched == recordingsList_->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const auto* move = static_cast<QMouseEvent*>(event);
            // indexAt gives row -1 over empty space, and a command goes only when the row changes.
            // Leave sets -2, which no position yields, so the first move after coming back is
            // always reported, even over empty space.
            const int rowUnder = recordingsList_->indexAt(move->position().toPoint()).row();
            if (rowUnder != hoverRow_) {
                hoverRow_ = rowUnder;
                presenter_.execute(cmd::PointAtRecordings{});
            }
        } else if (event->type() == QEvent::Leave) {
            hoverRow_ = -2;
        }
    }
    return Panel::eventFilter(watched, event);
}

void RecorderPanel::closeEvent(QCloseEvent* event) {
    // Only the state hides the panel: asked as the close button is.
    event->ignore();
    if (placement_ == Placement::Window)
        presenter_.execute(cmd::CloseRecorder{});
}

void RecorderPanel::paintEvent(QPaintEvent* event) {
    // The border is drawn only in window form. The rect is trimmed by one so the right and bottom
    // edges fall inside the widget.
    Panel::paintEvent(event);
    if (placement_ != Placement::Window)
        return;
    // Without a system frame the window needs its own edge on the desktop.
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace ondrix
