// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/AniCursor.h"
#include "skin/BaseView.h"

#include <memory>

namespace kavio {

// A window view with a resize handle: while skin cursors are on, the
// handle's area shows resizeCursor (the body and title-strip cursors
// elsewhere); with them off the arrow shows everywhere. The grip test and
// the resizing itself are the window's. Main thread.
class ResizeHandleView : public BaseView {
    Q_OBJECT
public:
    using BaseView::BaseView;

    std::shared_ptr<AniCursor> resizeCursor;
    // The handle, in the view's skin pixels.
    virtual QRectF resizeHandleRect() const = 0;

    void stopCursorAnimations() override;
    void updateCursor(const QPointF& position) override;
    void updateTrackingAreas() override;
    void mouseEnteredArea(const TrackingArea& area, const QPointF& position) override;

protected:
    bool inResizeHandle(const QPointF& position) const;
};

} // namespace kavio
