// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/ResizeHandleView.h"

namespace kavio {

// Picks the cursor by position: the resize cursor inside resizeHandleRect(), the base view's
// choice elsewhere. The handle is a tracking area of its own, and entering it leads to
// updateCursor(), which stops running animations before it sets anything.
bool ResizeHandleView::inResizeHandle(const QPointF& p) const
{
    const QRectF r = resizeHandleRect();
    // The far edges belong to the neighbour.
    return p.x() >= r.x() && p.y() >= r.y() && p.x() < r.x() + r.width() && p.y() < r.y() + r.height();
}

void ResizeHandleView::updateTrackingAreas()
{
    BaseView::updateTrackingAreas();
    if (skinCursorEnabled())
        addTrackingArea({resizeHandleRect(), QString(), false});
}

void ResizeHandleView::mouseEnteredArea(const TrackingArea& area, const QPointF& position)
{
    // The position decides, not the area, so an overlapping base area can't take the handle's
    // cursor.
    if (inResizeHandle(position))
        updateCursor(position);
    else
        BaseView::mouseEnteredArea(area, position);
}

void ResizeHandleView::updateCursor(const QPointF& position)
{
    stopCursorAnimations();
    if (inResizeHandle(position)) {
        // Without a resize cursor the previous one stays.
        if (resizeCursor)
            resizeCursor->set(this);
        return;
    }
    BaseView::updateCursor(position);
}

void ResizeHandleView::stopCursorAnimations()
{
    BaseView::stopCursorAnimations();
    if (resizeCursor)
        resizeCursor->stopAnimation();
}

} // namespace kavio
