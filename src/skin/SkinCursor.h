// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kavio {

// A view or control that may show the skin's cursors. Writing false makes it
// show the system arrow and run no cursor animation; the change applies at
// once. Main thread.
class SkinCursor {
public:
    virtual ~SkinCursor() = default;
    virtual bool skinCursorEnabled() const = 0;
    virtual void setSkinCursorEnabled(bool enabled) = 0;
};

} // namespace kavio
