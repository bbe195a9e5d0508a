// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessibleWidget>

namespace kavio {

class Window;

// A skinned window as screen readers see it: a window named by the title
// the desktop shows for it ("Kavio", "Song - Kavio", "Kavio Playlist"; the
// widget's title where it has none), holding its content view. Main thread.
class AccessibleSkinnedWindow : public QAccessibleWidget {
public:
    explicit AccessibleSkinnedWindow(Window* window);

    QString text(QAccessible::Text t) const override;
};

} // namespace kavio
