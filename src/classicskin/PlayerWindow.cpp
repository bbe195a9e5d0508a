// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/PlayerWindow.h"

#include "classicskin/PlayerNormalView.h"
#include "classicskin/PlayerShadeView.h"

namespace kavio {

SkinWidget* PlayerWindow::makeMainView() { return BaseView::create<PlayerNormalView>(); }

SkinWidget* PlayerWindow::makeShadeView() { return BaseView::create<PlayerShadeView>(); }

} // namespace kavio
