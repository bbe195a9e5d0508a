// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/PlaylistBaseView.h"

#include "classicskin/ControlNames.h"
#include "classicskin/SkinnedTitleBar.h"
#include "classicskin/Window.h"
#include "skin/Skin.h"

#include <QPointer>

namespace kavio {

// Keeps the close and shade buttons of the playlist window working in both of its forms. Setup
// wires them to SkinnedTitleBar with provisional frames, a size change moves them to the right
// edge, and a skin reload gives them their pressed sprites and cursors. Whether the window is
// shaded is asked of SkinnedTitleBar each time, so no copy of that state is kept here.
PlaylistBaseView::PlaylistBaseView(QWidget* parent)
    : ResizeHandleView(parent)
    , closeButton(new Button(this))
    , shadeButton(new Button(this))
{
    ControlNames::name(closeButton, ControlNames::Control::close);
    ControlNames::name(shadeButton, ControlNames::Control::shade);
}

void PlaylistBaseView::addSubview(QWidget* view)
{
    view->raise();
    view->show();
}

void PlaylistBaseView::setupViews() { setupTitleBarButtons(); }

void PlaylistBaseView::setupTitleBarButtons()
{
    // The actions hold a guarded pointer, so a click that arrives once the view is gone does
    // nothing.
    QPointer<PlaylistBaseView> self(this);
    shadeButton->setFrame(0, 0, 9, 9);
    shadeButton->action = [self](Button*) {
        if (self)
            SkinnedTitleBar::toggleShade(self);
    };
    addSubview(shadeButton);
    closeButton->setFrame(0, 0, 9, 9);
    closeButton->action = [self](Button*) {
        if (self)
            SkinnedTitleBar::hideWindow(self);
    };
    addSubview(closeButton);
}

void PlaylistBaseView::layoutForCurrentSize()
{
    // Both buttons hang from the right edge: at width 275 shade covers x 255 to 264 and close 264
    // to 273.
    const double w = frame().width();
    shadeButton->setFrame(w - 20, 3, 9, 9);
    closeButton->setFrame(w - 11, 3, 9, 9);
}

void PlaylistBaseView::frameChanged()
{
    // The call is virtual, so a derived form's own parts are placed here too, before the base
    // class handles the change.
    layoutForCurrentSize();
    ResizeHandleView::frameChanged();
}

bool PlaylistBaseView::isWindowShaded() const { return SkinnedTitleBar::isShaded(this); }

QRectF PlaylistBaseView::resizeHandleRect() const
{
    const double w = frame().width();
    const double h = frame().height();
    if (isWindowShaded())
        return {w - 30, h - 14, 9, 14};
    return {w - 20, h - 20, 19, 19};
}

void PlaylistBaseView::loadTitleBarButtonImages()
{
    const SkinImage sheet = skin().sheet(QStringLiteral("PLEDIT"));
    closeButton->pressedImage = Sprite::cut(sheet, 52, 42, 9, 9);
    closeButton->updateImages();
    shadeButton->pressedImage = Sprite::cut(sheet, isWindowShaded() ? 150 : 62, 42, 9, 9);
    shadeButton->updateImages();
}

void PlaylistBaseView::reloadSkin()
{
    loadTitleBarButtonImages();
    closeButton->setAniCursor(skin().cursor(QStringLiteral("PClose")));
    shadeButton->setAniCursor(skin().cursor(QStringLiteral("PWinBut")));
    resizeCursor = skin().cursor(QStringLiteral("PSize"));
    ResizeHandleView::reloadSkin();
}

} // namespace kavio
