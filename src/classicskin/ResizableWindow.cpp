// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/ResizableWindow.h"

#include "classicskin/WindowSystem.h"

#include <QMouseEvent>

#include <cmath>

namespace kavio {

// Turns left-button input into either a grip resize or the window's own drag. The press stores the
// frame and pointer and decides which of the two it is; moves follow that choice even after the
// pointer leaves the grip, and the release clears it. Grip tests use window coordinates, while
// drags use the screen frame, which stays fixed as the window changes.
bool ResizableWindow::isInResizeCorner(const QPointF& p) const
{
    // At w = 275 a shaded press hits for x between 246 and 255, whatever its y. Unshaded, (260,
    // 10) hits since 15 + 10 is within 30, and (256, 19) misses since 19 + 19 is not.
    const double w = frame().width;
    if (isShaded())
        return p.x() > w - 29 && p.x() < w - 20;
    // The bottom-right 20 x 20 square without its corner farthest from the window's.
    return p.x() > w - 20 && p.y() < 20 && (w - p.x()) + p.y() <= 30;
}

void ResizableWindow::resizeToPointer(const QPointF& pointer)
{
    if (!initialFrame || !initialPointer)
        return;
    // Always from the press, so the step corrections never add up.
    double width = initialFrame->width + (pointer.x() - initialPointer->x());
    // Screen y grows upward, so dragging down lowers the pointer's y and adds height.
    double height = isShaded() ? initialFrame->height : initialFrame->height + (initialPointer->y() - pointer.y());
    // The minimums are whole steps (11 x 25 and 4 x 29), so the rounding below can't go under
    // them.
    width = std::max(width, kMinWidth);
    if (!isShaded())
        height = std::max(height, kMinHeight);
    if (!smoothResizeMode) {
        // Rounds whole pixels up to the next step: 276 gives 300 - 0 = 300, while 275 gives 299 -
        // 24 = 275.
        width = (width + kWidthStep - 1) - std::fmod(width + kWidthStep - 1, kWidthStep);
        if (!isShaded())
            height = (height + kHeightStep - 1) - std::fmod(height + kHeightStep - 1, kHeightStep);
    }
    // The windows docked to the moving edges follow them, as they follow a
    // shade or a double-size change.
    setContentSizeMovingDockedWindows(QSizeF(width, height));
}

void ResizableWindow::setContentSize(const QSizeF& size)
{
    // The width is recorded in both states, so one changed while shaded lasts after unshading.
    nonScaledFrameSize.setWidth(size.width());
    // While shaded the unshaded height is kept, so unshading returns to it.
    if (!isShaded())
        nonScaledFrameSize.setHeight(size.height());
    Window::setContentSize(size);
}

void ResizableWindow::resizableMouseDown(const QPointF& location, const QPointF& pointer, int clickCount)
{
    initialPointer = pointer;
    initialFrame = frame();
    if (isInResizeCorner(location)) {
        isResizing = true;
        return;
    }
    mouseDown(location, clickCount);
}

void ResizableWindow::resizableMouseDragged(const QPointF& pointer, bool shiftHeld)
{
    if (isResizing)
        resizeToPointer(pointer);
    else
        mouseDragged(pointer, shiftHeld);
}

void ResizableWindow::resizableMouseUp()
{
    // Runs after a grip drag too, although that press never reached mouseDown(), and before the
    // drag state is cleared.
    mouseUp();
    isResizing = false;
    initialFrame.reset();
    initialPointer.reset();
}

namespace {
// Qt's y runs down from the top: at height 116, y = 110 becomes 6, inside the grip's range.
QPointF windowLocation(const QMouseEvent* event, double height)
{
    return {event->position().x(), height - event->position().y()};
}
} // namespace

void ResizableWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return Window::mousePressEvent(event);
    event->accept();
    resizableMouseDown(windowLocation(event, frame().height), windowSystem().toScreenFrame(event->globalPosition()), 1);
}

// Qt sends this in place of the second press, so it must start a drag as well.
void ResizableWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return Window::mouseDoubleClickEvent(event);
    event->accept();
    resizableMouseDown(windowLocation(event, frame().height), windowSystem().toScreenFrame(event->globalPosition()), 2);
}

void ResizableWindow::mouseMoveEvent(QMouseEvent* event)
{
    // A move event has no button() of its own; the held ones are in buttons().
    if (!(event->buttons() & Qt::LeftButton))
        return Window::mouseMoveEvent(event);
    event->accept();
    resizableMouseDragged(windowSystem().toScreenFrame(event->globalPosition()),
                          event->modifiers() & Qt::ShiftModifier);
}

void ResizableWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return Window::mouseReleaseEvent(event);
    event->accept();
    resizableMouseUp();
}

} // namespace kavio
