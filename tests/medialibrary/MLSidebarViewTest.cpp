// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLClipboardCodec.h"
#include "medialibrary/MLSidebarModel.h"
#include "medialibrary/MLSidebarView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>

namespace kavio::test {
namespace {

using Kind = MLSidebarViewItemType::Kind;

// Puts one visible sidebar with three playlists under test, drives it with Qt events as a user
// would, and watches the item it reports as selected, the items it announces and the handlers it
// calls. The index helpers turn positions in the model into rows, centreOf turns rows into
// viewport points, and rightClick and drop send events to those points. Indexes hold positions,
// not playlist ids, so a test that calls setPlaylists again must fetch them anew. A fresh fixture
// is built for each test, so handlers, styles and selections don't carry over.
class MLSidebarViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clicks, drops and pixel checks aim at visualRect, which needs rows laid out at a real
        // size. The height also leaves empty room below the eight rows, where one refused drop is
        // aimed.
        sidebar_.resize(200, 400);
        sidebar_.show();
        sidebar_.setPlaylists({{7, "Road"}, {9, "Road"}, {12, "Night"}});
        // Set after the playlists are filled in, so selected_ starts empty whatever the view may
        // announce during filling.
        sidebar_.selectItemHandler = [this](const MLSidebarViewItemType& item) { selected_.push_back(item); };
    }
    void TearDown() override
    {
        // Some tests end with their menu still open. A popup left active could be taken by a later
        // rightClick for the menu of its own row.
        if (auto* popup = QApplication::activePopupWidget())
            popup->close();
    }
    // Top-level rows by number: 0 LOCAL LIBRARY, 1 PLAYLISTS, 2 Internet radio, 3 BOOKMARKS. The
    // other helpers and the tests rely on this order.
    QModelIndex sectionIndex(int row) const { return sidebar_.sidebarModel().index(row, 0); }
    // The row is the place in the list given to setPlaylists, not an id: with the fixture's list,
    // playlistIndex(1) is the playlist with id 9.
    QModelIndex playlistIndex(int row) const { return sidebar_.sidebarModel().index(row, 0, sectionIndex(1)); }
    QModelIndex audioIndex() const { return sidebar_.sidebarModel().index(0, 0, sectionIndex(0)); }
    // visualRect answers in viewport coordinates, so events aimed here go to viewport() and not to
    // the sidebar itself.
    QPoint centreOf(const QModelIndex& index) const { return sidebar_.visualRect(index).center(); }

    // Right-clicks a row; the menu that popped up, or null.
    QMenu* rightClick(const QModelIndex& index)
    {
        const QPoint pos = centreOf(index);
        // No mouse press comes before this event, so a selection seen afterwards was made by the
        // context menu handling alone.
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, sidebar_.viewport()->mapToGlobal(pos));
        QApplication::sendEvent(sidebar_.viewport(), &event);
        // The menu has to be opened without blocking, or sendEvent wouldn't return until it
        // closed. The cast yields null both when no popup is open and when the popup is not a
        // menu.
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    // Separators become "-", so one list comparison covers the entries, their order and their
    // grouping.
    static QStringList titles(QMenu* menu)
    {
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? QString("-") : action->text());
        return texts;
    }
    static void choose(QMenu* menu, const QString& title)
    {
        for (QAction* action : menu->actions())
            if (action->text() == title) {
                // The menu closes before the action fires, so handlers run with no popup open and
                // the next rightClick finds only its own. The action has to outlive close(), so a
                // menu that destroyed itself at once on closing would break this helper.
                menu->close();
                action->trigger();
                return;
            }
        // A missing entry is a non-fatal failure: the test runs on and later comparisons show what
        // else is off.
        ADD_FAILURE() << "no menu entry " << title.toStdString();
    }

    // Drops library rows at `pos`; whether the drop was accepted (and, when
    // `offered` is given, whether the drag over it was).
    bool drop(QPoint pos, const QMimeData& mime, bool* offered = nullptr)
    {
        // Enter, move and drop follow the order in which Qt delivers a real drag. No QDrag is
        // running, so the events name no source widget.
        QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(sidebar_.viewport(), &enter);
        QDragMoveEvent move(pos, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(sidebar_.viewport(), &move);
        const bool moveAccepted = move.isAccepted();
        QDropEvent dropEvent(QPointF(pos), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(sidebar_.viewport(), &dropEvent);
        // Without `offered` the move and the drop must give the same answer. A caller that passes
        // it receives the move's answer instead, and the two are not compared.
        if (offered)
            *offered = moveAccepted;
        else
            EXPECT_EQ(moveAccepted, dropEvent.isAccepted());
        return dropEvent.isAccepted();
    }

    MLSidebarView sidebar_;
    std::vector<MLSidebarViewItemType> selected_;
};

TEST_F(MLSidebarViewTest, HasTheFixedTreeWithAudioSelectedAndOnlyLeavesSelectable)
{
    const MLSidebarModel& model = sidebar_.sidebarModel();
    ASSERT_EQ(model.rowCount(), 4);
    const QStringList top{model.data(sectionIndex(0)).toString(), model.data(sectionIndex(1)).toString(),
                          model.data(sectionIndex(2)).toString(), model.data(sectionIndex(3)).toString()};
    EXPECT_EQ(top, (QStringList{"LOCAL LIBRARY", "PLAYLISTS", "Internet radio", "BOOKMARKS"}));
    EXPECT_EQ(model.data(audioIndex()).toString(), "Audio");
    ASSERT_TRUE(sidebar_.selectedItem());
    EXPECT_EQ(sidebar_.selectedItem()->kind, Kind::audio);

    // Two playlists of the same name are two rows.
    ASSERT_EQ(model.rowCount(sectionIndex(1)), 3);
    EXPECT_EQ(model.data(playlistIndex(0)).toString(), "Road");
    EXPECT_EQ(model.data(playlistIndex(1)).toString(), "Road");

    struct Row {
        QModelIndex index;
        bool selectable;
        bool expandable;
    };
    // Internet radio and BOOKMARKS are top-level rows but act as leaves: selectable and not
    // expandable, the reverse of the two sections that hold rows.
    for (const Row& row :
         {Row{sectionIndex(0), false, true}, Row{sectionIndex(1), false, true}, Row{sectionIndex(2), true, false},
          Row{sectionIndex(3), true, false}, Row{audioIndex(), true, false}, Row{playlistIndex(2), true, false}}) {
        SCOPED_TRACE(model.data(row.index).toString().toStdString());
        EXPECT_EQ(bool(model.flags(row.index) & Qt::ItemIsSelectable), row.selectable);
        EXPECT_EQ(model.hasChildren(row.index), row.expandable);
    }
}

TEST_F(MLSidebarViewTest, AnEmptyPlaylistsSectionStaysExpandableAndOffersOnlyCreation)
{
    sidebar_.setPlaylists({});
    EXPECT_EQ(sidebar_.sidebarModel().rowCount(sectionIndex(1)), 0);
    // hasChildren must answer true while rowCount is 0, so the model can't derive one from the
    // other; otherwise the section would lose its triangle as soon as the last playlist went.
    EXPECT_TRUE(sidebar_.sidebarModel().hasChildren(sectionIndex(1)));
    QMenu* menu = rightClick(sectionIndex(1));
    ASSERT_NE(menu, nullptr);
    // This entry is worded differently from the "New playlist..." entry in the menu of a playlist
    // row.
    EXPECT_EQ(titles(menu), QStringList{"Create new playlist..."});
    EXPECT_EQ(sidebar_.selectedItem()->kind, Kind::audio) << "a section is never selected";
}

TEST_F(MLSidebarViewTest, ClickingRowsTellsTheController)
{
    QTest::mouseClick(sidebar_.viewport(), Qt::LeftButton, {}, centreOf(sectionIndex(3)));
    QTest::mouseClick(sidebar_.viewport(), Qt::LeftButton, {}, centreOf(playlistIndex(2)));
    QTest::mouseClick(sidebar_.viewport(), Qt::LeftButton, {}, centreOf(sectionIndex(1)));
    QTest::mouseClick(sidebar_.viewport(), Qt::LeftButton, {}, centreOf(sectionIndex(2)));
    // Four clicks give three reports: the third click hits PLAYLISTS, which holds rows and
    // announces nothing, so Internet radio comes third.
    ASSERT_EQ(selected_.size(), 3u);
    EXPECT_EQ(selected_[0], MLSidebarViewItemType::section("BOOKMARKS"));
    EXPECT_EQ(selected_[1], MLSidebarViewItemType::playlist(12, "Night"));
    EXPECT_EQ(selected_[2], MLSidebarViewItemType::of(Kind::internetRadio));
}

TEST_F(MLSidebarViewTest, SectionsWithRowsNeverTakeOrClearTheSelection)
{
    // The row shown stays selected whatever reaches a section that holds rows.
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    // Makes the action for one section. The section number is captured by value because the call
    // that made the lambda is long over when the case runs.
    const auto click = [this](int section) {
        return [this, section] {
            QTest::mouseClick(sidebar_.viewport(), Qt::LeftButton, {}, centreOf(sectionIndex(section)));
        };
    };
    // Audio is the only row between the two sections, so a single Up or Down from it lands on a
    // section.
    const std::vector<Case> cases{
        {"a click on LOCAL LIBRARY", click(0)},
        {"a click on PLAYLISTS", click(1)},
        {"Up from Audio onto LOCAL LIBRARY", [this] { QTest::keyClick(&sidebar_, Qt::Key_Up); }},
        {"Down from Audio onto PLAYLISTS", [this] { QTest::keyClick(&sidebar_, Qt::Key_Down); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sidebar_.setFocus();
        sidebar_.selectDefaultItem();
        // Cleared after selectDefaultItem, so a report made by the reset itself isn't blamed on
        // the action under test.
        selected_.clear();
        c.act();
        // Asks the selection model directly, so a section that was merely highlighted would be
        // caught even if selectedItem() passed over it.
        EXPECT_EQ(sidebar_.selectionModel()->selectedRows(), QModelIndexList{audioIndex()});
        EXPECT_TRUE(selected_.empty());
    }
    // The next row below a section is reached as usual.
    sidebar_.selectDefaultItem();
    // The first Down meets PLAYLISTS and leaves the selection alone; the second must go on to the
    // first playlist instead of sticking at the section.
    QTest::keyClick(&sidebar_, Qt::Key_Down);
    QTest::keyClick(&sidebar_, Qt::Key_Down);
    EXPECT_EQ(sidebar_.selectedItem(), MLSidebarViewItemType::playlist(7, "Road"));
}

TEST_F(MLSidebarViewTest, ContextMenusSelectTheRightClickedLeafFirst)
{
    struct MenuCase {
        QModelIndex index;
        QStringList titles; // empty: no menu
        std::optional<MLSidebarViewItemType> selectedAfter;
    };
    const QStringList playlistMenu{"Play", "Enqueue",        "-", "Rename playlist...", "New playlist...",
                                   "-",    "Delete playlist"};
    const QStringList songsMenu{"Play all", "Enqueue all", "-", "Remove missing files from library"};
    // The order matters: the LOCAL LIBRARY case expects the BOOKMARKS selection left by the case
    // before it, which shows that a right-click on a section changes nothing.
    const std::vector<MenuCase> cases{
        {playlistIndex(1), playlistMenu, MLSidebarViewItemType::playlist(9, "Road")},
        {audioIndex(), songsMenu, MLSidebarViewItemType::of(Kind::audio)},
        {sectionIndex(3), {}, MLSidebarViewItemType::section("BOOKMARKS")},
        {sectionIndex(0), {}, MLSidebarViewItemType::section("BOOKMARKS")}, // a section keeps the selection
        {sectionIndex(2), {}, MLSidebarViewItemType::of(Kind::internetRadio)},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(sidebar_.sidebarModel().data(c.index).toString().toStdString());
        QMenu* menu = rightClick(c.index);
        if (c.titles.isEmpty()) {
            EXPECT_EQ(menu, nullptr);
        } else {
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(titles(menu), c.titles);
            // A menu left open would still be the active popup, and the following cases without a
            // menu would find it instead of null.
            menu->close();
        }
        EXPECT_EQ(sidebar_.selectedItem(), c.selectedAfter);
    }
}

TEST_F(MLSidebarViewTest, PlaylistMenuCommandsCarryTheRightClickedPlaylist)
{
    // One log for all five handlers, so a single comparison checks which were called, in what
    // order and with what arguments.
    std::vector<QString> calls;
    sidebar_.playPlaylist = [&](std::int64_t id) { calls.push_back(QString("play %1").arg(id)); };
    sidebar_.enqueuePlaylist = [&](std::int64_t id) { calls.push_back(QString("enqueue %1").arg(id)); };
    sidebar_.renamePlaylistHandler = [&](std::int64_t id, const QString& name) {
        calls.push_back(QString("rename %1 %2").arg(id).arg(name));
    };
    sidebar_.createNewPlaylistHandler = [&](const std::vector<std::int64_t>& ids, const QStringList& texts) {
        calls.push_back(QString("create %1 %2").arg(ids.size()).arg(texts.size()));
    };
    sidebar_.deletePlaylistHandler = [&](std::int64_t id) { calls.push_back(QString("delete %1").arg(id)); };
    // Deletion comes last because the checks after the loop look at the selection it leaves;
    // another right-click would select the playlist again.
    for (const char* entry : {"Play", "Enqueue", "Rename playlist...", "New playlist...", "Delete playlist"}) {
        QMenu* menu = rightClick(playlistIndex(1));
        ASSERT_NE(menu, nullptr);
        choose(menu, entry);
    }
    // Row 1 shares its name with row 0, so 9 and not 7 shows that the id comes from the clicked
    // row. "create 0 0" means a new playlist started here gets no ids and no texts.
    EXPECT_EQ(calls, (std::vector<QString>{"play 9", "enqueue 9", "rename 9 Road", "create 0 0", "delete 9"}));
    // Deleting the selected playlist selects Audio again (and says so).
    EXPECT_EQ(sidebar_.selectedItem()->kind, Kind::audio);
    EXPECT_EQ(selected_.back().kind, Kind::audio);
}

TEST_F(MLSidebarViewTest, SongsMenuCommandsReachTheirCallbacksAndUnsetOnesDoNothing)
{
    std::vector<QString> calls;
    sidebar_.playAll = [&] { calls.push_back("playAll"); };
    sidebar_.removeDeadItems = [&] { calls.push_back("removeDead"); };
    // "Enqueue all" has no callback here. Choosing it between two entries that do shows that an
    // unset callback is skipped and doesn't disturb the next command.
    for (const char* entry : {"Play all", "Enqueue all", "Remove missing files from library"}) {
        QMenu* menu = rightClick(audioIndex());
        ASSERT_NE(menu, nullptr);
        choose(menu, entry);
    }
    EXPECT_EQ(calls, (std::vector<QString>{"playAll", "removeDead"}));
}

TEST_F(MLSidebarViewTest, DropsOntoAPlaylistTakeTrackIdsOnlyFromTheSongsList)
{
    struct DropCase {
        const char* name;
        MLClipboardCodec::Source source;
        std::vector<MLPasteboardItem> items;
        std::vector<std::int64_t> ids;
        QStringList texts;
    };
    using Source = MLClipboardCodec::Source;
    // Ids are passed on for songs alone. The playlist rows carry 0 and 2 as ids, but those are row
    // numbers and would name unrelated tracks, so their paths are sent as texts; radio rows send
    // their addresses. The last case still calls the handler, with both lists empty.
    const std::vector<DropCase> cases{
        {"songs", Source::songs, {{4, "/m/a.mp3", {}}, {5, "/m/b.mp3", {}}, {6, "/m/c.mp3", {}}}, {4, 5, 6}, {}},
        {"playlist rows carry row numbers",
         Source::playlist,
         {{0, "/m/a.mp3", {}}, {2, "/m/c.mp3", {}}},
         {},
         {"/m/a.mp3", "/m/c.mp3"}},
        {"radio",
         Source::radio,
         {{{}, {}, "http://r.example/1"}, {{}, {}, "https://r.example/2"}},
         {},
         {"http://r.example/1", "https://r.example/2"}},
        {"neither id nor address", Source::radio, {{{}, {}, {}}}, {}, {}},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty until the handler runs, which tells a handler that was never called from one
        // called with two empty lists.
        std::optional<std::tuple<std::int64_t, std::vector<std::int64_t>, QStringList>> got;
        sidebar_.addToPlaylistHandler = [&](std::int64_t id, const std::vector<std::int64_t>& ids,
                                            const QStringList& texts) { got.emplace(id, ids, texts); };
        QMimeData mime;
        MLClipboardCodec::write(mime, {c.source, c.items});
        // Row 2 is the playlist with id 12 while Audio stays selected, so the expected id can only
        // come from the drop position.
        EXPECT_TRUE(drop(centreOf(playlistIndex(2)), mime));
        ASSERT_TRUE(got);
        EXPECT_EQ(std::get<0>(*got), 12);
        EXPECT_EQ(std::get<1>(*got), c.ids);
        EXPECT_EQ(std::get<2>(*got), c.texts);
    }
    // Dropping selects nothing.
    EXPECT_EQ(sidebar_.selectedItem()->kind, Kind::audio);
}

TEST_F(MLSidebarViewTest, DropsAnywhereButOntoAPlaylistAreRefused)
{
    int calls = 0;
    sidebar_.addToPlaylistHandler = [&](std::int64_t, const std::vector<std::int64_t>&, const QStringList&) {
        ++calls;
    };
    QMimeData rows;
    MLClipboardCodec::write(rows, {MLClipboardCodec::Source::songs, {{4, "/m/a.mp3", {}}}});
    const QRect first = sidebar_.visualRect(playlistIndex(0));
    EXPECT_FALSE(drop(centreOf(sectionIndex(1)), rows)) << "onto a section";
    EXPECT_FALSE(drop(centreOf(audioIndex()), rows)) << "onto Audio";
    // The bottom pixel still belongs to the first playlist's rectangle, but Qt item views count
    // the edge of a row as a place between rows. Finding a playlist under the pointer is therefore
    // not enough to accept a drop.
    EXPECT_FALSE(drop(QPoint(first.center().x(), first.bottom()), rows)) << "between two playlists";
    EXPECT_FALSE(drop(QPoint(10, sidebar_.viewport()->height() - 2), rows)) << "below the rows";
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/m/a.mp3")});
    EXPECT_FALSE(drop(centreOf(playlistIndex(0)), files)) << "plain files";
    QMimeData damaged;
    // The type is the right one but the JSON stops before its brackets close, so the refusal has
    // to come from reading the content.
    damaged.setData(MLClipboardCodec::mimeType(), "{\"source\":\"songs\",\"items\":[{\"id\":\"x\"}");
    bool offered = false;
    // `offered` is passed so that the drag over the row may be answered differently from the drop;
    // only the drop has to refuse.
    EXPECT_FALSE(drop(centreOf(playlistIndex(0)), damaged, &offered)) << "damaged rows";
    EXPECT_EQ(calls, 0);
}

TEST_F(MLSidebarViewTest, ToolTipsShowPlaylistNamesAsTheyAre)
{
    // Beside a plain name: markup that would turn bold or italic, a tag that would show no text at
    // all, and double spaces that HTML would fold into one.
    const QStringList names{"Night", "<b>Loud</b> & <i>soft</i>", "<img src=\"cover.png\">", "a  <  b"};
    std::vector<MLPlaylistName> playlists;
    for (int i = 0; i < names.size(); ++i)
        playlists.push_back({i + 1, names[i]});
    sidebar_.setPlaylists(playlists);
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        // What a tool tip label shows for the text (it guesses the format).
        const QString tip = sidebar_.sidebarModel().data(playlistIndex(i), Qt::ToolTipRole).toString();
        QTextDocument shown;
        // Makes the same choice as a label with automatic text format, so the tip may be plain
        // text or escaped HTML as long as the reader sees the name unchanged.
        if (Qt::mightBeRichText(tip))
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        EXPECT_EQ(shown.toPlainText(), names[i]);
        // The row's own text stays the raw name; any escaping belongs to the tool tip role alone.
        EXPECT_EQ(sidebar_.sidebarModel().data(playlistIndex(i)).toString(), names[i]);
    }
}

TEST_F(MLSidebarViewTest, ReplacingPlaylistsKeepsTheSelectedOneQuietly)
{
    QTest::mouseClick(sidebar_.viewport(), Qt::LeftButton, {}, centreOf(playlistIndex(1)));
    // The click above announced playlist 9 itself; only reports caused by the replacement should
    // count.
    selected_.clear();
    // Id 9 stays with a new name while 7 and 12 go. The selection has to follow the id, since
    // neither "Road" nor the old list exists any more.
    sidebar_.setPlaylists({{3, "New"}, {9, "Renamed"}});
    EXPECT_EQ(sidebar_.selectedItem(), MLSidebarViewItemType::playlist(9, "Renamed"));
    EXPECT_TRUE(selected_.empty());
}

TEST_F(MLSidebarViewTest, UsesTheDefaultColoursAndTenPixelsUntilAStyleArrives)
{
    // Renders the viewport on each call, so no wait for a paint event is needed. The point is used
    // directly as an image pixel, which takes one device pixel per logical one.
    const auto pixelAt = [this](QPoint p) { return sidebar_.viewport()->grab().toImage().pixelColor(p); };
    EXPECT_EQ(sidebar_.font().pixelSize(), 10);
    const QRect bookmarks = sidebar_.visualRect(sectionIndex(3));
    // Samples close to the right end and the top edge of the row, clear of the title, so the
    // colour read is the row's background.
    EXPECT_EQ(pixelAt(QPoint(bookmarks.right() - 2, bookmarks.top() + 1)), QColor(0, 0, 0));
    const QRect audio = sidebar_.visualRect(audioIndex());
    EXPECT_EQ(pixelAt(QPoint(audio.right() - 2, audio.top() + 1)), QColor(0, 0, 190));

    // Starts from the current style and changes three colours only; the step from 10 to 12 pixels
    // below therefore comes from the style's other values once it is applied.
    MLStyle style = sidebar_.style();
    style.backgroundColor = QColor(10, 20, 30);
    style.selectedColor = QColor(200, 100, 0);
    style.textColor = QColor(250, 250, 0);
    sidebar_.applyStyle(style);
    EXPECT_EQ(sidebar_.font().pixelSize(), 12);
    // Fetched again because the larger font can change the height and place of rows.
    const QRect bookmarks2 = sidebar_.visualRect(sectionIndex(3));
    EXPECT_EQ(pixelAt(QPoint(bookmarks2.right() - 2, bookmarks2.top() + 1)), QColor(10, 20, 30));
    const QRect audio2 = sidebar_.visualRect(audioIndex());
    EXPECT_EQ(pixelAt(QPoint(audio2.right() - 2, audio2.top() + 1)), QColor(200, 100, 0));
    // The disclosure triangles and the titles take the text colour.
    const QImage image = sidebar_.viewport()->grab().toImage();
    const QRect section = sidebar_.visualRect(sectionIndex(0));
    int textPixels = 0;
    // Covers the indentation left of the title, where the tree draws its triangle, so title pixels
    // can't be counted by mistake. Only exact matches count, which leaves out blended edge pixels.
    for (int x = 0; x < section.left(); ++x)
        for (int y = section.top(); y <= section.bottom(); ++y)
            textPixels += image.pixelColor(x, y) == QColor(250, 250, 0);
    EXPECT_GT(textPixels, 3) << "no triangle in the text colour";
}

} // namespace
} // namespace kavio::test
