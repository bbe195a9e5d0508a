// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLPlaylistName.h"
#include "medialibrary/MLSidebarViewItem.h"

#include <QAbstractItemModel>

#include <memory>
#include <vector>

namespace kavio {

// The sidebar's fixed tree as an item model: LOCAL LIBRARY with Audio,
// PLAYLISTS with one row per library playlist, internet radio, BOOKMARKS.
// Only leaves can be selected. Main thread.
class MLSidebarModel : public QAbstractItemModel {
public:
    static inline const QString playlistsSection = QStringLiteral("PLAYLISTS");

    MLSidebarModel();
    ~MLSidebarModel() override;

    // Replaces the PLAYLISTS section's children with one row per playlist,
    // in the given order; other rows are untouched.
    void setPlaylists(const std::vector<MLPlaylistName>& playlists);

    const std::vector<std::unique_ptr<MLSidebarViewItem>>& sidebarItems() const { return items_; }
    MLSidebarViewItem* itemAt(const QModelIndex& index) const;
    QModelIndex indexOf(const MLSidebarViewItem* item) const;
    // The PLAYLISTS section.
    MLSidebarViewItem* playlistsItem() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<std::unique_ptr<MLSidebarViewItem>> items_;
};

} // namespace kavio
