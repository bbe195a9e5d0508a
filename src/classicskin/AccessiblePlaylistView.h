// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/AccessibleSkinItemHost.h"

namespace kavio {

class PlaylistView;

// The playlist list as screen readers see it: a list whose items are the
// queue's entries, each read as its row shows it (number, text, length),
// selected as in the queue, off screen while scrolled away, the current row
// focused while the list has the keyboard; pressing an entry plays it, as a
// double click does. Main thread.
class AccessiblePlaylistView : public AccessibleSkinItemHost {
public:
    explicit AccessiblePlaylistView(PlaylistView* view);

    PlaylistView* playlistView() const;

    QAccessibleInterface* focusChild() const override;

    int itemCount() const override;
    QString itemText(int index, QAccessible::Text t) const override;
    QAccessible::Role itemRole(int index) const override;
    QAccessible::State itemState(int index) const override;
    QRectF itemRect(int index) const override;
    std::optional<int> itemAt(const QPointF& skinPoint) const override;
    void pressItem(int index) override;
};

} // namespace kavio
