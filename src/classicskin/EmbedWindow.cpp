// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/EmbedWindow.h"

#include "classicskin/EmbedWindowView.h"

namespace kavio {

// Keeps the window title and the frame view's title in step, both when the title is set and when
// makeMainView() builds a new view that has not been given it yet.
void EmbedWindow::setFrameTitle(const std::optional<QString>& title)
{
    frameTitle_ = title;
    setWindowTitle(title.value_or(QString()));
    if (auto* view = qobject_cast<EmbedWindowView*>(contentView()))
        view->setFrameTitle(title);
}

void EmbedWindow::setShaded(bool shaded)
{
    ResizableWindow::setShaded(shaded);
    ResizableWindow::setShaded(false);
}

SkinWidget* EmbedWindow::makeMainView()
{
    auto* view = BaseView::create<EmbedWindowView>();
    view->setFrameTitle(frameTitle_);
    return view;
}

bool EmbedWindow::isInResizeCorner(const QPointF& location) const
{
    // With canResize off no point counts as the corner, whatever the base class would say.
    return canResize && ResizableWindow::isInResizeCorner(location);
}

} // namespace kavio
