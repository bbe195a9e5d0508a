// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/ControlCursor.h"

#include <QWidget>

namespace kavio {

// Shows a control's skin cursor only while its area flag is set: setEnabled calls rebuild, which
// settles the flag that entered and exited test.
void ControlCursor::setEnabled(bool enabled, QWidget* owner)
{
    enabled_ = enabled;
    rebuild(owner);
}

void ControlCursor::rebuild(QWidget* owner)
{
    hasArea_ = false;
    if (enabled_) {
        hasArea_ = cursor != nullptr;
        return;
    }
    stopAnimation();
    // The arrow goes on the top-level window, not on the control.
    if (owner)
        owner->window()->setCursor(Qt::ArrowCursor);
}

void ControlCursor::stopAnimation()
{
    if (cursor)
        cursor->stopAnimation();
}

void ControlCursor::entered(QWidget* owner)
{
    if (!hasArea_ || !cursor)
        return;
    cursor->stopAnimation();
    cursor->set(owner);
}

void ControlCursor::exited()
{
    if (hasArea_)
        stopAnimation();
}

} // namespace kavio
