// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/PlayerBaseView.h"

#include "classicskin/ControlNames.h"
#include "classicskin/SkinnedTitleBar.h"
#include "classicskin/X11ImagePut.h"
#include "skin/AniCursor.h"
#include "skin/PositionSliderCell.h"
#include "skin/Skin.h"

#include <QPainter>
#include <QPointer>

namespace kavio {

// Creates the shared controls as child widgets, lays out the title-bar buttons, cuts button and
// bar images from the skin and paints the bar that fits the current state. setupViews does the
// layout, while reloadSkin loads images and cursors, both of which depend on whether the view is
// shaded. Activation events refresh the buttons and schedule a repaint. The bar is picked by
// currentTitleBar at paint time, so no choice is stored that could go stale.
PlayerBaseView::PlayerBaseView(QWidget* parent)
    : BaseView(parent)
    , menuButton(new Button(this))
    , closeButton(new Button(this))
    , minimizeButton(new Button(this))
    , shadeButton(new Button(this))
    , previousButton(new Button(this))
    , playButton(new Button(this))
    , pauseButton(new Button(this))
    , stopButton(new Button(this))
    , nextButton(new Button(this))
    , ejectButton(new Button(this))
    , positionSlider(new Slider(this))
    , visualizer(new Visualizer(this))
{
    using C = ControlNames::Control;
    for (const auto& [control, name] : std::initializer_list<std::pair<QWidget*, C>>{{menuButton, C::menu},
                                                                                     {closeButton, C::close},
                                                                                     {minimizeButton, C::minimize},
                                                                                     {shadeButton, C::shade},
                                                                                     {positionSlider, C::position},
                                                                                     {visualizer, C::visualizer}})
        ControlNames::name(control, name);
    ControlNames::nameTransport({previousButton, playButton, pauseButton, stopButton, nextButton, ejectButton});
    // On X11 the analyser's frames go to the window as they are painted.
    visualizer->screenPut = [](QWindow& window, const QImage& image, const QRect& rect) {
        return X11ImagePut::instance().put(window, image, rect);
    };
}

void PlayerBaseView::addSubview(QWidget* view)
{
    // Raising each control as it is added makes the order of the calls the stacking order. The
    // explicit show matters because Qt leaves a child hidden when it is created under a parent
    // that is already visible.
    view->raise();
    view->show();
}

void PlayerBaseView::setupViews()
{
    layoutTitleBarButtons();
    addTransportControls();
    // A starting range only: PlayerController replaces the maximum with the track's duration.
    positionSlider->setMinValue(0);
    positionSlider->setMaxValue(100);
    positionSlider->setProperty("tag", 3);
    addSubview(positionSlider);
}

void PlayerBaseView::layoutTitleBarButtons()
{
    // Positions are fixed and do not follow titleBarWidth. The three right-hand buttons are 9 wide
    // at a step of 10, which leaves one free pixel between them: 244 to 252, 254 to 262, 264 to
    // 272.
    menuButton->setFrame(6, 3, 9, 9);
    addSubview(menuButton);
    minimizeButton->setFrame(244, 3, 9, 9);
    addSubview(minimizeButton);
    shadeButton->setFrame(254, 3, 9, 9);
    // Toggling shade swaps the window's content view, so the action keeps a guarded pointer and
    // does nothing once this view is gone.
    QPointer<PlayerBaseView> self(this);
    shadeButton->action = [self](Button*) {
        if (self)
            SkinnedTitleBar::toggleShade(self);
    };
    addSubview(shadeButton);
    closeButton->setFrame(264, 3, 9, 9);
    addSubview(closeButton);
}

void PlayerBaseView::addTransportControls()
{
    // Raises and shows these controls without giving them a frame; their places have to be set
    // elsewhere.
    for (QWidget* w : std::initializer_list<QWidget*>{previousButton, playButton, pauseButton, stopButton, nextButton,
                                                      ejectButton, visualizer})
        addSubview(w);
}

void PlayerBaseView::updateState() { }

void PlayerBaseView::loadTitleBarImages()
{
    // The source rectangles depend on the shade state, so the images must be loaded again for a
    // view whose state differs.
    const SkinImage sheet = skin().sheet(QStringLiteral("TITLEBAR"));
    const bool shaded = SkinnedTitleBar::isShaded(this);
    const auto set = [&](Button* b, QRect normal, QRect pressed) {
        b->normalImage = Sprite::cut(sheet, normal);
        b->pressedImage = Sprite::cut(sheet, pressed);
        b->updateImages();
        b->update();
    };
    set(menuButton, {0, 0, 9, 9}, {0, 9, 9, 9});
    set(minimizeButton, {9, 0, 9, 9}, {9, 9, 9, 9});
    set(closeButton, {18, 0, 9, 9}, {18, 9, 9, 9});
    // The shade button has one row of pictures per state, y 18 unshaded and y 27 shaded, with
    // normal at x 0 and pressed at x 9. The other buttons have their pressed picture 9 pixels
    // below the normal one.
    const int r = shaded ? 27 : 18;
    set(shadeButton, {0, r, 9, 9}, {9, r, 9, 9});
    // The shaded bars are cut at a fixed 275; titleBarWidth counts for the unshaded ones only. The
    // egg sprites are not touched while shaded, and currentTitleBar doesn't ask for them then.
    if (shaded) {
        normalTitleBar = Sprite::cut(sheet, 27, 29, 275, 14);
        normalDimmedTitleBar = Sprite::cut(sheet, 27, 42, 275, 14);
    } else {
        normalTitleBar = Sprite::cut(sheet, 27, 0, titleBarWidth, 14);
        normalDimmedTitleBar = Sprite::cut(sheet, 27, 15, titleBarWidth, 14);
        eggTitleBar = Sprite::cut(sheet, 27, 57, titleBarWidth, 14);
        eggDimmedTitleBar = Sprite::cut(sheet, 27, 72, titleBarWidth, 14);
    }
}

void PlayerBaseView::loadTitleBarCursors()
{
    closeButton->setAniCursor(skin().cursor(QStringLiteral("Close")));
    menuButton->setAniCursor(skin().cursor(QStringLiteral("MainMenu")));
    minimizeButton->setAniCursor(skin().cursor(QStringLiteral("Min")));
    shadeButton->setAniCursor(skin().cursor(QStringLiteral("WinBut")));
    positionSlider->setAniCursor(
        skin().cursor(SkinnedTitleBar::isShaded(this) ? QStringLiteral("WSPosbar") : QStringLiteral("Posbar")));
}

void PlayerBaseView::reloadSkin()
{
    // The base reload runs last, when this class's new sprites, cursors and button flags are
    // already in place.
    loadTitleBarImages();
    loadTitleBarCursors();
    updateTitleBarButtons();
    BaseView::reloadSkin();
}

void PlayerBaseView::updateTitleBarButtons()
{
    SkinnedTitleBar::updateButtons(this, {menuButton, closeButton, minimizeButton, shadeButton});
    // Dimming changes the bar as well as the buttons, and the bar is chosen while painting, so the
    // whole view is repainted.
    update();
}

const Sprite& PlayerBaseView::currentTitleBar() const
{
    // Shade wins over egg mode. With eggMode on and the window dimmed, the unshaded view gets
    // eggDimmedTitleBar but the shaded one normalDimmedTitleBar. The returned reference is to a
    // member that the next loadTitleBarImages overwrites.
    const bool dimmed = SkinnedTitleBar::isDimmed(this);
    if (!eggMode || SkinnedTitleBar::isShaded(this))
        return dimmed ? normalDimmedTitleBar : normalTitleBar;
    return dimmed ? eggDimmedTitleBar : eggTitleBar;
}

bool PlayerBaseView::event(QEvent* event)
{
    // The event is only watched here: it still goes on to BaseView, whose answer is returned.
    if (SkinnedTitleBar::isActivationEvent(event))
        updateTitleBarButtons();
    return BaseView::event(event);
}

void PlayerBaseView::drawTitleBar(QPainter& painter) { currentTitleBar().draw(painter, QPointF(0, 0)); }

void PlayerBaseView::draw(QPainter& painter) { drawTitleBar(painter); }

} // namespace kavio
