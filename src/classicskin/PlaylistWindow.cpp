// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/PlaylistWindow.h"

#include "classicskin/PlaylistNormalView.h"
#include "classicskin/PlaylistShadeView.h"

namespace kavio {

// Supplies the two contents of the playlist window, each call building a new view through
// BaseView::create for its caller.
SkinWidget* PlaylistWindow::makeMainView() { return BaseView::create<PlaylistNormalView>(); }

SkinWidget* PlaylistWindow::makeShadeView() { return BaseView::create<PlaylistShadeView>(); }

} // namespace kavio
