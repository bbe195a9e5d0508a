// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/PlayerShadeView.h"

#include "classicskin/ControlNames.h"
#include "skin/AniCursor.h"
#include "skin/PositionShadedCell.h"

namespace kavio {

// Lays out the shaded main window and shows or hides its parts by the play state. setupViews fixes
// the frames once, in pixels of the strip; reloadSkin takes only the region and a cursor from the
// skin before the base class reloads, so the skin's hints move none of the controls placed here.
PlayerShadeView::PlayerShadeView(QWidget* parent)
    : PlayerBaseView(parent)
    , timerDisplay(new SmallTimerDisplay(this))
{
    ControlNames::name(shadeButton, ControlNames::Control::unshade);
}

void PlayerShadeView::setupViews()
{
    previousButton->setFrame(167, 3, 9, 9);
    playButton->setFrame(176, 3, 10, 9);
    pauseButton->setFrame(186, 3, 10, 9);
    stopButton->setFrame(196, 3, 10, 9);
    nextButton->setFrame(206, 3, 10, 9);
    ejectButton->setFrame(215, 3, 10, 9);
    visualizer->setFrame(79, 5, 38, 5);
    timerDisplay->setFrame(126, 4, 30, 6);
    addSubview(timerDisplay);
    positionSlider->setFrame(226, 4, 17, 7);
    positionSlider->setCell(std::make_unique<PositionShadedCell>());
    layoutTitleBarButtons();
    addTransportControls();
    positionSlider->setMinValue(0);
    positionSlider->setMaxValue(100);
    positionSlider->setProperty("tag", 3);
    addSubview(positionSlider);
}

void PlayerShadeView::updateState()
{
    // Pausing and stalling leave everything as it was. Stopping hides the position slider, but
    // playing does not show it again here.
    switch (state.kind) {
    case PlayState::Kind::playing:
        timerDisplay->setVisible(true);
        visualizer->setVisible(true);
        break;
    case PlayState::Kind::stopped:
        positionSlider->setVisible(false);
        timerDisplay->setVisible(false);
        visualizer->setVisible(false);
        break;
    case PlayState::Kind::paused:
    case PlayState::Kind::stalled:
        break;
    }
}

void PlayerShadeView::reloadSkin()
{
    // Set before the base class reload and updateMask, so that both run with this skin's
    // windowshade region.
    transparentPoints = skin().region(TransparentMapper::Region::windowshade);
    normalCursor = skin().cursor(QStringLiteral("WSNormal"));
    PlayerBaseView::reloadSkin();
    updateMask();
}

} // namespace kavio
