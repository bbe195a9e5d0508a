// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QList>

namespace kavio {

// The program's icon (the same picture the desktop entry installs) as the
// window manager and the tray want it: the SVG's pictures at every size from
// 16 to 256 pixels (drawn at build time), so every window's _NET_WM_ICON
// carries sharp pictures and the tray picks its own size. Each size is read
// when first asked for;
// the large ones reach the windows just after the first frame (see
// ApplicationIconEngine). Main thread (after the application object
// exists). A picture that can't be read leaves an empty icon, logged.
class ApplicationIcon {
public:
    static QIcon icon();
    // The sizes drawn (square, in pixels).
    static QList<int> sizes();
    // Where the embedded picture of each size lives in the resources ("%1"
    // stands for the size).
    static inline const char* resourcePattern = ":/kavio/icons/%1x%1/apps/kavio.png";
};

} // namespace kavio
