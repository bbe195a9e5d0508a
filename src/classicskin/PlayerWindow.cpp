// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/PlayerWindow.h"

#include "classicskin/PlayerNormalView.h"
#include "classicskin/PlayerShadeView.h"

#include <QWheelEvent>

namespace kavio {

SkinWidget* PlayerWindow::makeMainView() { return BaseView::create<PlayerNormalView>(); }

SkinWidget* PlayerWindow::makeShadeView() { return BaseView::create<PlayerShadeView>(); }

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
