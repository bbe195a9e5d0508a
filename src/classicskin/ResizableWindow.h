// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/Window.h"

#include <QPointF>
#include <QSizeF>

#include <optional>

namespace kavio {

// A skinned window the user resizes with the grip at its bottom-right
// corner (the playlist and the framed windows). Sizes go in steps of 25 x 29
// pixels, the tiles of the skin's frame pieces, unless smooth resizing is on;
// never below 275 x 116; while shaded only the width changes. The top-left
// corner stays put; the windows docked to the bottom and right edges move
// with them, as on a shade or a double-size change.
// Never double-sized. Main thread only.
class ResizableWindow : public Window {
    Q_OBJECT
public:
    using Window::Window;

    bool supportsDoubleSize() const override { return false; }

    // Whether a point in window coordinates (y up from the bottom-left
    // corner) lies on the grip.
    virtual bool isInResizeCorner(const QPointF& location) const;
    // The size for the pointer at `pointer` (screen frame), applied.
    virtual void resizeToPointer(const QPointF& pointer);
    void setContentSize(const QSizeF& size) override;

    // A left press at `location` (window coordinates) with the pointer at
    // `pointer` (screen frame): starts a grip drag or the window's own.
    void resizableMouseDown(const QPointF& location, const QPointF& pointer, int clickCount);
    void resizableMouseDragged(const QPointF& pointer, bool shiftHeld);
    void resizableMouseUp();

    bool isResizing = false;
    // The frame and the pointer (screen frame) at the press that began the grip drag.
    std::optional<ScreenRect> initialFrame;
    std::optional<QPointF> initialPointer;
    bool smoothResizeMode = false;
    static constexpr double kMinWidth = 275;
    static constexpr double kMinHeight = 116;
    static constexpr double kWidthStep = 25;
    static constexpr double kHeightStep = 29;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace kavio
