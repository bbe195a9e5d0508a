// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/Window.h"

#include <QPointer>

#include <vector>

namespace kavio {

// The skinned window that carries the others: dragging it moves every shown
// skinned window touching it, directly or through a chain of touching
// windows, as one group, which snaps as a whole to the screen edges and to
// the windows outside it. The group is decided at the press and forgotten at
// the release. It is the application's main window (first in the registry
// marked so) and the one shown in the taskbar. Main thread only.
class MainWindow : public Window {
    Q_OBJECT
public:
    explicit MainWindow(WindowSystem* system = nullptr);

    bool showsInTaskbar() const override { return true; }

    void mouseDown(const QPointF& location, int clickCount) override;
    void mouseUp() override;
    void snapFrame() override;

    // The windows moving with this one during the current drag, in the order
    // they were found; empty while no drag is in progress.
    std::vector<QPointer<Window>> attachedWindows;

private:
    bool isAttached(const Window* w) const;
    // Moves this window's and every attached window's temporaryFrame by d.
    void shiftGroup(const QPointF& d);
};

} // namespace kavio
