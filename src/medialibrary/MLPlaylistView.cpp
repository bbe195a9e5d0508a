// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLPlaylistView.h"

#include "foundation/TimeUtil.h"
#include "foundation/UrlUtil.h"
#include "medialibrary/MLClipboardCodec.h"
#include "medialibrary/MLTableView.h"
#include "platform/StringTable.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace kavio {

namespace {

// Shows the entries of one playlist as table rows and turns user actions into callbacks. setItems
// fills items_, which cellText reads by row index; the play, enqueue, remove and info actions
// gather data from the selected rows and hand it to the owner without changing the list. Dragging
// is the exception: mimeDataForRows packs row numbers, validateDrop picks the drop action, and
// acceptDrop reorders items_ through moveItems before reporting the new order. Since row numbers
// mean something only for the list they came from, itemsGeneration_ and dragGeneration_ tie a drag
// to that list.
QString mlText(const char* key) { return StringTable::text(StringTable::mediaLibrary, QString::fromLatin1(key)); }

} // namespace

MLPlaylistView::MLPlaylistView(QWidget* parent)
    : MLBaseTableView(parent)
{
    // Runs in this constructor's body, where virtual calls already reach this class's overrides;
    // during the base constructor they would not.
    setup();
    autosaveColumns(autosaveName);
}

MLPlaylistView::~MLPlaylistView() = default;

// The order must match enum Column, because cellText switches on the column index and acceptDrop
// takes columnCount - 1 as the last column.
std::vector<MLBaseTableViewColumn> MLPlaylistView::columns() const
{
    return {
        {QStringLiteral("TrackNumberId"), QStringLiteral("#"), 110},
        {QStringLiteral("TitleId"), mlText("ML.Tracks.Header.Title"), 350},
        {QStringLiteral("LengthId"), mlText("ML.Tracks.Header.Length"), 150},
    };
}

void MLPlaylistView::setItems(std::vector<MLPlaylistItem> items)
{
    // Makes acceptDrop refuse a drag begun on the previous list, even when the new list has the
    // same length.
    ++itemsGeneration_;
    items_ = std::move(items);
    reloadData();
}

// An empty string counts as missing, so an entry with an empty path and the stored text "/m/a.mp3"
// plays from "/m/a.mp3".
std::optional<QString> MLPlaylistView::location(const MLPlaylistItem& item)
{
    if (item.path && !item.path->isEmpty())
        return *item.path;
    if (item.item && !item.item->isEmpty())
        return *item.item;
    return std::nullopt;
}

QString MLPlaylistView::titleText(const MLPlaylistItem& item)
{
    const QString title = item.title.value_or(QString());
    // Only presence is tested, so an empty artist still yields " - title". The track's path is not
    // consulted: an entry with a path but neither artist nor stored text shows "-" and its title.
    if (item.artist)
        return *item.artist + QStringLiteral(" - ") + title;
    if (item.item)
        return (isRemoteURL(*item.item) ? *item.item : lastPathComponent(*item.item)) + title;
    return QStringLiteral("-") + title;
}

// Returns no value for a row or column outside the table, but an empty string for an entry without
// a duration, whose cell exists and is blank.
std::optional<QString> MLPlaylistView::cellText(int column, int row) const
{
    if (row < 0 || row >= numberOfRows())
        return std::nullopt;
    const MLPlaylistItem& item = items_[static_cast<std::size_t>(row)];
    switch (column) {
    case trackNumber:
        // The number is the row's present place in the list, not a stored position, so it follows
        // every reorder.
        return QString::number(row + 1);
    case title:
        return titleText(item);
    case length: {
        if (!item.duration)
            return QString();
        // The 64-bit duration is clamped before narrowing, so 3000000000 becomes 2147483647
        // instead of wrapping to a negative number.
        const auto seconds = static_cast<int>(
            std::clamp<std::int64_t>(*item.duration, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        return TimeUtil::format(seconds, false, false, false);
    }
    default:
        return std::nullopt;
    }
}

// Selected entries without a location are skipped, so the result can be shorter than the
// selection, or empty; the play, enqueue and show actions then do nothing.
QStringList MLPlaylistView::selectedLocations() const
{
    QStringList locations;
    for (int row : selectedRows()) {
        if (row < numberOfRows()) {
            if (std::optional<QString> where = location(items_[static_cast<std::size_t>(row)]))
                locations.push_back(*where);
        }
    }
    return locations;
}

std::vector<std::int64_t> MLPlaylistView::selectedItemIds() const
{
    return valuesOfSelected<std::vector<std::int64_t>>(items_, [](const MLPlaylistItem& i) { return i.itemId; });
}

// Plays the whole list, starting at the clicked entry. With three rows of which row 1 has no
// location, a double click on row 2 passes two locations and start 1. A double click on row 1
// leaves start unset and plays nothing.
void MLPlaylistView::rowDoubleClicked(int row)
{
    if (row < 0 || row >= numberOfRows() || !playSelected)
        return;
    // Entries without a location are left out, so the start is counted
    // among the entries that remain.
    QStringList locations;
    std::optional<int> start;
    for (int r = 0; r < numberOfRows(); ++r) {
        const std::optional<QString> where = location(items_[static_cast<std::size_t>(r)]);
        if (!where)
            continue;
        if (r == row)
            start = static_cast<int>(locations.size());
        locations.push_back(*where);
    }
    if (start)
        playSelected(locations, start);
}

void MLPlaylistView::playSelectedRows()
{
    const QStringList locations = selectedLocations();
    if (!locations.isEmpty() && playSelected)
        playSelected(locations, std::nullopt);
}

void MLPlaylistView::enqueueSelectedRows()
{
    const QStringList locations = selectedLocations();
    if (!locations.isEmpty() && enqueueSelected)
        enqueueSelected(locations);
}

void MLPlaylistView::showSelectedInFinder()
{
    const QStringList locations = selectedLocations();
    if (!locations.isEmpty() && showInFinder)
        showInFinder(locations);
}

void MLPlaylistView::removeSelectedRows()
{
    if (removeSelected)
        removeSelected(selectedItemIds());
}

// Asks for the removal of every row outside the selection: with five rows and rows 1 and 3
// selected, the ids of rows 0, 2 and 4 are passed. items_ is not touched here; the shortened list
// has to come back through setItems.
void MLPlaylistView::cropToSelectedRows()
{
    if (!removeSelected)
        return;
    const std::vector<int> selected = selectedRows();
    std::vector<std::int64_t> ids;
    for (int row = 0; row < numberOfRows(); ++row) {
        // Binary search needs selectedRows() to be in ascending order.
        if (!std::binary_search(selected.begin(), selected.end(), row))
            ids.push_back(items_[static_cast<std::size_t>(row)].itemId);
    }
    removeSelected(ids);
}

void MLPlaylistView::showSelectedItemsInfo()
{
    if (itemsInfo)
        itemsInfo(valuesOfSelected<std::vector<MLPlaylistItem>>(items_, [](const MLPlaylistItem& i) { return i; }));
}

bool MLPlaylistView::keyPressed(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        removeSelectedRows();
        return true;
    }
    return MLBaseTableView::keyPressed(event);
}

// Built on first use and then reused. The view is the menu's parent and so deletes it;
// contextMenu_ is only a pointer to it.
QMenu* MLPlaylistView::contextMenu()
{
    if (contextMenu_)
        return contextMenu_;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PlaylistActionsMenu"));
    auto add = [&](const char* key, void (MLPlaylistView::*action)()) {
        // The member pointer is captured by value because the entry is triggered long after this
        // helper has returned.
        addMenuEntry(*menu, key, [this, action] { (this->*action)(); });
    };
    add("ML.Tracks.PlaySelected", &MLPlaylistView::playSelectedRows);
    add("ML.Tracks.EnqueueSelected", &MLPlaylistView::enqueueSelectedRows);
    menu->addSeparator();
    add("ML.Tracks.ShowInFinder", &MLPlaylistView::showSelectedInFinder);
    menu->addSeparator();
    add("ML.Playlist.RemoveItems", &MLPlaylistView::removeSelectedRows);
    add("ML.Playlist.CropItems", &MLPlaylistView::cropToSelectedRows);
    menu->addSeparator();
    add("ML.Tracks.ItemInfo", &MLPlaylistView::showSelectedItemsInfo);
    contextMenu_ = menu;
    return menu;
}

QMimeData* MLPlaylistView::mimeDataForRows(const std::vector<int>& rows)
{
    MLClipboardCodec::Payload payload;
    payload.source = MLClipboardCodec::Source::playlist;
    for (int row : rows) {
        if (row < 0 || row >= numberOfRows())
            continue;
        const MLPlaylistItem& item = items_[static_cast<std::size_t>(row)];
        // Entries without a track path (streams, bare paths) can't be dragged.
        if (!item.path || item.path->isEmpty())
            continue;
        // The row number travels as the item's id, and acceptDrop reads it back as an index into
        // items_.
        payload.items.push_back({row, *item.path, QString()});
    }
    QMimeData* mime = MLClipboardCodec::toMimeData(payload);
    if (mime)
        dragGeneration_ = itemsGeneration_;
    return mime;
}

// Both tests are needed: the source rules out rows dragged from another table, and the payload
// rules out data that is not playlist rows.
bool MLPlaylistView::isOwnRowsDrag(const MLTableDrop& drop) const
{
    if (drop.source != tableView() || !drop.mime)
        return false;
    const std::optional<MLClipboardCodec::Payload> payload = MLClipboardCodec::read(*drop.mime);
    return payload && payload->source == MLClipboardCodec::Source::playlist;
}

Qt::DropAction MLPlaylistView::validateDrop(const MLTableDrop& drop)
{
    if (drop.position != MLTableDrop::Position::above || !drop.mime)
        return Qt::IgnoreAction;
    if (isOwnRowsDrag(drop))
        return Qt::MoveAction;
    // Files from other programs are copied: a move would let a file manager
    // delete them after the drop.
    if (!drop.source && drop.mime->hasUrls())
        return Qt::CopyAction;
    return Qt::IgnoreAction;
}

bool MLPlaylistView::showsDropLine(const MLTableDrop& drop) const
{
    return drop.position == MLTableDrop::Position::above;
}

// Handles two kinds of drop: files from outside go to addFilesCallback and leave the list as it
// is, while this table's own rows are moved within items_. Returns false when nothing was taken.
bool MLPlaylistView::acceptDrop(const MLTableDrop& drop)
{
    if (!drop.mime)
        return false;
    if (!drop.source && drop.mime->hasUrls()) {
        const std::optional<QStringList> paths = droppedFiles(drop);
        if (!paths)
            return false;
        if (addFilesCallback)
            addFilesCallback(*paths);
        return true;
    }
    // Only rows dragged from this table, out of the list still shown, are
    // row numbers of it.
    if (!isOwnRowsDrag(drop) || dragGeneration_ != itemsGeneration_)
        return false;
    // The payload is known to be present, since isOwnRowsDrag has just read the same data
    // successfully.
    const std::optional<MLClipboardCodec::Payload> payload = MLClipboardCodec::read(*drop.mime);
    std::vector<int> rows;
    for (const MLPasteboardItem& entry : payload->items) {
        // The range is checked on the id before it is narrowed to int, so a huge value can't turn
        // into a valid row.
        if (entry.id && *entry.id >= 0 && *entry.id < numberOfRows())
            rows.push_back(static_cast<int>(*entry.id));
    }
    const std::optional<int> first = moveItems(items_, rows, std::clamp(drop.row, 0, numberOfRows()));
    if (!first)
        return false;
    // The move changes what the row numbers stand for, so the drag's data must not be usable
    // again. Clearing dragGeneration_ also makes the comparison above fail until the next drag
    // starts.
    ++itemsGeneration_;
    dragGeneration_.reset();
    reloadData();
    // The moved rows stay selected in their new place.
    std::sort(rows.begin(), rows.end());
    // Duplicates are counted once, as moveItems does, so the selected block is as long as the
    // moved one. With three rows moved and first 2, rows 2 to 4 are selected.
    const int moved = static_cast<int>(std::unique(rows.begin(), rows.end()) - rows.begin());
    tableView()->selectOnly(*first);
    if (moved > 1) {
        QItemSelection block(tableView()->model()->index(*first, 0),
                             tableView()->model()->index(*first + moved - 1, columnCount - 1));
        tableView()->selectionModel()->select(block, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Comes last, so that the callback finds the new order in items().
    if (updateItemsPositionsCallback)
        updateItemsPositionsCallback();
    return true;
}

// Splits the list into moved and remaining items, then inserts the moved ones as a block. For A B
// C D E with rows 1 and 3 and dropRow 4, the rest is A C E, insertAt is 4 - 2 = 2, and the result
// is A C B D E. Dropping a row on its own place also returns a row, not none.
std::optional<int> MLPlaylistView::moveItems(std::vector<MLPlaylistItem>& items, std::vector<int> rows, int dropRow)
{
    const int size = static_cast<int>(items.size());
    // Holds 0 or 1 for each row, so the entries can be subtracted directly when insertAt is
    // computed; marking a row once also drops duplicates.
    std::vector<char> moving(items.size(), 0);
    int count = 0;
    for (int row : rows) {
        if (row >= 0 && row < size && !moving[static_cast<std::size_t>(row)]) {
            moving[static_cast<std::size_t>(row)] = 1;
            ++count;
        }
    }
    if (count == 0)
        return std::nullopt;
    dropRow = std::clamp(dropRow, 0, size);
    // The insertion row in the list without the moved rows.
    int insertAt = dropRow;
    for (int row = 0; row < dropRow; ++row)
        insertAt -= moving[static_cast<std::size_t>(row)];
    std::vector<MLPlaylistItem> rest;
    std::vector<MLPlaylistItem> block;
    rest.reserve(items.size());
    block.reserve(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < items.size(); ++i)
        (moving[i] ? block : rest).push_back(std::move(items[i]));
    rest.insert(rest.begin() + insertAt, std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
    items = std::move(rest);
    return insertAt;
}

} // namespace kavio
