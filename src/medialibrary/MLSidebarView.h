// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLPlaylistName.h"
#include "medialibrary/MLSidebarViewItemType.h"
#include "skin/MLStyle.h"

#include <QStringList>
#include <QTreeView>

#include <cstdint>
#include <functional>
#include <vector>

class QMenu;

namespace kavio {

class MLSidebarModel;
class MLSidebarViewItem;

// The left pane of the library window: the fixed tree of the local library
// (Audio), the library's playlists, internet radio and bookmarks. Selecting
// a row, the context menus' commands and rows dropped onto a playlist leave
// through the callbacks below, which the library controller installs; an
// unset callback makes its action do nothing.
//
// Drops: only the library's own drag form (MLClipboardCodec), only onto a
// playlist row. Dropped rows give track ids only when they come from the
// songs list (a playlist pane's ids are its row numbers); rows of a playlist
// pane give their paths and radio rows their stream URLs as entry texts.
//
// Threads: main thread only. Nothing fails.
class MLSidebarView : public QTreeView {
public:
    using Kind = MLSidebarViewItemType::Kind;

    static constexpr int defaultWidth = 200;

    MLSidebarView();
    ~MLSidebarView() override;

    // Replaces the PLAYLISTS section's rows (a selected playlist stays
    // selected when it is still there, without telling anybody).
    void setPlaylists(const std::vector<MLPlaylistName>& playlists);
    // Stores and applies the colours; the row font becomes 12 pixels.
    void applyStyle(const MLStyle& style);
    const MLStyle& style() const { return style_; }

    // Expands the local library and selects Audio alone.
    void selectDefaultItem();

    MLSidebarModel& sidebarModel() const { return *model_; }
    // The kind of the selected row, none when nothing is selected.
    std::optional<MLSidebarViewItemType> selectedItem() const;
    // The menu a right-click on `index` shows (built on first use), or null.
    QMenu* menuFor(const QModelIndex& index);

    std::function<void(const std::vector<std::int64_t>& trackIds, const QStringList& itemTexts)>
        createNewPlaylistHandler;
    std::function<void(std::int64_t playlistId, const QString& currentName)> renamePlaylistHandler;
    std::function<void(std::int64_t playlistId)> deletePlaylistHandler;
    std::function<void(const MLSidebarViewItemType& item)> selectItemHandler;
    std::function<void(std::int64_t playlistId, const std::vector<std::int64_t>& trackIds,
                       const QStringList& itemTexts)>
        addToPlaylistHandler;
    std::function<void(std::int64_t playlistId)> playPlaylist;
    std::function<void(std::int64_t playlistId)> enqueuePlaylist;
    std::function<void()> playAll;
    std::function<void()> enqueueAll;
    std::function<void()> removeDeadItems;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    // Sections that hold rows are never selected: a click or an arrow key
    // that reaches one leaves the selected row as it is.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    // The playlist row a drop at `pos` (viewport coordinates) would go
    // onto; null between rows, on other rows and outside them.
    MLSidebarViewItem* dropTarget(const QPoint& pos) const;
    std::optional<MLPlaylistName> selectedPlaylist() const;
    void applyColours();
    QMenu* addPlaylistMenu();
    QMenu* playlistActionsMenu();
    QMenu* songsActionsMenu();

    MLSidebarModel* model_;
    MLStyle style_;
    QMenu* addPlaylistMenu_ = nullptr;
    QMenu* playlistActionsMenu_ = nullptr;
    QMenu* songsActionsMenu_ = nullptr;
    bool quietSelection_ = false;
};

} // namespace kavio
