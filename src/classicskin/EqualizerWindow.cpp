// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/EqualizerWindow.h"

#include "classicskin/EqualizerNormalView.h"
#include "classicskin/EqualizerShadeView.h"

namespace kavio {

// Chooses the content view for each form; BaseView::create makes a new one on every call, so no
// state carries over.
SkinWidget* EqualizerWindow::makeMainView() { return BaseView::create<EqualizerNormalView>(); }

SkinWidget* EqualizerWindow::makeShadeView() { return BaseView::create<EqualizerShadeView>(); }

} // namespace kavio
