// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QStringList>

namespace kavio {

// What the user did in the playlist list. Called on the main thread,
// synchronously; the list redraws from its data source afterwards. The
// list never changes the queue itself; indexes it passes may lie past the
// last entry (a drop below the last row), which the delegate deals with.
class PlaylistViewDelegate {
public:
    virtual ~PlaylistViewDelegate() = default;
    virtual void swapItems(int first, int second) = 0;
    virtual void insert(const QStringList& paths, int index) = 0;
    virtual void selectItem(int index) = 0;
    virtual void deselectItem(int index) = 0;
    virtual void activateItem(int index) = 0;
    virtual void deselectAll() = 0;
    // A right click on a row: pops up the playlist's context menu at the
    // given global position (in Qt's screen coordinates).
    virtual void showContextMenu(const QPoint& globalPosition) = 0;
};

} // namespace kavio
