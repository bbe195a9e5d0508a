// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/ScreenRect.h"

#include <QPointF>

#include <vector>

class QWidget;

namespace kavio {

// What the skinned windows need of the window system, in the y-up screen
// frame (origin at the primary screen's bottom-left corner). The frame a
// window asked for is its own model: moves may be applied later by the
// window system (X11 moves are asynchronous), so nothing here reads a
// window's geometry back. Implemented on Qt (QtWindowSystem) and by a fake
// in the tests. Main thread only; the calls don't fail (a request the window
// system can't honour is dropped).
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // The screens, primary first; empty when there are none.
    virtual std::vector<ScreenInfo> screens() const = 0;
    // A global pointer position as Qt reports it (y down) in the screen frame.
    virtual QPointF toScreenFrame(const QPointF& globalPosition) const = 0;

    // Places and sizes the top-level window.
    virtual void setFrame(QWidget* window, const ScreenRect& frame) = 0;
    virtual void setVisible(QWidget* window, bool visible) = 0;
    // Visible and not minimised.
    virtual bool isShown(const QWidget* window) const = 0;
    // Shown but hidden entirely behind other windows, as far as the window
    // system tells (false when it can't).
    virtual bool isCovered(const QWidget* window) const = 0;

    // Brings the window to the front without activating it.
    virtual void orderFront(QWidget* window) = 0;
    // Brings the window to the front and makes it the active (key) window.
    virtual void makeKeyAndOrderFront(QWidget* window) = 0;
    virtual bool isKeyWindow(const QWidget* window) const = 0;

    virtual void setAlwaysOnTop(QWidget* window, bool onTop) = 0;
    // Keeps the window off the taskbar (and pager). Run while the window is
    // being shown: before it is mapped and again once it is.
    virtual void setSkipTaskbar(QWidget* window) = 0;
};

} // namespace kavio
