// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/AccessibleSkinnedWindow.h"

#include "classicskin/Window.h"

namespace kavio {

AccessibleSkinnedWindow::AccessibleSkinnedWindow(Window* window)
    : QAccessibleWidget(window, QAccessible::Window)
{
}

// For the name, an accessible name set on the window wins, then the desktop title, then the
// widget's title. Every other kind of text is left to Qt.
QString AccessibleSkinnedWindow::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name) {
        const auto* window = static_cast<const Window*>(widget());
        if (!window->accessibleName().isEmpty())
            return window->accessibleName();
        return window->desktopTitle().isEmpty() ? window->windowTitle() : window->desktopTitle();
    }
    return QAccessibleWidget::text(t);
}

} // namespace kavio
