// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLSplitView.h"

#include "medialibrary/MLSplitViewHandle.h"

namespace kavio {

// Lays out the sidebar and the right pane around a thin divider that draws itself in this view's
// colour.
MLSplitView::MLSplitView()
    : QSplitter(Qt::Horizontal)
{
    setHandleWidth(1);
    setChildrenCollapsible(false);
    setOpaqueResize(true);
}

void MLSplitView::setPanes(QWidget* sidebar, QWidget* pane)
{
    addWidget(sidebar);
    addWidget(pane);
    sidebar->setMinimumWidth(sidebarMinimumWidth);
    pane->setMinimumWidth(paneMinimumWidth);
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    // The index refers to panes already added, and this setting overrides the general ban on
    // collapsing made in the constructor for the sidebar alone.
    setCollapsible(0, true);
    setCollapsible(1, false);
}

void MLSplitView::setDivColor(const QColor& color)
{
    divColor_ = color;
    for (int i = 0; i < count(); ++i)
        handle(i)->update();
}

QSplitterHandle* MLSplitView::createHandle() { return new MLSplitViewHandle(this); }

} // namespace kavio
