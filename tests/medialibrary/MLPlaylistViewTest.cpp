// SPDX-License-Identifier: GPL-3.0-or-later
#include "MLTestSupport.h"
#include "MLViewTestSupport.h"

#include "medialibrary/MLDatabase.h"
#include "medialibrary/MLClipboardCodec.h"
#include "medialibrary/MLPlaylistRepository.h"
#include "medialibrary/MLPlaylistView.h"
#include "medialibrary/MLSongsView.h"
#include "medialibrary/MLTableHeaderView.h"
#include "medialibrary/MLTableView.h"
#include "medialibrary/MLTracksRepository.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QHeaderView>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

namespace kavio {
namespace {

using Position = MLTableDrop::Position;
using test::rowPoint;

// Builds a playlist entry backed by a track. The track id is the item id plus 1000 (item 3 gets
// track 1003), so a test expecting item ids fails visibly if track ids turn up instead. Without an
// explicit path the location follows from the title: "A" gives "/music/A.mp3".
MLPlaylistItem entry(std::int64_t itemId, const QString& title, const QString& path = {})
{
    MLPlaylistItem item;
    item.itemId = itemId;
    item.trackId = itemId + 1000;
    item.title = title;
    item.artist = QStringLiteral("Band");
    item.duration = 60;
    item.path = path.isEmpty() ? QString("/music/%1.mp3").arg(title) : path;
    return item;
}

// Builds an entry that has just an item id and a text, with the track fields left at their
// defaults. Tests use it for streams and loose files. Callers that want no location at all must
// also reset `item`, because an empty text is still a set value.
MLPlaylistItem bare(std::int64_t itemId, const QString& text)
{
    MLPlaylistItem item;
    item.itemId = itemId;
    item.item = text;
    return item;
}

// Five entries A..E with item ids 1..5.
std::vector<MLPlaylistItem> fiveEntries()
{
    std::vector<MLPlaylistItem> list;
    for (int i = 0; i < 5; ++i)
        list.push_back(entry(i + 1, QString(QChar('A' + i))));
    return list;
}

// Joins the titles in list order, so a whole ordering is compared as one string such as "ADBCE".
// An entry without a title adds "?", which keeps the string as long as the list.
QString titles(const std::vector<MLPlaylistItem>& items)
{
    QString s;
    for (const MLPlaylistItem& item : items)
        s += item.title.value_or("?");
    return s;
}

// Replaces the selection with the given rows. The old selection is cleared first, since the Select
// flag adds to what is there; an empty list therefore leaves nothing selected. The Rows flag
// widens the index in column 0 to the full row.
void select(MLPlaylistView& view, std::initializer_list<int> rows)
{
    view.tableView()->clearSelection();
    for (int row : rows)
        view.tableView()->selectionModel()->select(view.tableView()->model()->index(row, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Appends the arguments of the view's callbacks, so tests can check how often a callback ran as
// well as what it got. An outer vector of size one holding an empty list means "called once with
// nothing", which differs from an empty outer vector, "not called".
struct Recorder {
    std::vector<QStringList> added, played, enqueued, revealed;
    // Runs parallel to `played`: index n holds the start row passed with the paths at index n. It
    // is nullopt when the call named no start.
    std::vector<std::optional<int>> playStarts;
    std::vector<std::vector<std::int64_t>> removed;
    std::vector<std::vector<MLPlaylistItem>> info;
    int reordered = 0;

    // Points the view's callbacks at this recorder. The lambdas keep `this`, so the recorder must
    // stay alive and in place for as long as the view may call them. A test can still set a single
    // callback to nullptr afterwards.
    void install(MLPlaylistView& v)
    {
        v.addFilesCallback = [this](const QStringList& p) { added.push_back(p); };
        v.playSelected = [this](const QStringList& p, std::optional<int> start) {
            played.push_back(p);
            playStarts.push_back(start);
        };
        v.enqueueSelected = [this](const QStringList& p) { enqueued.push_back(p); };
        v.showInFinder = [this](const QStringList& p) { revealed.push_back(p); };
        v.removeSelected = [this](const auto& ids) { removed.push_back(ids); };
        v.itemsInfo = [this](const auto& items) { info.push_back(items); };
        v.updateItemsPositionsCallback = [this] { ++reordered; };
    }
};

// Checks how cell texts are put together. In the title column a missing artist is replaced by the
// item's text, or by "-" when there is none; a file path is cut to its last component while a
// stream URL stays whole. So "/music/a.ogg" with the title " (live)" gives "a.ogg (live)", and an
// entry with nothing gives "-". Lengths are minutes and seconds without hours: 3725 = 62 * 60 + 5
// gives "62:05".
TEST(MLPlaylistView, CellsShowNumberTitleAndLength)
{
    MLPlaylistItem noArtist = entry(1, "Song");
    noArtist.artist.reset();
    // With the item text gone too, nothing can stand in for the artist, which is what brings out
    // the leading "-" in "-Song".
    noArtist.item.reset();
    MLPlaylistItem noTitle = entry(2, "x");
    noTitle.title.reset();
    MLPlaylistItem stream = bare(3, "https://radio.example/live?x=1");
    MLPlaylistItem file = bare(4, "/music/folder/Some File.ogg");
    MLPlaylistItem titledFile = bare(5, "/music/a.ogg");
    titledFile.title = " (live)";
    MLPlaylistItem nothing = bare(6, "");
    nothing.item.reset();

    struct Case {
        MLPlaylistItem item;
        // An unset duration must give an empty cell, whereas a duration of 0 gives "00:00".
        std::optional<std::int64_t> duration;
        QString title;
        QString length;
    };
    const Case cases[] = {
        {noArtist, 0, "-Song", "00:00"},
        {noTitle, 59, "Band - ", "00:59"},
        {stream, 3600, "https://radio.example/live?x=1", "60:00"},
        {file, 3725, "Some File.ogg", "62:05"},
        {titledFile, std::nullopt, "a.ogg (live)", ""},
        {nothing, std::nullopt, "-", ""},
    };
    std::vector<MLPlaylistItem> items;
    for (const Case& c : cases) {
        items.push_back(c.item);
        // Overrides the 60 seconds that entry() sets, so the length column depends on the case
        // alone.
        items.back().duration = c.duration;
    }
    MLPlaylistView view;
    view.setItems(items);
    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(view.cellText(MLPlaylistView::trackNumber, row), QString::number(row + 1));
        EXPECT_EQ(view.cellText(MLPlaylistView::title, row), cases[row].title);
        EXPECT_EQ(view.cellText(MLPlaylistView::length, row), cases[row].length);
    }
    // One past the last column and, below, one past the last of six rows: both give nullopt, not
    // an empty string, so a caller can tell "no such cell" from "blank cell".
    EXPECT_EQ(view.cellText(MLPlaylistView::columnCount, 0), std::nullopt);
    EXPECT_EQ(view.cellText(MLPlaylistView::title, 6), std::nullopt);
}

// Each case leaves some saved header state behind, then builds a new view and checks the widths it
// starts with. A state that can't be used must lead back to the default widths of 350 and 150.
TEST(MLPlaylistView, ColumnWidthsAreKeptInTheUserDefaults)
{
    // Makes a new QSettings object per access. QSettings can't be copied, so returning it by value
    // relies on guaranteed copy elision. Objects in one process that use the same location see
    // each other's changes at once, so no sync() is needed between writing here and reading
    // elsewhere.
    auto defaults = [] { return QSettings(QStringLiteral("Kavio"), QStringLiteral("Kavio")); };
    struct Case {
        const char* what;
        std::function<void()> prepare;
        int titleWidth;
        int lengthWidth;
    };
    const std::vector<Case> cases = {
        {"nothing saved", [] {}, 350, 150},
        {"widths changed by the user",
         [] {
             // This view is destroyed when the lambda returns, before the view under test is
             // built, so the new widths must have been stored by then.
             MLPlaylistView view;
             view.headerView()->resizeSection(MLPlaylistView::title, 222);
             view.headerView()->resizeSection(MLPlaylistView::length, 77);
         },
         222, 77},
        {"a damaged saved value",
         [&] { defaults().setValue(MLPlaylistView::autosaveName, QByteArray("\x00\x01garbage", 9)); }, 350, 150},
        {"the state of a table with other columns",
         [&] {
             // Seven columns make a header state that is well formed but belongs to a different
             // table. This tests more than the damaged bytes do: the state can be decoded, yet its
             // widths must not be taken over.
             QStandardItemModel model(0, 7);
             QTableView other;
             other.setModel(&model);
             other.horizontalHeader()->resizeSection(1, 123);
             defaults().setValue(MLPlaylistView::autosaveName, other.horizontalHeader()->saveState());
         },
         350, 150},
    };
    for (const Case& c : cases) {
        // Removes what the previous case stored. Otherwise 222 and 77 from the second case could
        // pass for the result of a later one.
        defaults().remove(MLPlaylistView::autosaveName);
        c.prepare();
        // Must come after prepare(), because the widths are checked straight after construction
        // with no further call that could load them.
        MLPlaylistView view;
        EXPECT_EQ(view.headerView()->count(), MLPlaylistView::columnCount) << c.what;
        EXPECT_EQ(view.headerView()->sectionSize(MLPlaylistView::title), c.titleWidth) << c.what;
        EXPECT_EQ(view.headerView()->sectionSize(MLPlaylistView::length), c.lengthWidth) << c.what;
        // The number column is 110 wide in all four cases, including the one where the user
        // changed the other two.
        EXPECT_EQ(view.headerView()->sectionSize(MLPlaylistView::trackNumber), 110) << c.what;
        EXPECT_FALSE(view.headerView()->sectionsMovable()) << c.what;
    }
    // Leaves no widths behind for views made later with the same settings.
    defaults().remove(MLPlaylistView::autosaveName);
}

// Pins down the arithmetic of a block move. dropRow is a gap in the list as it was before the
// move, so the block starts at dropRow minus the number of moved rows above it. Rows {4, 0}
// dropped at 2: A lies above the gap, so the start is 2 - 1 = 1; the rest is BCD, and putting AE
// at 1 gives "BAECD". The order and repetition of the given rows do not matter.
TEST(MLPlaylistView, MovesRowsAsOneBlock)
{
    struct Case {
        std::vector<int> rows;
        // Row in front of which the block is dropped; 5 means after the last entry. A larger value
        // counts as the end: row 0 dropped at 99 acts like 5, and 5 - 1 gives the start 4.
        int dropRow;
        const char* result;
        // First row of the block after the move, or nullopt when none of the given rows exists, as
        // with {-1, 5}. A drop that changes nothing, like row 1 at 2, still reports its start.
        std::optional<int> blockStart;
    };
    const Case cases[] = {
        {{3}, 1, "ADBCE", 1},
        {{1}, 2, "ABCDE", 1},
        {{1}, 1, "ABCDE", 1},
        {{1, 3}, 5, "ACEBD", 3},
        {{3, 1}, 0, "BDACE", 0},
        {{4, 0}, 2, "BAECD", 1},
        {{2, 2, 2}, 0, "CABDE", 0},
        {{1, -1, 5, 99}, 4, "ACDBE", 3},
        {{-1, 5}, 0, "ABCDE", std::nullopt},
        {{0}, 99, "BCDEA", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        // moveItems rearranges the vector it is given, so each case needs a fresh list.
        auto items = fiveEntries();
        EXPECT_EQ(MLPlaylistView::moveItems(items, c.rows, c.dropRow), c.blockStart);
        EXPECT_EQ(titles(items), c.result);
    }
}

// Runs the menu entries for an empty, a full and a partial selection. Paths and ids come out in
// list order, not in the order of selecting: rows {3, 1} give B before D. With nothing selected,
// playing, enqueueing and revealing make no call, while removing and the info entry still call
// with an empty list.
TEST(MLPlaylistView, MenuEntriesActOnTheSelection)
{
    struct Case {
        const char* name;
        std::initializer_list<int> selected;
        std::vector<QStringList> played;
        // Crop removes the rows that are not selected, so its ids complement those of Remove:
        // selecting rows 1 and 3 gives {2, 4} for Remove and {1, 3, 5} for Crop.
        std::vector<std::vector<std::int64_t>> removedByRemove, removedByCrop;
        std::vector<std::vector<std::int64_t>> infoIds;
    };
    const Case cases[] = {
        {"nothing selected", {}, {}, {{}}, {{1, 2, 3, 4, 5}}, {{}}},
        {"all selected",
         {0, 1, 2, 3, 4},
         {{"/music/A.mp3", "/music/B.mp3", "/music/C.mp3", "/music/D.mp3", "/music/E.mp3"}},
         {{1, 2, 3, 4, 5}},
         {{}},
         {{1, 2, 3, 4, 5}}},
        {"two rows", {3, 1}, {{"/music/B.mp3", "/music/D.mp3"}}, {{2, 4}}, {{1, 3, 5}}, {{2, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MLPlaylistView view;
        Recorder r;
        r.install(view);
        view.setItems(fiveEntries());
        select(view, c.selected);
        QMenu* menu = view.contextMenu();
        // Entries are found by object name, so the test doesn't depend on the visible menu texts.
        // Crop is left for a second pass because it reports through the same callback as Remove.
        for (QAction* a : menu->actions()) {
            if (a->objectName() == "ML.Tracks.PlaySelected" || a->objectName() == "ML.Tracks.EnqueueSelected" ||
                a->objectName() == "ML.Tracks.ShowInFinder" || a->objectName() == "ML.Tracks.ItemInfo" ||
                a->objectName() == "ML.Playlist.RemoveItems")
                a->trigger();
        }
        // A copy, taken before Crop runs, since both entries append to `removed`. The later size
        // check then shows that Crop made exactly one more call, even when it had no ids to pass.
        const auto afterRemove = r.removed;
        for (QAction* a : menu->actions()) {
            if (a->objectName() == "ML.Playlist.CropItems")
                a->trigger();
        }
        EXPECT_EQ(r.played, c.played);
        EXPECT_EQ(r.enqueued, c.played);
        EXPECT_EQ(r.revealed, c.played);
        EXPECT_EQ(afterRemove, c.removedByRemove);
        ASSERT_EQ(r.removed.size(), afterRemove.size() + 1);
        EXPECT_EQ(r.removed.back(), c.removedByCrop.front());
        ASSERT_EQ(r.info.size(), 1u);
        std::vector<std::int64_t> infoIds;
        for (const MLPlaylistItem& item : r.info[0])
            infoIds.push_back(item.itemId);
        EXPECT_EQ(infoIds, c.infoIds.front());
        // Playing from the menu passes no start row, unlike a double click. With nothing selected
        // there was no call, so the expected vector has size 0.
        EXPECT_EQ(r.playStarts, std::vector<std::optional<int>>(c.played.size(), std::nullopt));
    }
}

// A right click on a row outside the selection moves the selection there before the menu acts.
// Rows 0 and 1 were selected, yet the removed id is 4, that of the clicked row 3.
TEST(MLPlaylistView, RightClickOpensTheMenuOnTheClickedRow)
{
    MLPlaylistView view;
    Recorder r;
    r.install(view);
    view.setItems(fiveEntries());
    test::showView(view);
    select(view, {0, 1});
    QMenu* menu = test::rightClick(view, rowPoint(view, 3));
    ASSERT_NE(menu, nullptr);
    test::clickMenuEntry(*menu, "ML.Playlist.RemoveItems");
    EXPECT_EQ(r.removed, std::vector<std::vector<std::int64_t>>{{4}});
    test::closeMenus();
}

// Both keys report the selected item ids in list order, so selecting rows {4, 0} gives {1, 5}. A
// key press with nothing selected still calls back, with an empty list.
TEST(MLPlaylistView, DeleteKeysRemoveTheSelectedEntries)
{
    for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete}) {
        MLPlaylistView view;
        Recorder r;
        r.install(view);
        view.setItems(fiveEntries());
        test::showView(view);
        select(view, {4, 0});
        QTest::keyClick(view.tableView(), key);
        select(view, {});
        QTest::keyClick(view.tableView(), key);
        EXPECT_EQ(r.removed, (std::vector<std::vector<std::int64_t>>{{1, 5}, {}}));

        // Without the callback the key is still taken.
        view.removeSelected = nullptr;
        // Built by hand and sent directly because QTest::keyClick doesn't hand back the event, and
        // the test needs its accepted flag. sendEvent() handles the event before it returns, so an
        // event on the stack is fine.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(view.tableView(), &press);
        EXPECT_TRUE(press.isAccepted());
    }
}

// A double click passes the paths of the whole list plus a start index into those paths. The index
// equals the row only while every entry has a location.
TEST(MLPlaylistView, DoubleClickPlaysTheWholePlaylistFromTheRow)
{
    MLPlaylistView view;
    Recorder r;
    r.install(view);
    view.setItems(fiveEntries());
    test::showView(view);
    test::doubleClick(view, rowPoint(view, 2));
    ASSERT_EQ(r.played.size(), 1u);
    EXPECT_EQ(r.played[0].size(), 5);
    EXPECT_EQ(r.playStarts[0], 2);

    // Entries without a location are left out; the start still names the
    // clicked entry among those that remain.
    MLPlaylistItem nowhere = bare(9, "");
    nowhere.item.reset();
    std::vector<MLPlaylistItem> items{entry(1, "A"), nowhere, bare(3, "http://radio/x"), entry(4, "D")};
    view.setItems(items);
    r.played.clear();
    r.playStarts.clear();
    // Row 3 is "D". Row 1 has no location and drops out of the paths, so D is at index 3 - 1 = 2,
    // the start expected below.
    view.rowDoubleClicked(3);
    view.rowDoubleClicked(1); // nothing to play there
    EXPECT_EQ(r.played, (std::vector<QStringList>{{"/music/A.mp3", "http://radio/x", "/music/D.mp3"}}));
    EXPECT_EQ(r.playStarts, std::vector<std::optional<int>>{2});
}

// Only entries made from tracks are put into a drag. The stored ids are row numbers of the current
// list, and rows left out do not shift the others: C keeps row 2 although the stream before it is
// skipped.
TEST(MLPlaylistView, DragsCarryRowNumbersAndPathsOfTrackEntries)
{
    MLPlaylistView view;
    // Item ids start at 11 so that they can't be mistaken for the row numbers 0 to 3 in the
    // payload.
    view.setItems({entry(11, "A"), bare(12, "http://radio/x"), entry(13, "C"), bare(14, "/music/bare.ogg")});
    std::unique_ptr<QMimeData> mime(view.mimeDataForRows({0, 1, 2, 3}));
    ASSERT_NE(mime, nullptr);
    const auto payload = MLClipboardCodec::read(*mime);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->source, MLClipboardCodec::Source::playlist);
    const std::vector<MLPasteboardItem> expected{{0, "/music/A.mp3", ""}, {2, "/music/C.mp3", ""}};
    EXPECT_EQ(payload->items, expected);
    // Neither row is a track entry, so there is nothing to carry and the result is a null pointer,
    // not an empty mime object.
    EXPECT_EQ(view.mimeDataForRows({1, 3}), nullptr);
}

// Drops the table's own rows back onto it. Between rows the drop is a move; onto a row it is
// refused. After a drop the list, the model and the selection must agree on the new order, and the
// position callback runs once per drop.
TEST(MLPlaylistView, ReordersOnlyItsOwnRowsDroppedBetweenRows)
{
    MLPlaylistView view;
    Recorder r;
    r.install(view);
    view.setItems(fiveEntries());
    test::showView(view);
    const QObject* self = view.tableView();

    std::unique_ptr<QMimeData> rowD(view.mimeDataForRows({3}));
    EXPECT_EQ(view.validateDrop(test::drop(*rowD, 1, Position::on, self)), Qt::IgnoreAction);
    EXPECT_EQ(view.validateDrop(test::drop(*rowD, 1, Position::above, self)), Qt::MoveAction);
    ASSERT_TRUE(view.acceptDrop(test::drop(*rowD, 1, Position::above, self)));
    EXPECT_EQ(titles(view.items()), "ADBCE");
    EXPECT_EQ(r.reordered, 1);
    EXPECT_EQ(view.selectedRows(), std::vector<int>{1});
    EXPECT_EQ(view.tableView()->model()->index(1, MLPlaylistView::title).data().toString(), "Band - D");

    // Made after the first drop because the payload holds row numbers. Rows 0 and 2 of "ADBCE" are
    // A and B; dropped at 5 they start at 5 - 2 = 3, which gives "DCEAB" and the selected rows 3
    // and 4.
    std::unique_ptr<QMimeData> two(view.mimeDataForRows({0, 2}));
    ASSERT_TRUE(view.acceptDrop(test::drop(*two, 5, Position::above, self)));
    EXPECT_EQ(titles(view.items()), "DCEAB");
    EXPECT_EQ(view.selectedRows(), (std::vector<int>{3, 4}));
    EXPECT_EQ(r.reordered, 2);
}

// A reorder needs three things together: a payload labelled as playlist rows, this view's table as
// the source, and at least one row number inside the current list. Each case breaks at least one
// of them, and the list must stay as it was.
TEST(MLPlaylistView, RefusesRowsThatAreNotRowsOfItsList)
{
    MLPlaylistView view;
    Recorder r;
    r.install(view);
    view.setItems(fiveEntries());
    const QObject* self = view.tableView();
    MLSongsView songs;

    // Builds a drag payload with a free choice of label and ids, which mimeDataForRows() would not
    // produce itself. The path is the same in every item because the row ids are what matters
    // here.
    auto rowsMime = [](MLClipboardCodec::Source source, std::vector<std::optional<std::int64_t>> ids) {
        MLClipboardCodec::Payload payload{source, {}};
        for (auto id : ids)
            payload.items.push_back({id, "/music/x.mp3", ""});
        auto mime = std::make_unique<QMimeData>();
        MLClipboardCodec::write(*mime, payload);
        return mime;
    };
    struct Case {
        const char* name;
        std::unique_ptr<QMimeData> mime;
        const QObject* source;
    };
    Case cases[] = {
        {"songs rows", rowsMime(MLClipboardCodec::Source::songs, {0, 1}), songs.tableView()},
        {"playlist rows from another table", rowsMime(MLClipboardCodec::Source::playlist, {0}), songs.tableView()},
        {"rows labelled songs from this table", rowsMime(MLClipboardCodec::Source::songs, {0}), self},
        {"ids outside the list", rowsMime(MLClipboardCodec::Source::playlist, {-1, 5, 1000}), self},
        {"no ids", rowsMime(MLClipboardCodec::Source::playlist, {std::nullopt}), self},
        {"damaged rows", std::make_unique<QMimeData>(), self},
        {"nothing", std::make_unique<QMimeData>(), nullptr},
    };
    // Fills the "damaged rows" case, found by its index, so a case added before it would shift the
    // target. The format is right but the id 1.5 is not a whole number.
    cases[5].mime->setData(MLClipboardCodec::mimeType(), "{\"source\":\"playlist\",\"items\":[{\"id\":1.5}]}");
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each is taken as a drag started here, so only the rows decide.
        std::unique_ptr<QMimeData> started(view.mimeDataForRows({0}));
        EXPECT_FALSE(view.acceptDrop(test::drop(*c.mime, 2, Position::above, c.source)));
        EXPECT_EQ(titles(view.items()), "ABCDE");
    }
    EXPECT_EQ(r.reordered, 0);

    // Ids outside the list beside one inside: the one inside moves.
    auto mixed = rowsMime(MLClipboardCodec::Source::playlist, {-3, 4, 77});
    // Marks a drag as begun on the current list; the drop itself carries the data of `mixed`. Of
    // the ids -3, 4 and 77 just row 4 exists, so E moves to the top.
    std::unique_ptr<QMimeData> started(view.mimeDataForRows({4}));
    EXPECT_TRUE(view.acceptDrop(test::drop(*mixed, 0, Position::above, self)));
    EXPECT_EQ(titles(view.items()), "EABCD");

    // A drag begun on an earlier list moves nothing in the new one.
    std::unique_ptr<QMimeData> stale(view.mimeDataForRows({0}));
    // The new list has the usual five entries, and row 0 exists in it. The refusal below therefore
    // comes from the list having been set again, not from a bad row number.
    view.setItems(fiveEntries());
    EXPECT_FALSE(view.acceptDrop(test::drop(*stale, 3, Position::above, self)));
    EXPECT_EQ(titles(view.items()), "ABCDE");
}

// The view passes dropped file paths to addFilesCallback and leaves its own list alone, so the
// titles stay "ABCDE". The callback gets no row, which is why drops at different rows leave equal
// records.
TEST(MLPlaylistView, TakesFilesFromOtherProgramsAtAnyRow)
{
    MLPlaylistView view;
    Recorder r;
    r.install(view);
    view.setItems(fiveEntries());
    test::showView(view);

    const auto files = test::fileMime({"/music/x.mp3", "/music/y folder"});
    // Files are copied, never moved out of where they are.
    EXPECT_EQ(view.validateDrop(test::drop(*files, 2, Position::above, nullptr)), Qt::CopyAction);
    EXPECT_EQ(view.validateDrop(test::drop(*files, 2, Position::on, nullptr)), Qt::IgnoreAction);
    EXPECT_TRUE(view.acceptDrop(test::drop(*files, 4, Position::above, nullptr)));
    // Between the first two rows, through the table's own drop events.
    const int betweenRows = view.tableView()->rowViewportPosition(1);
    EXPECT_TRUE(test::dropFromOutside(view, *files, QPoint(10, betweenRows)));
    EXPECT_EQ(r.added, (std::vector<QStringList>(2, {"/music/x.mp3", "/music/y folder"})));
    EXPECT_EQ(titles(view.items()), "ABCDE");
    // Onto the middle of a row: refused; a drag that entered there and
    // moved between rows is taken.
    EXPECT_FALSE(test::dropFromOutside(view, *files, rowPoint(view, 1)));
    EXPECT_TRUE(test::dropFromOutside(view, *files, QPoint(10, betweenRows), rowPoint(view, 1)));
    // Drops the record of the last accepted drag, so the final count of 2 covers just the two
    // drops compared above.
    r.added.pop_back();

    const auto web = test::urlMime({QUrl("https://example.com/stream")});
    // A web address is not a local file and is refused. Without a callback, as tested next, a file
    // drop is still accepted though nothing is recorded.
    EXPECT_FALSE(view.acceptDrop(test::drop(*web, 0, Position::above, nullptr)));
    view.addFilesCallback = nullptr;
    EXPECT_TRUE(view.acceptDrop(test::drop(*files, 0, Position::above, nullptr)));
    EXPECT_EQ(r.added.size(), 2u);
}

// Takes a reorder through to the database and back: the drop changes the view's list, the callback
// stores that order, and the playlist is then read again from the library.
TEST(MLPlaylistView, ANewOrderReachesTheLibraryFile)
{
    const QString path = test::newLibraryPath("playlist-order");
    MLDatabase db(path);
    db.tracks().saveTracks({test::makeTrack("/music/one.mp3", "One", "X"),
                            test::makeTrack("/music/two.mp3", "Two", "X"),
                            test::makeTrack("/music/three.mp3", "Three", "X")},
                           false);
    std::vector<std::int64_t> ids;
    for (const MLTrackItem& t : db.tracks().fetchTracks(std::nullopt, {}, MLSortType::filePath, true))
        ids.push_back(t.trackId); // one, three, two
    const std::int64_t playlist = db.playlists().createPlaylist("Mix", ids, {});
    db.transaction([&] { db.playlists().insertItems(playlist, {}, {"http://radio.example/live"}); });

    MLPlaylistView view;
    // The view's list already has the new order when this runs, so items() can be stored as it is.
    // Reloading afterwards replaces the view's list from inside its own drop handling, which
    // acceptDrop() has to cope with.
    view.updateItemsPositionsCallback = [&] {
        db.playlists().updatePositions(view.items());
        view.setItems(db.playlists().playlistItems(playlist));
    };
    view.setItems(db.playlists().playlistItems(playlist));
    ASSERT_EQ(view.numberOfRows(), 4);
    EXPECT_EQ(view.cellText(MLPlaylistView::title, 3), "http://radio.example/live");

    // The last track entry dragged to the top.
    std::unique_ptr<QMimeData> dragged(view.mimeDataForRows({2}));
    ASSERT_TRUE(view.acceptDrop(test::drop(*dragged, 0, Position::above, view.tableView())));

    // Reads the order from the database rather than from the view, which would show the new order
    // even if nothing had been stored.
    QStringList shown;
    for (const MLPlaylistItem& item : db.playlists().playlistItems(playlist))
        shown << MLPlaylistView::titleText(item);
    EXPECT_EQ(shown, (QStringList{"X - Two", "X - One", "X - Three", "http://radio.example/live"}));
}

} // namespace
} // namespace kavio
