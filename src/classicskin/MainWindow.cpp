// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/MainWindow.h"

#include "classicskin/WindowSystem.h"

#include <algorithm>

namespace kavio {

MainWindow::MainWindow(WindowSystem* system)
    : Window(system, /*isMain=*/true)
{
}

bool MainWindow::isAttached(const Window* w) const
{
    return std::any_of(attachedWindows.begin(), attachedWindows.end(),
                       [w](const QPointer<Window>& a) { return a == w; });
}

void MainWindow::mouseDown(const QPointF& location, int clickCount)
{
    Window::mouseDown(location, clickCount);
    // Every shown window connected to this one by a chain of touching
    // windows, as the frames are now; the chain is grown pass by pass so the
    // order is nearest first.
    std::vector<QPointer<Window>> next;
    for (const QPointer<Window>& w : visibleWindows)
        if (w && SnapUtil::isTouching(w->frame(), frame()))
            next.push_back(w);
    while (!next.empty()) {
        attachedWindows.insert(attachedWindows.end(), next.begin(), next.end());
        next.clear();
        for (const QPointer<Window>& w : visibleWindows) {
            if (!w || isAttached(w))
                continue;
            const bool touches = std::any_of(
                attachedWindows.begin(), attachedWindows.end(),
                [&w](const QPointer<Window>& a) { return a && SnapUtil::isTouching(w->frame(), a->frame()); });
            if (touches)
                next.push_back(w);
        }
    }
}

void MainWindow::mouseUp()
{
    Window::mouseUp();
    attachedWindows.clear();
}

void MainWindow::shiftGroup(const QPointF& d)
{
    temporaryFrame->setOrigin(temporaryFrame->origin() + d);
    for (const QPointer<Window>& a : attachedWindows)
        if (a && a->temporaryFrame)
            a->temporaryFrame->setOrigin(a->temporaryFrame->origin() + d);
}

void MainWindow::snapFrame()
{
    if (!temporaryFrame)
        return;
    const std::vector<ScreenInfo> screens = windowSystem().screens();

    // Once one window of the group reaches the top of the visible area, the
    // group can't go further up; down and sideways stay free.
    for (const ScreenInfo& s : screens) {
        if (!s.visibleFrame.contains(temporaryFrame->origin()))
            continue;
        for (const QPointer<Window>& a : attachedWindows) {
            if (a && a->temporaryFrame && a->temporaryFrame->maxY() >= s.visibleFrame.maxY()) {
                if (temporaryFrame->y > frame().y)
                    temporaryFrame->y = frame().y;
                break;
            }
        }
        break;
    }

    std::vector<Window*> others;
    for (const QPointer<Window>& w : visibleWindows)
        if (w && w->temporaryFrame && !isAttached(w))
            others.push_back(w);

    // This window against every window outside the group, each against the
    // result of the one before.
    for (Window* o : others)
        temporaryFrame->setOrigin(snapUtil.snap(*temporaryFrame, *o->temporaryFrame));

    // The group follows.
    const QPointF d = temporaryFrame->origin() - frame().origin();
    for (const QPointer<Window>& a : attachedWindows)
        if (a && a->temporaryFrame)
            a->temporaryFrame->setOrigin(a->temporaryFrame->origin() + d);

    // Any member snapping to its screen's edges shifts the whole group.
    for (const QPointer<Window>& a : attachedWindows) {
        if (!a || !a->temporaryFrame)
            continue;
        const QPointF p = snapUtil.snapToScreen(*a->temporaryFrame, screens);
        if (p != a->temporaryFrame->origin())
            shiftGroup(p - a->temporaryFrame->origin());
    }

    // And so does any member snapping to a window outside the group.
    for (const QPointer<Window>& a : attachedWindows) {
        if (!a || !a->temporaryFrame)
            continue;
        for (Window* o : others) {
            const QPointF p = snapUtil.snap(*a->temporaryFrame, *o->temporaryFrame);
            if (p != a->temporaryFrame->origin())
                shiftGroup(p - a->temporaryFrame->origin());
        }
    }
}

} // namespace kavio
