// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/AniCursor.h"

#include <memory>

class QWidget;

namespace kavio {

// The skin cursor of a control (button, slider): one tracking area over the
// control's bounds exists while skin cursors are on and a cursor is
// assigned; entering it shows the cursor, leaving it stops the animation
// (the window view's cursor takes over). Assigning the cursor alone doesn't
// rebuild the area. Main thread.
class ControlCursor {
public:
    std::shared_ptr<AniCursor> cursor;

    bool enabled() const { return enabled_; }
    // Stores the flag and rebuilds the area at once; switching off stops the
    // animation and shows the arrow on the owner's window.
    void setEnabled(bool enabled, QWidget* owner);
    // Drops the area, then adds one when skin cursors are on and a cursor is set.
    void rebuild(QWidget* owner);
    void removeArea() { hasArea_ = false; }
    bool hasTrackingArea() const { return hasArea_; }

    void entered(QWidget* owner);
    void exited();
    void stopAnimation();

private:
    bool enabled_ = true;
    bool hasArea_ = false;
};

} // namespace kavio
