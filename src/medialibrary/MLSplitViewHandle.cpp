// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLSplitViewHandle.h"

#include "medialibrary/MLSplitView.h"

#include <QPaintEvent>
#include <QPainter>

namespace kavio {

// Fills the divider with the colour read from its split view at each paint, so a new colour needs
// only a repaint.
MLSplitViewHandle::MLSplitViewHandle(MLSplitView* parent)
    : QSplitterHandle(Qt::Horizontal, parent)
{
}

void MLSplitViewHandle::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The cast holds because the constructor accepts only an MLSplitView.
    painter.fillRect(event->rect(), static_cast<MLSplitView*>(splitter())->divColor());
}

} // namespace kavio
