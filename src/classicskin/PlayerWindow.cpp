// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/PlayerWindow.h"

#include "classicskin/PlayerNormalView.h"
#include "classicskin/PlayerShadeView.h"
#include "skin/SkinLoader.h"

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

} // namespace kavio
