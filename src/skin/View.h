// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/SkinWidget.h"

namespace kavio {

// The plain base of the skinned displays, indicators and window views: a
// skinned widget with its origin at the top-left corner, clipped to its
// bounds, that acts on the first click even in an inactive window (every
// skinned view does). Built in code only. Main thread.
class View : public SkinWidget {
    Q_OBJECT
public:
    explicit View(QWidget* parent = nullptr);

    // True while the input event being handled in this view's window is a
    // left-button release or a key release (the end of a drag or of a key
    // press); false when the view is in no window or no event is current.
    bool isMouseUpOrKeyUpEvent() const;
};

} // namespace kavio
