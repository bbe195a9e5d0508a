// SPDX-License-Identifier: GPL-3.0-or-later
#include "MLTestSupport.h"
#include "MLViewTestSupport.h"

#include "fixtures/audio/AudioFixtures.h"
#include "foundation/FilesUtil.h"
#include "medialibrary/MLDatabase.h"
#include "medialibrary/MLFilesProcessor.h"
#include "medialibrary/MLClipboardCodec.h"
#include "medialibrary/MLPlaylistRepository.h"
#include "medialibrary/MLSongsView.h"
#include "medialibrary/MLTableHeaderView.h"
#include "medialibrary/MLTableView.h"
#include "medialibrary/MLTracksRepository.h"
#include "skin/MLMapper.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include <filesystem>

namespace kavio {
namespace {

using test::rowPoint;
namespace fs = std::filesystem;

// Builds the path from the id, so track(101, "x") lies at "/music/101.mp3" and tests can write
// down expected paths without looking them up. The id is set by hand because no database hands one
// out here.
MLTrackItem track(std::int64_t id, const QString& title, const QString& artist = {})
{
    MLTrackItem t = test::makeTrack(QString("/music/%1.mp3").arg(id), title, artist);
    t.trackId = id;
    return t;
}

// Row n gets id 100 + n and title "Song n", so a row number passed where an id belongs shows up at
// once. A longer list begins with exactly the rows of a shorter one, which the extendItems test
// depends on.
std::vector<MLTrackItem> tracks(int count)
{
    std::vector<MLTrackItem> list;
    for (int i = 0; i < count; ++i)
        list.push_back(track(100 + i, QString("Song %1").arg(i), "Artist"));
    return list;
}

// Replaces the selection through the selection model, without mouse events. The Rows flag widens
// column 0 to the whole row; the order of the given rows carries no meaning.
void select(MLSongsView& view, std::initializer_list<int> rows)
{
    view.tableView()->clearSelection();
    for (int row : rows)
        view.tableView()->selectionModel()->select(view.tableView()->model()->index(row, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QString cell(const MLSongsView& view, MLSongsView::Column column, int row = 0)
{
    return view.cellText(column, row).value_or("<none>");
}

// Every callback of the view, recording what it was called with.
struct Recorder {
    // Each outer element is one call, so comparing with a list of one element also checks that the
    // callback ran exactly once.
    std::vector<QStringList> added, played, enqueued, revealed;
    // Grows together with `played`: entry n is the start index that came with call n, and nullopt
    // means that none was given.
    std::vector<std::optional<int>> playStarts;
    // An empty inner list is a call made with no ids, which is different from no call at all.
    std::vector<std::vector<std::int64_t>> removedIds, createdWith;
    std::vector<std::vector<MLTrackItem>> physicallyRemoved, info;
    std::vector<std::pair<std::int64_t, std::vector<std::int64_t>>> addedTo;
    std::vector<std::pair<MLSortType, bool>> sorts;
    QStringList searches;
    int deadRemovals = 0;
    // Handed out by allPlaylists and empty unless a test fills it; a test that needs a real
    // library puts its own callback in place after install.
    std::vector<MLPlaylistName> playlists;

    // The lambdas keep a pointer to this recorder, so it must stay at its address for as long as
    // the view can call them. A callback assigned after install replaces the one recorded here.
    void install(MLSongsView& v)
    {
        v.addFilesCallback = [this](const QStringList& p) { added.push_back(p); };
        v.playSelected = [this](const QStringList& p, std::optional<int> start) {
            played.push_back(p);
            playStarts.push_back(start);
        };
        v.enqueueSelected = [this](const QStringList& p) { enqueued.push_back(p); };
        v.showInFinder = [this](const QStringList& p) { revealed.push_back(p); };
        v.removeSelectedTracksFromLibraryCallback = [this](const auto& ids) { removedIds.push_back(ids); };
        v.physicallyRemoveSelectedTracksCallback = [this](const auto& t) { physicallyRemoved.push_back(t); };
        v.removeDeadTracksFromLibraryCallback = [this] { ++deadRemovals; };
        v.itemsInfo = [this](const auto& t) { info.push_back(t); };
        v.createPlaylistWithItems = [this](const auto& ids, const QStringList& texts) {
            // Songs rows are identified by id, so texts must be empty on each call; checking here
            // covers every test that installs the recorder.
            EXPECT_TRUE(texts.empty());
            createdWith.push_back(ids);
        };
        v.addItemsToPlaylist = [this](std::int64_t id, const auto& ids, const QStringList& texts) {
            EXPECT_TRUE(texts.empty());
            addedTo.emplace_back(id, ids);
        };
        v.allPlaylists = [this] { return playlists; };
        v.searchQueryDidChange = [this](const QString& text) { searches << text; };
        v.reloadDataWithSorting = [this](MLSortType type, bool ascending) { sorts.emplace_back(type, ascending); };
    }
};

TEST(MLSongsView, CellsShowTheTrackFields)
{
    MLSongsView view;
    MLTrackItem full = track(7, "Title", "Artist");
    full.album = "Album";
    full.genre = "Genre";
    // The year is text and is shown as stored, month included, not cut down to a number.
    full.year = "1999-04";
    full.track = 3;
    full.tracks = 12;
    full.disc = 1;
    full.discs = 2;
    full.bitrate = 320;
    full.frequency = 44100;
    full.mediaType = "FLAC";
    full.filePath = "/music/some folder/01 Title.flac";
    full.duration = 59;
    // Leaves out whatever the library may not know. Missing numbers show as empty cells rather
    // than 0, while a missing duration still shows "00:00".
    MLTrackItem bare;
    bare.trackId = 8;
    bare.filePath = "/music/x.mp3";
    bare.mediaType = "MP3";
    view.setItems({full, bare});

    struct Case {
        MLSongsView::Column column;
        QString fullText;
        QString bareText;
    };
    const Case cases[] = {
        {MLSongsView::artist, "Artist", ""},
        {MLSongsView::title, "Title", "x"}, // untitled: the file's name
        {MLSongsView::album, "Album", ""},
        {MLSongsView::genre, "Genre", ""},
        {MLSongsView::year, "1999-04", ""},
        {MLSongsView::track, "3", ""},
        {MLSongsView::tracks, "12", ""},
        {MLSongsView::disc, "1", ""},
        {MLSongsView::discs, "2", ""},
        {MLSongsView::bitrate, "320", ""},
        {MLSongsView::frequency, "44100", ""},
        {MLSongsView::fileType, "FLAC", "MP3"},
        {MLSongsView::filePath, "/music/some folder/01 Title.flac", "/music/x.mp3"},
        {MLSongsView::duration, "00:59", "00:00"},
        {MLSongsView::addedAt, "", ""}, // never stored: no date
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(MLSongsView::columnId(c.column).toStdString());
        EXPECT_EQ(cell(view, c.column, 0), c.fullText);
        EXPECT_EQ(cell(view, c.column, 1), c.bareText);
    }
    // columnCount lies one past the last column and row 2 one past the two items; both must give
    // no value instead of an empty text.
    EXPECT_EQ(view.cellText(MLSongsView::columnCount, 0), std::nullopt);
    EXPECT_EQ(view.cellText(MLSongsView::title, 2), std::nullopt);
}

TEST(MLSongsView, DurationsShowHoursOnlyFromAnHourOn)
{
    // 3599 and 3600 are the two sides of the switch to hours. 7322 is 2 * 3600 + 2 * 60 + 2, so
    // each part shows as 02.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "00:00"}, {59, "00:59"}, {3599, "59:59"}, {3600, "01:00:00"}, {7322, "02:02:02"},
    };
    MLSongsView view;
    for (const auto& [seconds, text] : cases) {
        MLTrackItem t = track(1, "x");
        t.duration = seconds;
        view.setItems({t});
        EXPECT_EQ(cell(view, MLSongsView::duration), text) << seconds;
    }
}

TEST(MLSongsView, DatesShowInTheLocaleWithSeconds)
{
    MLSongsView view;
    MLTrackItem t = track(1, "x");
    // The layout depends on the locale, so the checks look for digits that have a single origin in
    // this date: 31 from the year, 07 from the minutes and 09 from the seconds. The day, month and
    // hour contain none of them.
    t.addedAt = QDateTime(QDate(2031, 3, 5), QTime(14, 7, 9));
    t.updatedAt = QDateTime(QDate(2032, 11, 25), QTime(1, 2, 3));
    view.setItems({t});
    const QString added = cell(view, MLSongsView::addedAt);
    EXPECT_TRUE(added.contains("31")) << added.toStdString();
    EXPECT_TRUE(added.contains("07")) << added.toStdString();
    EXPECT_TRUE(added.contains("09")) << added.toStdString();
    const QString updated = cell(view, MLSongsView::updatedAt);
    EXPECT_TRUE(updated.contains("32") && updated.contains("03")) << updated.toStdString();
}

TEST(MLSongsView, HeaderClicksAskForTheColumnsSort)
{
    MLSongsView view;
    Recorder r;
    r.install(view);
    view.setItems(tracks(3));
    // Wide enough for late columns such as addedAt to lie inside the viewport; a click computed
    // for a column beyond the edge would miss it.
    test::showView(view, 2600, 300);
    auto click = [&](MLSongsView::Column column) {
        QHeaderView* header = view.headerView();
        // The middle of the section keeps the click away from the borders, where a press starts a
        // resize.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, header->height() / 2));
    };
    click(MLSongsView::artist);
    click(MLSongsView::artist);
    click(MLSongsView::fileType);
    click(MLSongsView::addedAt);
    // A first click on a column asks for ascending order and a second click on the same one
    // reverses it; moving to another column starts with ascending again. The fileType column asks
    // for the mediaType sort.
    const std::vector<std::pair<MLSortType, bool>> expected{{MLSortType::artist, true},
                                                            {MLSortType::artist, false},
                                                            {MLSortType::mediaType, true},
                                                            {MLSortType::addedAt, true}};
    EXPECT_EQ(r.sorts, expected);
    // The view itself keeps the rows as they were.
    EXPECT_EQ(cell(view, MLSongsView::title, 0), "Song 0");
}

TEST(MLSongsView, RestoresTheSavedSortWithoutReportingIt)
{
    struct Case {
        QString sortType;
        bool ascending;
        int indicatorSection;
    };
    // The saved names are sort types, not column ids, which is why "mediaType" marks the fileType
    // column. -1 stands for a header without an indicator.
    const Case cases[] = {
        {"artist", false, MLSongsView::artist},
        {"mediaType", true, MLSongsView::fileType},
        {"rating", true, -1}, // no column shows it
        {"nonsense", true, -1}, // no sort at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sortType.toStdString());
        MLSongsView view;
        Recorder r;
        r.install(view);
        MediaLibraryConfig config;
        config.sortType = c.sortType;
        config.sortAscending = c.ascending;
        // The recorder is already installed, so a restore that went through the same path as a
        // header click would show up in r.sorts.
        view.restoreTableState(config);
        EXPECT_TRUE(r.sorts.empty());
        EXPECT_EQ(view.headerView()->sortIndicatorSection(), c.indicatorSection);
        // Without an indicator the header's order has no meaning, so it is compared only when a
        // column is marked.
        if (c.indicatorSection >= 0) {
            EXPECT_EQ(view.headerView()->sortIndicatorOrder(), c.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        }
    }
}

// Reads the column ids from left to right as the header shows them. It doesn't go through
// columnsOrder, so that what the view reports can be checked against what is on screen.
QStringList visualOrder(const MLSongsView& view)
{
    QStringList order;
    for (int visual = 0; visual < MLSongsView::columnCount; ++visual)
        order << MLSongsView::columnId(static_cast<MLSongsView::Column>(view.headerView()->logicalIndex(visual)));
    return order;
}

TEST(MLSongsView, RestoresTheSavedColumnOrder)
{
    const QStringList initial{"artist",   "title",    "album",   "duration", "track",   "tracks",
                              "disc",     "discs",    "genre",   "year",     "bitrate", "frequency",
                              "fileType", "filePath", "addedAt", "updatedAt"};
    struct Case {
        const char* name;
        // Column id to visual position, counted from 0 at the left.
        std::map<QString, std::int64_t> saved;
        QStringList leading; // the order's start; the rest keeps the initial order
    };
    // In the second case only genre counts: rating is no column, and 99 and -4 lie outside the 16
    // positions. Genre moves to the front and artist, title and album follow as before.
    const Case cases[] = {
        {"artist behind duration",
         {{"title", 0}, {"album", 1}, {"duration", 2}, {"artist", 3}},
         {"title", "album", "duration", "artist", "track"}},
        {"unknown and out-of-range entries skipped",
         {{"rating", 0}, {"genre", 0}, {"year", 99}, {"disc", -4}},
         {"genre", "artist", "title", "album"}},
        {"nothing saved", {}, {"artist", "title", "album"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MLSongsView view;
        MediaLibraryConfig config;
        config.sortOrder = c.saved;
        view.restoreTableState(config);
        const QStringList order = visualOrder(view);
        EXPECT_EQ(order.mid(0, c.leading.size()), c.leading);
        EXPECT_EQ(order.size(), initial.size());
    }

    // What columnsOrder reports is restored exactly.
    MLSongsView moved;
    // Both numbers are visual positions, and the second move counts from the result of the first.
    // Artist goes from 0 to 9, then addedAt from 14 to 2, which pushes artist on to 10.
    moved.headerView()->moveSection(0, 9);
    moved.headerView()->moveSection(14, 2);
    const auto saved = moved.columnsOrder();
    ASSERT_EQ(saved.size(), 16u);
    MLSongsView restored;
    MediaLibraryConfig config;
    config.sortOrder = saved;
    restored.restoreTableState(config);
    EXPECT_EQ(visualOrder(restored), visualOrder(moved));
    // Compares the report as well as the screen, so saving and restoring again can't make the
    // order drift.
    EXPECT_EQ(restored.columnsOrder(), saved);
}

// Right-clicking the header (not the rows) opens the menu of the columns,
// each ticked while shown, in the header's order; the event goes no further
// (the window's own menu stays shut). Hiding a column takes it out of the
// search and is reported; the last shown column can't be hidden; what
// hiddenColumns reports is restored.
TEST(MLSongsView, HeaderRightClickShowsAndHidesColumns)
{
    // Qt offers a context menu event that a child ignored to its parent, so this count rises if
    // the header lets the event through.
    struct Parent : QWidget {
        int menus = 0;
        void contextMenuEvent(QContextMenuEvent* event) override
        {
            ++menus;
            event->accept();
        }
    } parent;
    // Owned by the parent widget, which deletes it at the end of the test.
    auto* view = new MLSongsView(&parent);
    int changes = 0;
    view->shownColumnsChanged = [&] { ++changes; };
    // Moved away from its usual place so that a menu built in the header's order can be told from
    // one built in the fixed column order.
    view->headerView()->moveSection(view->headerView()->visualIndex(MLSongsView::album), 0);
    test::showView(parent);
    // The parent has no layout, so the view must be given its size by hand.
    view->resize(parent.size());

    auto openMenu = [&] {
        QWidget* header = view->headerView()->viewport(); // as a mouse reaches it
        return test::rightClick(header, QPoint(header->width() / 3, header->height() / 2));
    };
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), "ColumnsMenu");
    EXPECT_EQ(parent.menus, 0);
    ASSERT_EQ(menu->actions().size(), MLSongsView::columnCount);
    EXPECT_EQ(menu->actions()[0]->objectName(), "album"); // the header's order
    for (QAction* entry : menu->actions()) {
        EXPECT_TRUE(entry->isCheckable() && entry->isChecked() && entry->isEnabled())
            << entry->objectName().toStdString();
        EXPECT_FALSE(entry->text().isEmpty());
    }
    EXPECT_EQ(view->searchFields(), MLSearchFields::songsColumns());

    test::clickMenuEntry(*menu, "genre");
    test::closeMenus();
    EXPECT_TRUE(view->headerView()->isSectionHidden(MLSongsView::genre));
    EXPECT_EQ(changes, 1);
    // Hidden columns are reported by id, not by position, so the answer doesn't depend on the
    // order the user has dragged them into.
    EXPECT_EQ(view->hiddenColumns(), std::vector<QString>{"genre"});
    EXPECT_FALSE(view->searchFields().has(MLSortType::genre));
    EXPECT_TRUE(view->searchFields().has(MLSortType::album));
    EXPECT_TRUE(view->searchFields().has(MLSortType::mediaType)); // the file type column

    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    for (QAction* entry : menu->actions())
        EXPECT_EQ(entry->isChecked(), entry->objectName() != "genre") << entry->objectName().toStdString();
    test::clickMenuEntry(*menu, "genre"); // shown again
    test::closeMenus();
    EXPECT_FALSE(view->headerView()->isSectionHidden(MLSongsView::genre));
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(view->hiddenColumns().empty());

    // All but the title hidden: the title's entry can't be unticked.
    for (int c = 0; c < MLSongsView::columnCount; ++c)
        view->setColumnShown(c, c == MLSongsView::title);
    // A direct call is refused in the same way as the menu entry: title is the only column left,
    // so the request changes nothing.
    view->setColumnShown(MLSongsView::title, false);
    EXPECT_TRUE(view->isColumnShown(MLSongsView::title));
    EXPECT_EQ(view->hiddenColumns().size(), std::size_t(MLSongsView::columnCount - 1));
    // With one column shown, the search covers that column's field alone.
    EXPECT_EQ(view->searchFields(), MLSearchFields{MLSortType::title});
    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    // Only the title entry is disabled. The hidden columns stay enabled, or there would be no way
    // to get them back.
    for (QAction* entry : menu->actions())
        EXPECT_EQ(entry->isEnabled(), entry->objectName() != "title") << entry->objectName().toStdString();
    test::closeMenus();

    // Restored from the settings; names of no column are skipped, and one
    // column always stays.
    MLSongsView restored;
    MediaLibraryConfig config;
    config.hiddenColumns = {"year", "rating", "filePath"};
    restored.restoreTableState(config);
    EXPECT_EQ(restored.hiddenColumns(), (std::vector<QString>{"year", "filePath"}));
    EXPECT_FALSE(restored.searchFields().has(MLSortType::filePath));
    // Adds each column id behind the three names already there, so the saved list would hide the
    // whole table, with two columns named twice. The restore must still leave one column shown.
    for (int c = 0; c < MLSongsView::columnCount; ++c)
        config.hiddenColumns.push_back(MLSongsView::columnId(static_cast<MLSongsView::Column>(c)));
    restored.restoreTableState(config);
    EXPECT_EQ(restored.hiddenColumns().size(), std::size_t(MLSongsView::columnCount - 1));
    // An empty list brings back all columns, so a restore sets the hidden columns anew instead of
    // adding to those already hidden.
    config.hiddenColumns.clear();
    restored.restoreTableState(config);
    EXPECT_TRUE(restored.hiddenColumns().empty());
}

TEST(MLSongsView, ContextMenuOffersThePlaylistsOfTheLibrary)
{
    const QString path = test::newLibraryPath("songs-menu");
    MLDatabase db(path);
    // Two playlists share a name, so only their ids can tell their menu entries apart.
    db.playlists().createPlaylist("Road & Rain", {}, {});
    db.playlists().createPlaylist("Road & Rain", {}, {});
    db.playlists().createPlaylist("Night", {}, {});

    MLSongsView view;
    Recorder r;
    r.install(view);
    // Replaces the recorder's callback and asks the database on each call, so the menu can follow
    // changes made later.
    view.allPlaylists = [&] { return db.playlists().allPlaylists(); };
    view.setItems(tracks(5));
    test::showView(view);
    select(view, {0, 1, 2});

    // Row 4 lies outside the selection of 0, 1 and 2, so the right-click must drop those rows and
    // select row 4 alone.
    QMenu* menu = test::rightClick(view, rowPoint(view, 4));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(view.selectedRows(), std::vector<int>{4});

    QMenu* playlists = view.playlistsMenu();
    // Emitted by hand because the submenu is never opened here; its entries are filled in at this
    // signal.
    emit playlists->aboutToShow();
    const QList<QAction*> entries = playlists->actions();
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries[0]->objectName(), "ML.Tracks.Menu.CreateNewPlaylist");
    EXPECT_TRUE(entries[1]->isSeparator());
    // A single & in a menu text marks the shortcut letter and would vanish from the name, so it
    // has to be doubled.
    EXPECT_EQ(entries[2]->text(), "Road && Rain");
    EXPECT_EQ(entries[3]->text(), "Road && Rain");
    EXPECT_EQ(entries[4]->text(), "Night");
    const auto stored = db.playlists().allPlaylists();

    entries[0]->trigger();
    // Entries 0 and 1 are the creation entry and the separator, so entry 3 is the second playlist,
    // stored[1]. Id 104 is the track in row 4.
    entries[3]->trigger();
    EXPECT_EQ(r.createdWith, (std::vector<std::vector<std::int64_t>>{{104}}));
    ASSERT_EQ(r.addedTo.size(), 1u);
    EXPECT_EQ(r.addedTo[0].first, stored[1].playlistId);
    EXPECT_EQ(r.addedTo[0].second, std::vector<std::int64_t>{104});

    // Reopened after a playlist went: the menu follows the library.
    db.playlists().deletePlaylist(stored[0].playlistId);
    emit playlists->aboutToShow();
    EXPECT_EQ(playlists->actions().size(), 4);
    test::closeMenus();
}

TEST(MLSongsView, MenuEntriesActOnTheSelection)
{
    MLSongsView view;
    Recorder r;
    r.install(view);
    const auto list = tracks(4);
    view.setItems(list);
    test::showView(view);
    // Selected as 3, 1, yet the callbacks are expected to receive the rows in table order: 101
    // before 103.
    select(view, {3, 1});

    // Row 1 is part of the selection, so the right-click keeps both rows, in contrast to a click
    // on an unselected row.
    QMenu* menu = test::rightClick(view, rowPoint(view, 1));
    ASSERT_NE(menu, nullptr);
    test::clickMenuEntry(*menu, "ML.Tracks.PlaySelected");
    const QStringList paths{"/music/101.mp3", "/music/103.mp3"};
    EXPECT_EQ(r.played, std::vector<QStringList>{paths});
    EXPECT_EQ(r.playStarts, std::vector<std::optional<int>>{std::nullopt});

    // Pairs a menu entry with a check of the record that only this entry should have written.
    const std::pair<const char*, std::function<bool()>> entries[] = {
        {"ML.Tracks.EnqueueSelected", [&] { return r.enqueued == std::vector<QStringList>{paths}; }},
        {"ML.Tracks.ShowInFinder", [&] { return r.revealed == std::vector<QStringList>{paths}; }},
        {"ML.Tracks.ItemInfo",
         [&] {
             return r.info == std::vector<std::vector<MLTrackItem>>{{list[1], list[3]}};
         }},
        {"ML.Tracks.RemoveFromLibrary",
         [&] {
             return r.removedIds == std::vector<std::vector<std::int64_t>>{{101, 103}};
         }},
    };
    for (const auto& [name, check] : entries) {
        SCOPED_TRACE(name);
        // Row 3 is selected too, so both rows stay chosen from entry to entry. The recorder
        // removes nothing, hence "RemoveFromLibrary" leaves the rows in place for the steps after
        // it.
        QMenu* again = test::rightClick(view, rowPoint(view, 3));
        ASSERT_NE(again, nullptr);
        test::clickMenuEntry(*again, name);
        EXPECT_TRUE(check());
    }

    QMenu* removeMenu = view.playlistsDeleteMenu();
    // Triggers the whole menu; the checks below expect one removal of missing tracks and one
    // physical removal of the two selected tracks.
    for (QAction* a : removeMenu->actions())
        a->trigger();
    EXPECT_EQ(r.deadRemovals, 1);
    EXPECT_EQ(r.physicallyRemoved, (std::vector<std::vector<MLTrackItem>>{{list[1], list[3]}}));

    // Select All selects every row.
    QMenu* last = test::rightClick(view, rowPoint(view, 0));
    ASSERT_NE(last, nullptr);
    test::clickMenuEntry(*last, "ML.Tracks.SelectAll");
    EXPECT_EQ(view.selectedRows(), (std::vector<int>{0, 1, 2, 3}));
    test::closeMenus();
}

TEST(MLSongsView, WithoutCallbacksEveryRequestDoesNothing)
{
    MLSongsView view;
    view.setItems(tracks(2));
    test::showView(view);
    select(view, {0});
    for (QMenu* menu : {view.songActionsMenu(), view.playlistsMenu(), view.playlistsDeleteMenu()}) {
        // Lets menus that fill themselves on opening do so first, with no allPlaylists callback to
        // ask.
        emit menu->aboutToShow();
        for (QAction* a : menu->actions())
            a->trigger();
    }
    QTest::keyClick(view.tableView(), Qt::Key_Backspace);
    test::doubleClick(view, rowPoint(view, 1));
    const auto mime = test::fileMime({"/music/new.mp3"});
    // The drop counts as accepted even though no callback takes the files.
    EXPECT_TRUE(test::dropFromOutside(view, *mime, rowPoint(view, 0)));
    // Neither the removals nor the drop touch the rows: the view only asks, and its list changes
    // when its owner sets a new one.
    EXPECT_EQ(view.items().size(), 2u);
}

TEST(MLSongsView, BackspaceAndDeleteRemoveTracks)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool physical;
    };
    // Control alone decides between taking a track out of the library and removing its file; Shift
    // makes no difference, and both keys behave alike.
    const Case cases[] = {
        {Qt::Key_Backspace, Qt::NoModifier, false},
        {Qt::Key_Backspace, Qt::ShiftModifier, false},
        {Qt::Key_Backspace, Qt::ControlModifier, true},
        {Qt::Key_Delete, Qt::NoModifier, false},
        {Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        MLSongsView view;
        Recorder r;
        r.install(view);
        const auto list = tracks(3);
        view.setItems(list);
        test::showView(view);
        select(view, {2});
        QTest::keyClick(view.tableView(), c.key, c.modifiers);
        if (c.physical) {
            EXPECT_TRUE(r.removedIds.empty());
            EXPECT_EQ(r.physicallyRemoved, std::vector<std::vector<MLTrackItem>>{{list[2]}});
        } else {
            EXPECT_EQ(r.removedIds, std::vector<std::vector<std::int64_t>>{{102}});
            EXPECT_TRUE(r.physicallyRemoved.empty());
        }
    }

    // Nothing selected: an empty request, still made.
    MLSongsView view;
    Recorder r;
    r.install(view);
    view.setItems(tracks(3));
    QTest::keyClick(view.tableView(), Qt::Key_Backspace);
    // One call with an empty id list, not zero calls.
    EXPECT_EQ(r.removedIds, std::vector<std::vector<std::int64_t>>{{}});
}

TEST(MLSongsView, DoubleClickPlaysTheRow)
{
    MLSongsView view;
    Recorder r;
    r.install(view);
    view.setItems(tracks(3));
    test::showView(view);
    test::doubleClick(view, rowPoint(view, 2));
    // Only the clicked row is handed over, not the whole list with a start index.
    EXPECT_EQ(r.played, std::vector<QStringList>{{"/music/102.mp3"}});
    EXPECT_EQ(r.playStarts, std::vector<std::optional<int>>{std::nullopt});
}

TEST(MLSongsView, DraggedRowsCarryTrackIdsAndPaths)
{
    MLSongsView view;
    view.setItems(tracks(5));
    // The caller owns the returned data, so it goes straight into a unique_ptr. Row 3 is left out
    // to show that rows with a gap are carried as they are.
    std::unique_ptr<QMimeData> mime(view.mimeDataForRows({1, 2, 4}));
    ASSERT_NE(mime, nullptr);
    const auto payload = MLClipboardCodec::read(*mime);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->source, MLClipboardCodec::Source::songs);
    const std::vector<MLPasteboardItem> expected{
        {101, "/music/101.mp3", ""}, {102, "/music/102.mp3", ""}, {104, "/music/104.mp3", ""}};
    EXPECT_EQ(payload->items, expected);
    // No rows give no object at all, so there is nothing to start a drag with.
    EXPECT_EQ(view.mimeDataForRows({}), nullptr);
}

TEST(MLSongsView, TakesFileDropsOnlyFromOtherPrograms)
{
    MLSongsView view;
    Recorder r;
    r.install(view);
    view.setItems(tracks(3));
    test::showView(view);

    const auto twoFiles = test::fileMime({"/music/new/a.flac", "/music/new folder"});
    EXPECT_TRUE(test::dropFromOutside(view, *twoFiles, rowPoint(view, 1)));
    EXPECT_EQ(r.added, (std::vector<QStringList>{{"/music/new/a.flac", "/music/new folder"}}));

    struct Case {
        const char* name;
        std::unique_ptr<QMimeData> mime;
        // The object the drag started from; null stands for another program, as Qt knows no source
        // widget for those.
        const QObject* source;
        bool accepted;
    };
    std::unique_ptr<QMimeData> ownRows(view.mimeDataForRows({0}));
    auto ownRowsWithFiles = test::fileMime({"/music/100.mp3"});
    // The data now holds both library rows and a usable file, so its refusal below must be due to
    // where it comes from, not to a lack of files.
    MLClipboardCodec::write(*ownRowsWithFiles, *MLClipboardCodec::read(*ownRows));
    // The play queue case only needs some object of this program as its source, and the view
    // serves as one. Links to the web are not files, so alone they are refused; beside a file they
    // are left out.
    Case cases[] = {
        {"rows of this table", std::move(ownRowsWithFiles), view.tableView(), false},
        {"files from the play queue", test::fileMime({"/music/q.mp3"}), &view, false},
        {"web links only", test::urlMime({QUrl("https://example.com/a.mp3")}), nullptr, false},
        {"text", std::make_unique<QMimeData>(), nullptr, false},
        {"web link beside a file", test::urlMime({QUrl("http://x/y"), QUrl::fromLocalFile("/m/z.ogg")}), nullptr, true},
    };
    // Addresses the text case by its position, so a case inserted before it has to move this index
    // as well.
    cases[3].mime->setText("/music/typed.mp3");
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.added.clear();
        EXPECT_EQ(view.acceptDrop(test::drop(*c.mime, 0, MLTableDrop::Position::on, c.source)), c.accepted);
        EXPECT_EQ(r.added.size(), c.accepted ? 1u : 0u);
    }
    // Each case clears the record first, so this is the last case alone: the local file was kept
    // and the web link was dropped.
    EXPECT_EQ(r.added, std::vector<QStringList>{{"/m/z.ogg"}});
}

TEST(MLSongsView, SearchReportsEveryChangeOfTheText)
{
    MLSongsView view;
    Recorder r;
    r.install(view);
    test::showView(view);
    QTest::keyClicks(view.searchField(), "ab c");
    QTest::keyClick(view.searchField(), Qt::Key_Backspace);
    // One report for each key, at once and without trimming: "ab " keeps its trailing space, and
    // Backspace reports the shorter text again.
    EXPECT_EQ(r.searches, (QStringList{"a", "ab", "ab ", "ab c", "ab "}));
}

TEST(MLSongsView, OnlyTheNewestLoadIsShown)
{
    MLSongsView view;
    // beginLoad hands out a ticket that finishLoad must give back; a ticket counts only while no
    // newer load or list has come.
    const std::uint64_t first = view.beginLoad();
    const std::uint64_t second = view.beginLoad();
    EXPECT_TRUE(view.finishLoad(second, tracks(2)));
    // The older load ends last, as a slow query might. Its five rows must not replace the two of
    // the newer load.
    EXPECT_FALSE(view.finishLoad(first, tracks(5)));
    EXPECT_EQ(view.numberOfRows(), 2);

    const std::uint64_t third = view.beginLoad();
    view.setItems(tracks(1)); // a list set directly is newer than any load
    EXPECT_FALSE(view.finishLoad(third, tracks(4)));
    EXPECT_EQ(view.numberOfRows(), 1);
    // Asks the table's model too, so a refused load can't leave the table with a row count other
    // than the view's.
    EXPECT_EQ(view.tableView()->model()->rowCount(), 1);
}

TEST(MLSongsView, TheRestOfAListKeepsTheSelectionAndScrollPlace)
{
    MLSongsView view;
    test::showView(view);
    view.setItems(tracks(200));
    select(view, {3, 5});
    QApplication::processEvents(); // lays the rows out
    view.tableView()->scrollTo(view.tableView()->model()->index(150, 0));
    const int scrolled = view.tableView()->verticalScrollBar()->value();
    // At 0 the comparison below would hold even if the scroll place had been lost.
    ASSERT_GT(scrolled, 0);

    // The first 200 of these rows equal the ones shown, so the list counts as a continuation and
    // only rows 200 to 299 are new.
    view.extendItems(tracks(300));
    EXPECT_EQ(view.numberOfRows(), 300);
    EXPECT_EQ(view.tableView()->model()->rowCount(), 300);
    EXPECT_EQ(view.selectedRows(), (std::vector<int>{3, 5}));
    EXPECT_EQ(view.tableView()->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(cell(view, MLSongsView::title, 299), "Song 299");

    // A list that doesn't start with the rows shown (a row changed between
    // the two reads) replaces them.
    auto changed = tracks(400);
    // Only the title of row 7 differs, while its id and path stay the same, so comparing ids alone
    // would wrongly take this list for a continuation.
    changed[7].title = "Renamed";
    view.extendItems(changed);
    EXPECT_EQ(view.numberOfRows(), 400);
    EXPECT_EQ(cell(view, MLSongsView::title, 7), "Renamed");
    EXPECT_TRUE(view.selectedRows().empty());

    // A shorter list is no rest either.
    view.extendItems(tracks(10));
    // These ten rows match the start of the list shown, but there are fewer of them, so they
    // replace it.
    EXPECT_EQ(view.tableView()->model()->rowCount(), 10);
}

TEST(MLSongsView, StyleColoursTheSearchFieldAndGivesItsPlaceholder)
{
    MLSongsView view;
    EXPECT_TRUE(view.searchField()->placeholderText().isEmpty());
    MLStyle style = MLMapper::builtInStyle();
    // Both colours are set by the test itself, so a search field still wearing other colours would
    // fail. The header's colour is left as the built-in style has it.
    style.backgroundColor = QColor(9, 8, 7);
    style.textColor = QColor(1, 200, 3);
    view.applyStyle(style);
    EXPECT_EQ(view.searchField()->placeholderText(), "Search library");
    EXPECT_EQ(view.searchField()->palette().color(QPalette::Base), style.backgroundColor);
    EXPECT_EQ(view.searchField()->palette().color(QPalette::Text), style.textColor);
    EXPECT_EQ(view.headerView()->backgroundColor(), style.listviewHeaderBackgroundColor);
}

TEST(MLSongsView, ShowsALibraryFileAndImportsDroppedAudioFiles)
{
    using test::AudioFixtures;
    const QString path = test::newLibraryPath("songs-import");
    MLDatabase db(path);
    db.tracks().saveTracks({test::makeTrack("/music/old.mp3", "Old Song", "Somebody")}, false);

    MLSongsView view;
    // Reads the library afresh, sorted by title; the view never adds the imported rows itself.
    auto reload = [&] { view.setItems(db.tracks().fetchTracks(std::nullopt, {}, MLSortType::title, true)); };
    MLFilesProcessor processor;
    // The view hands over bare paths. Everything else happens here before the drop returns:
    // folders are expanded to flac and ogg files, the files are read, saved and the table
    // reloaded. That is why the row count can be checked right after the drop.
    view.addFilesCallback = [&](const QStringList& paths) {
        QList<QUrl> urls;
        for (const QString& file : FilesUtil::expandPaths(paths, {"flac", "ogg"}))
            urls << QUrl::fromLocalFile(file);
        db.tracks().saveTracks(processor.processUrls(urls), false);
        reload();
    };
    reload();
    test::showView(view);
    ASSERT_EQ(view.numberOfRows(), 1);
    EXPECT_EQ(view.tableView()->model()->index(0, MLSongsView::artist).data().toString(), "Somebody");

    const fs::path folder = test::makeTempDir("dropped") / "album";
    // The second file goes into a subfolder, so it is found only if folders are searched in depth.
    fs::create_directories(folder / "cd2");
    AudioFixtures::copy("tagged.flac", folder);
    AudioFixtures::copy("tagged.ogg", folder / "cd2");
    const auto mime = test::fileMime({QString::fromStdString(folder.string())});
    ASSERT_TRUE(test::dropFromOutside(view, *mime, rowPoint(view, 0)));

    // One track from before plus two from the dropped folder.
    ASSERT_EQ(view.numberOfRows(), 3);
    QStringList types;
    for (int row = 0; row < 3; ++row)
        types << view.tableView()->model()->index(row, MLSongsView::fileType).data().toString();
    // Sorted because the rows come in title order, which depends on the tags of the fixture files.
    types.sort();
    EXPECT_EQ(types, (QStringList{"FLAC", "MP3", "OGG"}));
    // Dropping the same folder again adds nothing.
    ASSERT_TRUE(test::dropFromOutside(view, *mime, rowPoint(view, 0)));
    // The paths are already in the library, so saving them again must not create second rows.
    EXPECT_EQ(view.numberOfRows(), 3);
}

} // namespace
} // namespace kavio

namespace kavio {
namespace {

// A list of the whole library builds the records of the rows the table
// draws and of the rows used, no others: counted through the list.
TEST(MLSongsView, BuildsOnlyTheRecordsOfRowsDrawnOrUsed)
{
    const QString path = test::newLibraryPath("songs-drawn");
    MLDatabase db(path);
    std::vector<MLTrackItem> saved;
    // Numbers are padded to four digits so that sorting by path equals sorting by number: row n
    // holds track n. Unpadded, "/m/10.mp3" would come before "/m/2.mp3".
    for (int i = 0; i < 3000; ++i)
        saved.push_back(test::makeTrack(QString("/m/%1.mp3").arg(i, 4, 10, QChar('0')), QString("Song %1").arg(i)));
    db.tracks().saveTracks(saved, false);

    MLSongsView view;
    Recorder r;
    r.install(view);
    // Uses fetchTrackList, whose result counts the records it builds, and sorts by path so that
    // row numbers match the file numbers.
    view.setItems(db.tracks().fetchTrackList(std::nullopt, {}, MLSortType::filePath, true));
    ASSERT_EQ(view.numberOfRows(), 3000);
    EXPECT_EQ(view.items().recordsBuilt(), 0u) << "nothing is drawn yet";
    test::showView(view);
    // Forces the visible rows to be painted now; without a paint there might be nothing to count
    // yet.
    view.grab();
    const std::size_t drawnFirst = view.items().recordsBuilt();
    EXPECT_GT(drawnFirst, 0u);
    EXPECT_LE(drawnFirst, MLTrackList::pageRows) << "the rows on screen lie in the first page";
    EXPECT_EQ(cell(view, MLSongsView::filePath, 0), "/m/0000.mp3");

    QApplication::processEvents(); // lays the rows out
    view.tableView()->scrollTo(view.tableView()->model()->index(2500, 0));
    view.grab();
    EXPECT_GT(view.items().recordsBuilt(), drawnFirst) << "the rows scrolled to are drawn";
    // The rows on screen may lie across the border of two pages, so up to two more pages can be
    // built. Passing over rows 0 to 2499 must not build theirs.
    EXPECT_LE(view.items().recordsBuilt(), drawnFirst + 2 * MLTrackList::pageRows);
    EXPECT_EQ(cell(view, MLSongsView::title, 2500), "Song 2500");
    // Pages no longer needed are let go, so the rows held in memory stay bounded however far the
    // user scrolls.
    EXPECT_LE(view.items().rowsKept(), MLTrackList::keptPages * MLTrackList::pageRows);

    // Taken after the cell checks above, which read records themselves, so the difference below
    // counts only the commands on the selection.
    const std::size_t beforeUse = view.items().recordsBuilt();
    // Rows from both ends of the list, far from those drawn around row 2500.
    select(view, {1, 2999});
    view.showSelectedItemsInfo();
    ASSERT_EQ(r.info.size(), 1u);
    ASSERT_EQ(r.info[0].size(), 2u);
    EXPECT_EQ(r.info[0][0].filePath, "/m/0001.mp3");
    EXPECT_EQ(r.info[0][1].filePath, "/m/2999.mp3");
    view.enqueueSelectedRows();
    EXPECT_EQ(r.enqueued, (std::vector<QStringList>{{"/m/0001.mp3", "/m/2999.mp3"}}));
    view.removeSelectedFromLibrary();
    EXPECT_EQ(r.removedIds,
              (std::vector<std::vector<std::int64_t>>{{view.items().trackId(1), view.items().trackId(2999)}}));
    EXPECT_EQ(view.items().recordsBuilt(), beforeUse + 2) << "two rows' records; the paths and ids need none";

    // The rows are given in reverse and the payload must keep that order, whereas the commands on
    // the selection above deliver row 1 first.
    std::unique_ptr<QMimeData> mime(view.mimeDataForRows({2999, 1}));
    ASSERT_TRUE(mime);
    const auto payload = MLClipboardCodec::read(*mime);
    ASSERT_TRUE(payload);
    ASSERT_EQ(payload->items.size(), 2u);
    EXPECT_EQ(payload->items[0].path, "/m/2999.mp3");
    EXPECT_EQ(payload->items[1].path, "/m/0001.mp3");
}

} // namespace
} // namespace kavio
