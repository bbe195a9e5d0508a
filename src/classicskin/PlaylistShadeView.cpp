// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/PlaylistShadeView.h"

#include "classicskin/ControlNames.h"
#include "classicskin/SkinnedTitleBar.h"
#include "skin/Skin.h"

#include <cmath>

namespace kavio {

// Paints the shaded playlist strip and places the song display in it. The left piece (25) and the
// right piece (50) have fixed widths, and draw() fills what lies between from the middle piece.
// Only the right piece has an inactive version, so activation events trigger a repaint.
// reloadSkin() cuts the pieces again from the current skin before the base class reloads.
PlaylistShadeView::PlaylistShadeView(QWidget* parent)
    : PlaylistBaseView(parent)
    , plSongDisplay(new PlSongDisplay(this))
{
    ControlNames::name(shadeButton, ControlNames::Control::unshade);
}

void PlaylistShadeView::setupViews()
{
    addSubview(plSongDisplay);
    setupTitleBarButtons();
}

void PlaylistShadeView::layoutForCurrentSize()
{
    PlaylistBaseView::layoutForCurrentSize();
    plSongDisplay->setFrame(4, 2, frame().width() - 33, 10);
}

void PlaylistShadeView::loadFrameImages()
{
    const SkinImage sheet = skin().sheet(QStringLiteral("PLEDIT"));
    leftTitleBarPartImage = Sprite::cut(sheet, 72, 42, 25, 14);
    middleTitleBarPartImage = Sprite::cut(sheet, 72, 57, 25, 14);
    rightTitleBarPartImage = Sprite::cut(sheet, 99, 42, 50, 14);
    rightInactiveTitleBarPartImage = Sprite::cut(sheet, 99, 57, 50, 14);
}

void PlaylistShadeView::reloadSkin()
{
    loadFrameImages();
    normalCursor = skin().cursor(QStringLiteral("PWSNorm"));
    PlaylistBaseView::reloadSkin();
}

bool PlaylistShadeView::event(QEvent* event)
{
    if (SkinnedTitleBar::isActivationEvent(event))
        update();
    return PlaylistBaseView::event(event);
}

void PlaylistShadeView::draw(QPainter& painter)
{
    const double w = frame().width();
    // The left piece uses up one of the n steps, so n - 1 middle tiles follow it. At width 280, n
    // is 9 and r is 5: eight tiles end at 225, a 5-wide part ends at 230, and the right piece
    // fills the last 50.
    const int n = static_cast<int>((w - 50) / 25);
    const int r = static_cast<int>(std::fmod(w - 50, 25));
    leftTitleBarPartImage.draw(painter, QPointF(0, 0));
    double x = 25;
    for (int i = 0; i < n - 1; ++i, x += 25)
        middleTitleBarPartImage.draw(painter, QPointF(x, 0));
    if (r > 0) {
        if (middleTitleBarPartImage) {
            Sprite part = middleTitleBarPartImage;
            part.src.setWidth(24);
            part.draw(painter, QRectF(x, 0, r, 14));
        }
        x += r;
    }
    const bool dimmed = SkinnedTitleBar::isDimmed(this);
    (dimmed ? rightInactiveTitleBarPartImage : rightTitleBarPartImage).draw(painter, QPointF(x, 0));
}

} // namespace kavio
