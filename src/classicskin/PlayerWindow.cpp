// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/PlayerWindow.h"

#include "classicskin/PlayerNormalView.h"
#include "classicskin/PlayerShadeView.h"
#include "skin/SkinLoader.h"

#include <QWheelEvent>

namespace kavio {

SkinWidget* PlayerWindow::makeMainView() { return BaseView::create<PlayerNormalView>(); }

SkinWidget* PlayerWindow::makeShadeView() { return BaseView::create<PlayerShadeView>(); }

QSizeF PlayerWindow::defaultContentSize() const
{
    const Skin& skin = this->skin() ? *this->skin() : *SkinLoader::builtIn();
    return QSizeF(skin.hints().mainWindowSize);
}

void PlayerWindow::skinChanged()
{
    // Before the plug-in places it the window has no size to change.
    if (nonScaledFrameSize.isEmpty())
        return;
    const QSizeF size = defaultContentSize();
    if (size != nonScaledFrameSize)
        setUnshadedSize(size);
}

void PlayerWindow::wheelEvent(QWheelEvent* event)
{
    // A turn the other way drops what was left of the last one.
    const int dy = event->angleDelta().y();
    if ((dy > 0 && wheelRest_ < 0) || (dy < 0 && wheelRest_ > 0))
        wheelRest_ = 0;
    wheelRest_ += dy;
    const int notches = wheelRest_ / kNotch;
    wheelRest_ -= notches * kNotch;
    if (notches != 0 && wheelHandler)
        wheelHandler(notches);
    event->accept();
}

} // namespace kavio
