// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QList>

namespace kavio {

// The program's icon (the same picture the desktop entry installs) as the
// window manager and the tray want it: the SVG rendered at every size from
// 16 to 256 pixels, so every window's _NET_WM_ICON carries sharp pictures
// and the tray picks its own size. Each size is drawn when first asked for;
// the large ones reach the windows just after the first frame (see
// ApplicationIconEngine). Main thread (after the application object
// exists). A picture that can't be rendered leaves an empty icon, logged.
class ApplicationIcon {
public:
    static QIcon icon();
    // The sizes rendered (square, in pixels).
    static QList<int> sizes();
    // Where the embedded picture lives in the resources.
    static inline const char* resourcePath = ":/kavio/icons/kavio.svg";
};

} // namespace kavio
