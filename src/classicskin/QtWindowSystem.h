// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/WindowSystem.h"
#include "classicskin/X11CoverTracker.h"

#include <QRectF>

namespace kavio {

// The window system of the running program: Qt's screens and top-level
// widgets, converted to and from the y-up screen frame; on X11 the taskbar
// state is set through xcb, and the server's reports tell which shown
// windows are covered by others. Main thread.
class QtWindowSystem : public WindowSystem {
public:
    static QtWindowSystem& instance();

    std::vector<ScreenInfo> screens() const override;
    QPointF toScreenFrame(const QPointF& globalPosition) const override;
    void setFrame(QWidget* window, const ScreenRect& frame) override;
    void setVisible(QWidget* window, bool visible) override;
    bool isShown(const QWidget* window) const override;
    bool isCovered(const QWidget* window) const override;
    void orderFront(QWidget* window) override;
    void makeKeyAndOrderFront(QWidget* window) override;
    bool isKeyWindow(const QWidget* window) const override;
    void setAlwaysOnTop(QWidget* window, bool onTop) override;
    void setSkipTaskbar(QWidget* window) override;

    // The screen-frame rectangle of a Qt rectangle (y down) and back, with
    // `primary` the primary screen's geometry.
    static ScreenRect fromQt(const QRectF& rect, const QRectF& primary);
    static QRectF toQt(const ScreenRect& rect, const QRectF& primary);

private:
    X11CoverTracker covers_;
};

} // namespace kavio
