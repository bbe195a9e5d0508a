// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLSidebarModel.h"

#include "platform/StringTable.h"

#include <QTextDocument>

namespace kavio {

namespace {
// Builds the sidebar's tree of items and presents it to Qt's views. The top-level items are owned
// by items_, and every valid index carries a pointer to its item, so itemAt() leads from index to
// item and indexOf() back again. Parents are found through the item itself and its stored row,
// which therefore has to match its real position. After construction only setPlaylists() changes
// the tree, announcing each change so that views drop indexes to replaced items.
QString ml(const char* key) { return StringTable::text(StringTable::mediaLibrary, QString::fromUtf8(key)); }
using Kind = MLSidebarViewItemType::Kind;
} // namespace

MLSidebarModel::MLSidebarModel()
{
    auto local = std::make_unique<MLSidebarViewItem>(MLSidebarViewItemType::section(QStringLiteral("LOCALLIBRARY")),
                                                     ml("ML.Sidebar.Title.LocalLibrary"), true);
    local->appendChild(
        std::make_unique<MLSidebarViewItem>(MLSidebarViewItemType::of(Kind::audio), ml("ML.Sidebar.Title.Audio")));
    items_.push_back(std::move(local));
    items_.push_back(std::make_unique<MLSidebarViewItem>(MLSidebarViewItemType::section(playlistsSection),
                                                         ml("ML.Sidebar.Title.Playlists"), true));
    items_.push_back(std::make_unique<MLSidebarViewItem>(MLSidebarViewItemType::of(Kind::internetRadio),
                                                         ml("ML.Sidebar.Title.Radio")));
    items_.push_back(std::make_unique<MLSidebarViewItem>(MLSidebarViewItemType::section(QStringLiteral("BOOKMARKS")),
                                                         ml("ML.Sidebar.Title.Bookmarks")));
    // indexOf() takes the row from the item, so the top-level rows must be numbered here: the
    // playlists section gets 1, and parent() of a playlist then equals index(1, 0).
    for (std::size_t i = 0; i < items_.size(); ++i)
        items_[i]->setRow(static_cast<int>(i));
}

MLSidebarModel::~MLSidebarModel() = default;

MLSidebarViewItem* MLSidebarModel::playlistsItem() const
{
    // Found by its section id rather than its place or its translated title, so reordering the
    // constructor's rows does no harm.
    for (const auto& item : items_)
        if (item->item().kind == Kind::section && item->item().sectionId == playlistsSection)
            return item.get();
    return nullptr;
}

void MLSidebarModel::setPlaylists(const std::vector<MLPlaylistName>& playlists)
{
    MLSidebarViewItem* section = playlistsItem();
    if (!section)
        return;
    const QModelIndex parent = indexOf(section);
    // Old rows go and new ones come as two announced changes. Going from 3 playlists to 5 removes
    // rows 0 to 2, then inserts 0 to 4. Persistent indexes to the old rows become invalid, even
    // for a playlist that is in both lists.
    if (section->childCount() > 0) {
        beginRemoveRows(parent, 0, section->childCount() - 1);
        section->setChildren({});
        endRemoveRows();
    }
    // Row ranges include their last row, so an empty list has no range to announce: it would run
    // from 0 to -1.
    if (playlists.empty())
        return;
    beginInsertRows(parent, 0, static_cast<int>(playlists.size()) - 1);
    std::vector<std::unique_ptr<MLSidebarViewItem>> children;
    for (const auto& playlist : playlists)
        children.push_back(std::make_unique<MLSidebarViewItem>(
            MLSidebarViewItemType::playlist(playlist.playlistId, playlist.name), playlist.name));
    // The children are attached between begin and end, so the row count changes only inside the
    // announced insertion.
    section->setChildren(std::move(children));
    endInsertRows();
}

MLSidebarViewItem* MLSidebarModel::itemAt(const QModelIndex& index) const
{
    // The pointer of an index from another model, such as a proxy, is not one of these items and
    // must not be cast to one.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<MLSidebarViewItem*>(index.internalPointer());
}

QModelIndex MLSidebarModel::indexOf(const MLSidebarViewItem* item) const
{
    // No item gives the invalid index, which is how parent() marks a top-level row.
    if (!item)
        return {};
    return createIndex(item->row(), 0, const_cast<MLSidebarViewItem*>(item));
}

QModelIndex MLSidebarModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid()) {
        if (row >= static_cast<int>(items_.size()))
            return {};
        return createIndex(row, 0, items_[static_cast<std::size_t>(row)].get());
    }
    // A row without a child gives an invalid index, as does a parent from another model.
    MLSidebarViewItem* child = itemAt(parent) ? itemAt(parent)->child(row) : nullptr;
    return child ? createIndex(row, 0, child) : QModelIndex();
}

QModelIndex MLSidebarModel::parent(const QModelIndex& child) const
{
    MLSidebarViewItem* item = itemAt(child);
    return item ? indexOf(item->parent()) : QModelIndex();
}

int MLSidebarModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return static_cast<int>(items_.size());
    MLSidebarViewItem* item = itemAt(parent);
    return item ? item->childCount() : 0;
}

int MLSidebarModel::columnCount(const QModelIndex&) const { return 1; }

bool MLSidebarModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return true;
    // This asks the item the same question as flags() does, so a row reported as having children
    // is never selectable.
    MLSidebarViewItem* item = itemAt(parent);
    return item && item->hasChildren();
}

QVariant MLSidebarModel::data(const QModelIndex& index, int role) const
{
    MLSidebarViewItem* item = itemAt(index);
    if (!item)
        return {};
    if (role == Qt::DisplayRole)
        return item->title();
    // A tool tip takes text that looks like markup for rich text; a playlist
    // name is shown as it is.
    if (role == Qt::ToolTipRole)
        return Qt::convertFromPlainText(item->title(), Qt::WhiteSpacePre);
    return {};
}

Qt::ItemFlags MLSidebarModel::flags(const QModelIndex& index) const
{
    MLSidebarViewItem* item = itemAt(index);
    if (!item)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (!item->hasChildren())
        flags |= Qt::ItemIsSelectable;
    // Only playlist rows take drops; sections, Audio and radio do not, nor does the empty area,
    // whose invalid index has already returned no flags.
    if (item->item().kind == Kind::playlist)
        flags |= Qt::ItemIsDropEnabled;
    return flags;
}

} // namespace kavio
