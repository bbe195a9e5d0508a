// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLSongsView.h"

#include "foundation/TimeUtil.h"
#include "medialibrary/MLClipboardCodec.h"
#include "medialibrary/MLTableHeaderView.h"
#include "medialibrary/MLTableView.h"
#include "platform/StringTable.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <limits>

namespace kavio {

namespace {

using ColumnInfo = MLBaseTableViewColumn::Entry;

// Runs the songs table: it keeps the rows in items_, supplies the text of each cell through
// cellText and passes the user's requests to the installed callbacks. Menu entries and keys meet
// in small methods that read the selection when they run. Inside the view a column is a number,
// while saved settings use the ids in this table, so sorting, searching and restoring translate
// between the two. loadGeneration_ keeps an outdated load from replacing newer rows, and
// restoringSort_ keeps a restored sort from being reported as a click.
constexpr std::array<ColumnInfo, MLSongsView::columnCount> columnInfos{{
    {"artist", "ML.Tracks.Header.Artist", 150},
    {"title", "ML.Tracks.Header.Title", 250},
    {"album", "ML.Tracks.Header.Album", 150},
    {"duration", "ML.Tracks.Header.Length", 60},
    {"track", "ML.Tracks.Header.Track", 60},
    {"tracks", "ML.Tracks.Header.Tracks", 60},
    {"disc", "ML.Tracks.Header.Disc", 60},
    {"discs", "ML.Tracks.Header.Discs", 60},
    {"genre", "ML.Tracks.Header.Genre", 100},
    {"year", "ML.Tracks.Header.Year", 100},
    {"bitrate", "ML.Tracks.Header.Bitrate", 100},
    {"frequency", "ML.Tracks.Header.Frequency", 100},
    {"fileType", "ML.Tracks.Header.FileType", 100},
    {"filePath", "ML.Tracks.Header.File", 200},
    {"addedAt", "ML.Tracks.Header.DateAdded", 200},
    {"updatedAt", "ML.Tracks.Header.DateModified", 200},
}};

QString text(const std::optional<QString>& value) { return value ? *value : QString(); }

// A missing number gives an empty cell, while a stored 0 is shown as 0.
QString decimal(const std::optional<std::int64_t>& value) { return value ? QString::number(*value) : QString(); }

// Limits the value before the cast, which would otherwise wrap: 3000000000 gives 2147483647
// instead of a negative number.
int clampToInt(std::int64_t value)
{
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Short date and a time with seconds, in the user's locale.
QString localDateTimeFormat()
{
    const QLocale locale;
    QString time = locale.timeFormat(QLocale::ShortFormat);
    // A short format such as HH:mm becomes HH:mm:ss; one that has seconds already is left alone,
    // or they would show twice.
    if (!time.contains(QLatin1String("ss")))
        time.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    return locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + time;
}

} // namespace

MLSongsView::MLSongsView(QWidget* parent)
    : MLBaseTableView(parent)
    , searchField_(new QLineEdit(this))
    , dateTimeFormat_(localDateTimeFormat())
{
    // Called here because virtual calls made while the base constructor runs would not reach this
    // class, and because searchField_ and dateTimeFormat_ exist by now.
    setup();
}

MLSongsView::~MLSongsView() = default;

QString MLSongsView::columnId(Column column)
{
    // The number indexes columnInfos directly, so that table must list its entries in the order of
    // the Column values. Out of range, columnCount included, gives an empty string.
    if (column < 0 || column >= columnCount)
        return {};
    return QString::fromLatin1(columnInfos[static_cast<std::size_t>(column)].id);
}

std::optional<MLSortType> MLSongsView::sortTypeOfColumn(const QString& columnId)
{
    // The file type column shows the media type, so it sorts by it.
    if (columnId == QLatin1String("fileType"))
        return MLSortType::mediaType;
    // The other ids are read as sort names. One that names no sort gives none, and the callers
    // then skip that column.
    return mlSortTypeFromRaw(columnId);
}

std::vector<MLBaseTableViewColumn> MLSongsView::columns() const
{
    return MLBaseTableViewColumn::fromEntries(columnInfos);
}

void MLSongsView::setupViews()
{
    setupSearchField(*searchField_);
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (searchQueryDidChange)
            searchQueryDidChange(text);
    });
    headerView()->setSectionsClickable(true);
    headerView()->setSortIndicatorShown(true);
    // No column carries the indicator at first. This comes before the connection to
    // sortIndicatorChanged, so clearing it isn't reported as a change of sort.
    headerView()->setSortIndicator(-1, Qt::AscendingOrder);
    headerView()->setSectionsMovable(true);
    headerView()->setFirstSectionMovable(true);
    connect(headerView(), &QHeaderView::sortIndicatorChanged, this, &MLSongsView::sortIndicatorChanged);
    headerView()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(headerView(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { columnsMenu()->popup(headerView()->viewport()->mapToGlobal(pos)); });
}

// The menu object is reused, but its entries are rebuilt on each call, because columns may have
// been moved or hidden since.
QMenu* MLSongsView::columnsMenu()
{
    if (!columnsMenu_) {
        columnsMenu_ = new QMenu(this);
        columnsMenu_->setObjectName(QStringLiteral("ColumnsMenu"));
    }
    rebuildColumnsMenu();
    return columnsMenu_;
}

void MLSongsView::rebuildColumnsMenu()
{
    // One entry per column in the order the header shows them, ticked when
    // shown; the last shown column can't be hidden.
    columnsMenu_->clear();
    const std::vector<MLBaseTableViewColumn> all = columns();
    int shown = 0;
    for (int c = 0; c < columnCount; ++c)
        shown += headerView()->isSectionHidden(c) ? 0 : 1;
    for (int visual = 0; visual < headerView()->count(); ++visual) {
        // Moving a column changes its visual place but not its logical number, which is the Column
        // value used elsewhere.
        const int logical = headerView()->logicalIndex(visual);
        if (logical < 0 || logical >= columnCount)
            continue;
        QAction* entry = columnsMenu_->addAction(all[static_cast<std::size_t>(logical)].title);
        entry->setObjectName(columnId(static_cast<Column>(logical)));
        entry->setCheckable(true);
        const bool visible = !headerView()->isSectionHidden(logical);
        entry->setChecked(visible);
        entry->setEnabled(!visible || shown > 1);
        // Connected after setChecked, whose change of the tick would otherwise already call
        // setColumnShown.
        connect(entry, &QAction::toggled, this, [this, logical](bool on) { setColumnShown(logical, on); });
    }
}

void MLSongsView::setColumnShown(int column, bool shown)
{
    // When hidden and shown differ, the column is already as asked, for instance hidden = true
    // with shown = false. Returning then keeps shownColumnsChanged quiet.
    if (column < 0 || column >= columnCount || headerView()->isSectionHidden(column) != shown)
        return;
    // With 16 columns, hiding is refused once 15 are hidden.
    if (!shown && static_cast<int>(hiddenColumns().size()) + 1 >= columnCount)
        return; // one column stays
    headerView()->setSectionHidden(column, !shown);
    if (shownColumnsChanged)
        shownColumnsChanged();
}

bool MLSongsView::isColumnShown(Column column) const { return !headerView()->isSectionHidden(column); }

std::vector<QString> MLSongsView::hiddenColumns() const
{
    std::vector<QString> hidden;
    for (int c = 0; c < columnCount; ++c) {
        if (headerView()->isSectionHidden(c))
            hidden.push_back(columnId(static_cast<Column>(c)));
    }
    return hidden;
}

// Fields are taken from the sort type of each shown column, so with the file type column shown a
// search covers the media type.
MLSearchFields MLSongsView::searchFields() const
{
    MLSearchFields fields;
    for (int c = 0; c < columnCount; ++c) {
        if (headerView()->isSectionHidden(c))
            continue;
        if (const std::optional<MLSortType> field = sortTypeOfColumn(columnId(static_cast<Column>(c))))
            fields.add(*field);
    }
    return fields;
}

void MLSongsView::setupConstraints()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 5, 0, 0);
    layout->setSpacing(5);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(5, 0, 10, 0);
    searchRow->addWidget(searchField_);
    layout->addLayout(searchRow);
    layout->addWidget(tableView());
}

void MLSongsView::applyStyle(const MLStyle& style)
{
    MLBaseTableView::applyStyle(style);
    styleSearchField(*searchField_, style);
}

void MLSongsView::setItems(MLTrackList items)
{
    // Makes any ticket from beginLoad stale, so a slower load can't replace these rows later.
    ++loadGeneration_;
    items_ = std::move(items);
    reloadData();
}

void MLSongsView::extendItems(MLTrackList items)
{
    // Needs more rows than shown, beginning with the same ones. An equal or shorter list goes to
    // setItems as a full reload.
    const bool extends = items.size() > items_.size() && items.startsWith(items_);
    if (!extends) {
        setItems(std::move(items));
        return;
    }
    ++loadGeneration_;
    const int oldCount = numberOfRows();
    const int newCount = static_cast<int>(items.size());
    // The swap is handed over as a function, so appendData decides when items_ changes; with 500
    // rows shown and 2000 given it gets the counts 500 and 2000. newCount is read earlier because
    // the swap moves items away.
    appendData(oldCount, newCount, [&] { items_ = std::move(items); });
}

// Each call outdates the tickets before it. If two loads hold 5 and 6, finishLoad refuses 5 and
// takes 6, in whichever order they end.
std::uint64_t MLSongsView::beginLoad() { return ++loadGeneration_; }

// On false the list is dropped and the rows stay. Success leaves the counter alone, so the ticket
// is current until the next beginLoad, setItems or extendItems.
bool MLSongsView::finishLoad(std::uint64_t ticket, MLTrackList items)
{
    if (ticket != loadGeneration_)
        return false;
    items_ = std::move(items);
    reloadData();
    return true;
}

std::optional<QString> MLSongsView::cellText(int column, int row) const
{
    if (column < 0 || column >= columnCount || row < 0 || row >= numberOfRows())
        return std::nullopt;
    const MLTrackItem* record = items_.find(static_cast<std::size_t>(row));
    if (!record)
        return QString(); // the track is gone from the library
    const MLTrackItem& t = *record;
    switch (static_cast<Column>(column)) {
    case artist:
        return text(t.artist);
    case title:
        return t.shownTitle();
    case album:
        return text(t.album);
    case duration:
        return TimeUtil::format(clampToInt(t.duration), false, true, true);
    case track:
        return decimal(t.track);
    case tracks:
        return decimal(t.tracks);
    case disc:
        return decimal(t.disc);
    case discs:
        return decimal(t.discs);
    case genre:
        return text(t.genre);
    case year:
        return text(t.year);
    case bitrate:
        return decimal(t.bitrate);
    case frequency:
        return decimal(t.frequency);
    case fileType:
        return t.mediaType;
    case filePath:
        return t.filePath;
    case addedAt:
        // An invalid date leaves the cell blank. The format was fixed at construction, seconds
        // included.
        return t.addedAt.isValid() ? QLocale().toString(t.addedAt, dateTimeFormat_) : QString();
    case updatedAt:
        return t.updatedAt.isValid() ? QLocale().toString(t.updatedAt, dateTimeFormat_) : QString();
    case columnCount:
        break;
    }
    return std::nullopt;
}

void MLSongsView::sortIndicatorChanged(int logicalIndex, Qt::SortOrder order)
{
    // Ignores changes made by restoreTableState, and -1, which means that no column has the
    // indicator.
    if (restoringSort_ || logicalIndex < 0 || logicalIndex >= columnCount)
        return;
    const std::optional<MLSortType> type = sortTypeOfColumn(columnId(static_cast<Column>(logicalIndex)));
    if (type && reloadDataWithSorting)
        reloadDataWithSorting(*type, order == Qt::AscendingOrder);
}

void MLSongsView::restoreTableState(const MediaLibraryConfig& config)
{
    // The sort: shown on the column that sorts that way, if any.
    int sortColumn = -1;
    // Compared through sortTypeOfColumn, so a saved media type sort lands on the file type column.
    // A sort without a column leaves -1 and no indicator.
    if (const std::optional<MLSortType> saved = mlSortTypeFromRaw(config.sortType)) {
        for (int c = 0; c < columnCount; ++c) {
            if (sortTypeOfColumn(columnId(static_cast<Column>(c))) == saved) {
                sortColumn = c;
                break;
            }
        }
    }
    // setSortIndicator emits sortIndicatorChanged as a click would; unguarded, restoring would ask
    // the owner for a reload.
    restoringSort_ = true;
    headerView()->setSortIndicator(sortColumn, config.sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    restoringSort_ = false;

    // The column order, applied from the leftmost saved position on.
    std::vector<std::pair<std::int64_t, int>> moves;
    for (const auto& [id, position] : config.sortOrder) {
        if (const std::optional<int> logical = columnIndex(id))
            moves.emplace_back(position, *logical);
    }
    // With a complete saved order, placing from the left means later moves don't disturb finished
    // places. If artist, title, album is to become album 0, artist 1, title 2, moving album to 0
    // gives album, artist, title, and the rest already fit.
    std::stable_sort(moves.begin(), moves.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [position, logical] : moves) {
        if (position < 0 || position >= headerView()->count())
            continue;
        // Looked up on each round, since earlier moves shift the sections in between.
        const int from = headerView()->visualIndex(logical);
        if (from != position)
            headerView()->moveSection(from, static_cast<int>(position));
    }

    // The hidden columns (all but one at the most).
    for (int c = 0; c < columnCount; ++c)
        headerView()->setSectionHidden(c, false);
    // The columns were all shown first, so the saved set replaces the present one. The header is
    // set directly, without calling shownColumnsChanged.
    for (const QString& id : config.hiddenColumns) {
        if (const std::optional<int> logical = columnIndex(id);
            logical && static_cast<int>(hiddenColumns().size()) + 1 < columnCount)
            headerView()->setSectionHidden(*logical, true);
    }
}

// Hidden columns keep their visual place and are included. The map has the form that
// restoreTableState reads from config.sortOrder.
std::map<QString, std::int64_t> MLSongsView::columnsOrder() const
{
    std::map<QString, std::int64_t> order;
    for (int c = 0; c < columnCount; ++c)
        order[columnId(static_cast<Column>(c))] = headerView()->visualIndex(c);
    return order;
}

QStringList MLSongsView::selectedPaths() const { return items_.paths(selectedRows()); }

std::vector<std::int64_t> MLSongsView::selectedTrackIds() const
{
    std::vector<std::int64_t> ids;
    for (int row : selectedRows()) {
        // A selected row past the end of the list has no id and is left out.
        if (row < numberOfRows())
            ids.push_back(items_.trackId(static_cast<std::size_t>(row)));
    }
    return ids;
}

std::vector<MLTrackItem> MLSongsView::selectedTracks() const { return items_.records(selectedRows()); }

void MLSongsView::rowDoubleClicked(int row)
{
    if (row < 0 || row >= numberOfRows() || !playSelected)
        return;
    // Plays the clicked row alone, whatever else is selected; a track that is gone plays nothing.
    if (const MLTrackItem* t = items_.find(static_cast<std::size_t>(row)))
        playSelected({t->filePath}, std::nullopt);
}

void MLSongsView::playSelectedRows()
{
    if (playSelected)
        playSelected(selectedPaths(), std::nullopt);
}

void MLSongsView::enqueueSelectedRows()
{
    if (enqueueSelected)
        enqueueSelected(selectedPaths());
}

void MLSongsView::showSelectedInFinder()
{
    if (showInFinder)
        showInFinder(selectedPaths());
}

void MLSongsView::showSelectedItemsInfo()
{
    if (itemsInfo)
        itemsInfo(selectedTracks());
}

void MLSongsView::removeSelectedFromLibrary()
{
    if (removeSelectedTracksFromLibraryCallback)
        removeSelectedTracksFromLibraryCallback(selectedTrackIds());
}

void MLSongsView::physicallyRemoveSelected()
{
    if (physicallyRemoveSelectedTracksCallback)
        physicallyRemoveSelectedTracksCallback(selectedTracks());
}

bool MLSongsView::keyPressed(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        // Control decides between the two: with it the tracks go to
        // physicallyRemoveSelectedTracksCallback, without it to the removal from the library,
        // Shift or not.
        if (event->modifiers() & Qt::ControlModifier)
            physicallyRemoveSelected();
        else
            removeSelectedFromLibrary();
        return true;
    }
    return MLBaseTableView::keyPressed(event);
}

QMimeData* MLSongsView::mimeDataForRows(const std::vector<int>& rows)
{
    MLClipboardCodec::Payload payload;
    // Marks the ids as track ids: the sidebar's dropEvent uses ids only from this source.
    payload.source = MLClipboardCodec::Source::songs;
    for (const MLTrackItem& t : items_.records(rows))
        payload.items.push_back({t.trackId, t.filePath, QString()});
    return MLClipboardCodec::toMimeData(payload);
}

bool MLSongsView::acceptDrop(const MLTableDrop& drop)
{
    // Rows of the library's own lists and of the play queue are never
    // imported: only files from other programs.
    const std::optional<QStringList> paths = droppedFiles(drop);
    if (!paths)
        return false;
    if (addFilesCallback)
        addFilesCallback(*paths);
    return true;
}

QMenu* MLSongsView::songActionsMenu()
{
    if (songActionsMenu_)
        return songActionsMenu_;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("SongActionsMenu"));
    // The inner lambda copies the method pointer, because it outlives this local helper.
    auto add = [&](const char* key, void (MLSongsView::*action)()) {
        return addMenuEntry(*menu, key, [this, action] { (this->*action)(); });
    };
    add("ML.Tracks.PlaySelected", &MLSongsView::playSelectedRows);
    add("ML.Tracks.EnqueueSelected", &MLSongsView::enqueueSelectedRows);
    menu->addSeparator();
    addMenuEntry(*menu, "ML.Tracks.AddToPlaylist", {})->setMenu(playlistsMenu());
    menu->addSeparator();
    add("ML.Tracks.SelectAll", &MLSongsView::selectAllRows);
    menu->addSeparator();
    add("ML.Tracks.ItemInfo", &MLSongsView::showSelectedItemsInfo);
    menu->addSeparator();
    add("ML.Tracks.ShowInFinder", &MLSongsView::showSelectedInFinder);
    menu->addSeparator();
    addMenuEntry(*menu, "ML.Tracks.Remove", {})->setMenu(playlistsDeleteMenu());
    add("ML.Tracks.RemoveFromLibrary", &MLSongsView::removeSelectedFromLibrary);
    menu->addSeparator();
    addMenuEntry(*menu, "ML.Tracks.AddToLibrary", [this] {
        if (addToLibraryCallback)
            addToLibraryCallback();
    });
    songActionsMenu_ = menu;
    return menu;
}

QMenu* MLSongsView::playlistsDeleteMenu()
{
    if (playlistsDeleteMenu_)
        return playlistsDeleteMenu_;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("DeleteMenu"));
    addMenuEntry(*menu, "ML.Tracks.RemoveAllDead", [this] {
        if (removeDeadTracksFromLibraryCallback)
            removeDeadTracksFromLibraryCallback();
    });
    addMenuEntry(*menu, "ML.Tracks.PhysicallyRemove", [this] { physicallyRemoveSelected(); });
    playlistsDeleteMenu_ = menu;
    return menu;
}

QMenu* MLSongsView::playlistsMenu()
{
    if (playlistsMenu_)
        return playlistsMenu_;
    playlistsMenu_ = new QMenu(this);
    playlistsMenu_->setObjectName(QStringLiteral("SubMenu"));
    // Refilled at each opening, so playlists added or renamed meanwhile appear; the direct call
    // that follows fills it for the first time.
    connect(playlistsMenu_, &QMenu::aboutToShow, this, &MLSongsView::rebuildPlaylistsMenu);
    rebuildPlaylistsMenu();
    return playlistsMenu_;
}

void MLSongsView::rebuildPlaylistsMenu()
{
    fillPlaylistsMenu(*playlistsMenu_, allPlaylists, [this](std::optional<std::int64_t> id) { playlistChosen(id); });
}

void MLSongsView::playlistChosen(std::optional<std::int64_t> playlistId)
{
    const std::vector<std::int64_t> ids = selectedTrackIds();
    // No id stands for a new playlist. Tracks from the library go by id, so the text list stays
    // empty in both calls.
    if (!playlistId) {
        if (createPlaylistWithItems)
            createPlaylistWithItems(ids, {});
    } else if (addItemsToPlaylist) {
        addItemsToPlaylist(*playlistId, ids, {});
    }
}

} // namespace kavio
