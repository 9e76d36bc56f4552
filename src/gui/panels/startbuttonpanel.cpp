/*
 * Builds the BTPlay tool button, turns each click into a cycle toggle sent to the presenter, and
 * on each redraw sets the button's picture and tooltip from the cycle state.
 */
#include "gui/panels/startbuttonpanel.h"

#include "gui/panels/panelhelpers.h"
#include "gui/widgets.h"

#include <QBoxLayout>
#include <QToolButton>

namespace ondrix {

StartButtonPanel::StartButtonPanel(MainPresenter& presenter, QWidget* parent)
    : Panel(presenter, {feature<CycleState>()}, parent) {
    setObjectName(QStringLiteral("StartButtonPanel"));
    startButton_ = named<QToolButton>("BTPlay");
    startButton_->setIconSize(QSize(40, 40));
    startButton_->setAutoRaise(true);
    auto* l = column(0);
    l->addWidget(startButton_);
    setLayout(l);

    addInputs({startButton_});
    connect(startButton_, &QToolButton::clicked, this,
            [&presenter] { presenter.execute(cmd::ToggleCycle{}); });
}

void StartButtonPanel::draw(const StateView& state, Features) {
    const QString image = playImageName(startButtonPicture(state.get<CycleState>()));
    // The button's "image" property holds the name of the last picture set, so the icon is rebuilt
    // only when that name changes.
    if (startButton_->property("image").toString() != image) {
        startButton_->setIcon(playImageIcon(startButtonPicture(state.get<CycleState>())));
        startButton_->setProperty("image", image);
    }
    startButton_->setToolTip(startButtonToolTip(state.get<CycleState>()));
}

} // namespace ondrix
