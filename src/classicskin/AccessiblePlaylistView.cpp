// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/AccessiblePlaylistView.h"

#include "classicskin/PlaylistView.h"

namespace kavio {

AccessiblePlaylistView::AccessiblePlaylistView(PlaylistView* view)
    : AccessibleSkinItemHost(view)
{
}

// The cast holds because the constructor accepts nothing but a PlaylistView.
PlaylistView* AccessiblePlaylistView::playlistView() const { return static_cast<PlaylistView*>(widget()); }

// Null both without keyboard focus and without a current row; the second test also guards the
// dereference below.
QAccessibleInterface* AccessiblePlaylistView::focusChild() const
{
    const PlaylistView* view = playlistView();
    if (!view->hasFocus() || !view->currentRow())
        return nullptr;
    return child(*view->currentRow());
}

int AccessiblePlaylistView::itemCount() const { return playlistView()->count(); }

// Only the name is answered; every other kind of text is empty.
QString AccessiblePlaylistView::itemText(int index, QAccessible::Text t) const
{
    return t == QAccessible::Name ? playlistView()->rowReadText(index) : QString();
}

QAccessible::Role AccessiblePlaylistView::itemRole(int) const { return QAccessible::ListItem; }

QAccessible::State AccessiblePlaylistView::itemState(int index) const
{
    const PlaylistView* view = playlistView();
    // The base class's state is the starting point, and the flags below are set on top of it.
    QAccessible::State s = AccessibleSkinItemHost::itemState(index);
    s.selectable = true;
    s.selected = view->isSelected(index);
    s.focusable = true;
    // The current row is optional: when there is none, the comparison is false for every index.
    s.focused = view->hasFocus() && view->currentRow() == index;
    // A row scrolled out of view is still an item with its text and selection; it is only marked
    // as off screen.
    if (!view->isRowShown(index))
        s.offscreen = true;
    return s;
}

QRectF AccessiblePlaylistView::itemRect(int index) const { return playlistView()->rowRect(index); }

std::optional<int> AccessiblePlaylistView::itemAt(const QPointF& skinPoint) const
{
    const PlaylistView* view = playlistView();
    // rowAt() looks at the height alone, so without this test a point beside the list would hit
    // the row level with it.
    if (!view->bounds().contains(skinPoint))
        return std::nullopt;
    const int row = view->rowAt(skinPoint.y());
    // The row found may be one that isn't shown, such as for a point below the last entry; that
    // counts as no hit.
    return view->isRowShown(row) ? std::optional<int>(row) : std::nullopt;
}

void AccessiblePlaylistView::pressItem(int index) { playlistView()->activateRow(index); }

} // namespace kavio
