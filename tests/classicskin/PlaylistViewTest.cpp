// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakePlaylist.h"

#include "classicskin/PlaylistView.h"
#include "medialibrary/MLClipboardCodec.h"
#include "skin/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWheelEvent>

#include <memory>

namespace kavio::test {
namespace {

// Drives a PlaylistView through synthetic Qt events and checks what comes out of it: the offset it
// shows, the slider state it pushes, the pixels it draws and the edits it asks of its playlist. A
// FakePlaylist acts as both data source and delegate, keeping the entries and logging the requests
// in calls, inserts and menus. A test calls make first, since the helpers below it work on the
// view and queue it creates. The helpers use sendEvent, so handlers have finished when a helper
// returns; only the selection-changed handler waits for the event loop. A table test calls make
// again for a fresh view, but scroller and clock carry over from one case to the next.
class PlaylistViewTest : public SkinTest {
protected:
    // A list of `n` entries showing exactly `rows` whole rows.
    void make(int n, int rows, int scale = 1)
    {
        // One object serves as data source and delegate, so a move or selection the view asks for
        // is visible to it at once on the next read.
        queue = std::make_unique<FakePlaylist>(n);
        view = std::make_unique<PlaylistView>();
        view->setDataSource(queue.get());
        view->setDelegate(queue.get());
        view->setSlider(&scroller);
        view->setScale(scale);
        // The extra half row keeps the whole-row count clear of rounding. For 14 rows the frame is
        // 14.5 row heights, so a slightly smaller pixel height still holds 14 and a slightly
        // larger one does not reach 15. The frame is set last because rowHeight is read from the
        // configured view.
        view->setFrame(0, 0, 243, rows * view->rowHeight() + view->rowHeight() / 2.0);
    }

    // Gives the middle of a row in unscaled view coordinates, relative to the current offset: row
    // 5 at offset 2 is 3.5 row heights down. Rows outside the view give a y outside it, which
    // tests use on purpose. The offset is read at call time, so a y computed before a scroll no
    // longer points at the same row.
    double yOf(int row) const { return (row - view->displayOffset() + 0.5) * view->rowHeight(); }

    // Takes y in unscaled units and multiplies by the view's scale, so callers use the same
    // numbers at scale 1 and 2.
    void mouse(QEvent::Type type, Qt::MouseButton button, double y, Qt::KeyboardModifiers mods = {}, quint64 time = 0)
    {
        const QPointF local(20 * view->scale(), y * view->scale());
        // Qt reports the buttons still held after the event, so a release carries none, while a
        // press or a move carries the given button.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, local, view->mapToGlobal(local), button, buttons, mods);
        // Without an explicit time the clock jumps ten seconds per event, so two clicks in a row
        // are not taken for a double click. Tests about double clicks pass their own times; zero
        // cannot be passed as a time because it selects the clock.
        event.setTimestamp(time ? time : (clock += 10'000));
        QApplication::sendEvent(view.get(), &event);
    }
    void click(int row, Qt::KeyboardModifiers mods = {})
    {
        mouse(QEvent::MouseButtonPress, Qt::LeftButton, yOf(row), mods);
        // yOf is evaluated again for the release, so it still hits the same row if the press has
        // scrolled the list.
        mouse(QEvent::MouseButtonRelease, Qt::LeftButton, yOf(row), mods);
    }
    void key(int k, Qt::KeyboardModifiers mods = {})
    {
        QKeyEvent event(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(view.get(), &event);
    }
    // Sends the enter event and then the drop, and returns whether the drop itself was accepted.
    // The enter event must be accepted as a copy for any data passed here, including data the drop
    // then refuses, so a refusal shows only in the return value.
    bool drop(QMimeData& mime, double y)
    {
        const QPointF at(10 * view->scale(), y * view->scale());
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(view.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        QDropEvent event(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(view.get(), &event);
        return event.isAccepted();
    }

    // Declared before view so that it is destroyed after it: members go in reverse order, and the
    // view holds a plain pointer to the queue.
    std::unique_ptr<FakePlaylist> queue;
    std::unique_ptr<PlaylistView> view;
    FakeScroller scroller;
    quint64 clock = 1'000'000;
};

TEST_F(PlaylistViewTest, NumbersArePaddedByTheQueueLength)
{
    // The width is the digit count of the queue length, not of the largest number shown: 250
    // entries give three digits, so 7 becomes "007.". It is a minimum width, so with an empty
    // queue the number 3 still comes out whole as "3.".
    const struct {
        int count;
        bool pad;
        int number;
        const char* text;
    } cases[] = {{9, true, 1, "1."},         {9, true, 9, "9."},     {10, true, 1, "01."},
                 {10, true, 10, "10."},      {250, true, 7, "007."}, {1000, true, 7, "0007."},
                 {10000, true, 1, "00001."}, {250, false, 7, "7."},  {0, true, 3, "3."}};
    for (const auto& c : cases) {
        make(c.count, 10);
        PlaylistRowOptions options = view->rowOptions();
        options.zeroPadNumbers = c.pad;
        view->setRowOptions(options, true);
        EXPECT_EQ(view->numberText(c.number), QString::fromLatin1(c.text)) << c.count << " " << c.number;
    }
}

TEST_F(PlaylistViewTest, SliderFollowsTheQueueAtEverySize)
{
    // The maximum is the entry count minus the visible rows, and it may go negative: 5 entries in
    // 14 rows give -9. The slider is hidden for a maximum of zero or less, so 14 entries in 14
    // rows hide it and 15 show it with a maximum of 1. Scale does not enter into it: 200 entries
    // at scale 2 give 186.
    const struct {
        int count;
        int rows;
        int scale;
        bool hidden;
        int maximum;
    } cases[] = {{5, 14, 1, true, -9},     {14, 14, 1, true, 0}, {15, 14, 1, false, 1},
                 {200, 14, 2, false, 186}, {0, 3, 1, true, -3},  {4, 1, 2, false, 3}};
    for (const auto& c : cases) {
        make(c.count, c.rows, c.scale);
        EXPECT_EQ(view->visibleRows(), c.rows);
        // The frame is in unscaled units while the widget's height is in real pixels, so the two
        // agree only after multiplying by the scale and rounding.
        EXPECT_EQ(view->height(), static_cast<int>(std::lround(view->frame().height() * c.scale)));
        view->updateScroller();
        EXPECT_EQ(scroller.hidden, c.hidden) << c.count;
        EXPECT_EQ(scroller.maximum, c.maximum) << c.count;
        EXPECT_EQ(view->displayOffset(), 0);
    }
}

// Sends one wheel step with only an angle delta, the pixel delta being null as with an ordinary
// mouse wheel. A positive dy scrolls towards the top.
void wheel(PlaylistView& view, int dy)
{
    const QPointF at(5, 5);
    QWheelEvent event(at, view.mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &event);
}

TEST_F(PlaylistViewTest, ScrollsByRowsAndStaysInRange)
{
    // Thirty entries in ten rows make 20 the last valid offset, which is the limit the steps below
    // run into.
    make(30, 10);
    view->updateScroller();
    wheel(*view, 120); // at the top: nothing
    EXPECT_EQ(view->displayOffset(), 0);
    wheel(*view, -1); // any delta moves two rows
    EXPECT_EQ(view->displayOffset(), 2);
    EXPECT_EQ(scroller.value, 2);
    wheel(*view, 0);
    EXPECT_EQ(view->displayOffset(), 2);
    // Twenty steps of two rows would reach 42 from offset 2, so this proves the clamp at 20 rather
    // than an exact landing.
    for (int i = 0; i < 20; ++i)
        wheel(*view, -120);
    EXPECT_EQ(view->displayOffset(), 20);
    wheel(*view, 120);
    EXPECT_EQ(view->displayOffset(), 18);

    // The user drags the knob: the list follows it and leaves it alone.
    scroller.tracking = true;
    scroller.value = 7;
    view->sliderMoved();
    EXPECT_EQ(view->displayOffset(), 7);
    view->scrollDown();
    EXPECT_EQ(scroller.value, 7);
    scroller.tracking = false;

    // The queue shrinks while scrolled: a redraw starts again from the top
    // only at or past the end; updateScroller fills the last page.
    view->scrollToEnd();
    EXPECT_EQ(view->displayOffset(), 20);
    // Offset 20 is still a valid index among 25 entries, so the redraw leaves it, though only five
    // rows are filled. updateScroller then pulls it back to 25 - 10 = 15. With 15 entries that
    // offset equals the count, no entry is left to show, and the redraw alone resets it to 0.
    queue->resize(25);
    (void)view->grab();
    EXPECT_EQ(view->displayOffset(), 20);
    view->updateScroller();
    EXPECT_EQ(view->displayOffset(), 15);
    queue->resize(15);
    (void)view->grab();
    EXPECT_EQ(view->displayOffset(), 0);
    queue->resize(6);
    view->scrollDown();
    EXPECT_EQ(view->displayOffset(), 0);
    view->updateScroller();
    EXPECT_EQ(view->displayOffset(), 0);
    EXPECT_TRUE(scroller.hidden);
}

TEST_F(PlaylistViewTest, ScrollToItemCentresTheActiveEntry)
{
    // An entry out of view is placed half a page down: 100 - 14 / 2 = 93. The result is clamped to
    // the range, so 195 gives 186 instead of 188, and 5 gives 0. An entry already in view does not
    // scroll: at offset 10 rows 10 to 23 show, so entry 20 leaves the offset at 10 although
    // centring would give 13.
    const struct {
        int active;
        int offsetBefore;
        int offsetAfter;
    } cases[] = {{100, 0, 93}, {195, 0, 186}, {5, 0, 0}, {3, 10, 0}, {20, 10, 10}, {199, 186, 186}};
    for (const auto& c : cases) {
        make(200, 14);
        view->updateScroller();
        queue->active = c.active;
        // The starting offset is set the way a user would set it, by changing the slider's value
        // and then reporting the move; the view takes its offset from the slider here.
        scroller.value = c.offsetBefore;
        view->sliderMoved();
        view->scrollToItem();
        EXPECT_EQ(view->displayOffset(), c.offsetAfter) << c.active;
        EXPECT_EQ(scroller.value, c.offsetAfter);
    }
    make(200, 14);
    view->scrollToItem(); // no active entry
    EXPECT_EQ(view->displayOffset(), 0);
}

struct Step {
    int row;
    Qt::KeyboardModifiers mods;
};

TEST_F(PlaylistViewTest, ClickSequencesSelect)
{
    const auto shift = Qt::KeyboardModifiers(Qt::ShiftModifier);
    const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
    // The anchor is the row a shift click extends from. A plain or ctrl click on an entry sets it,
    // even when ctrl deselects that entry, so "ctrl toggles" ends with anchor 1 and only 3
    // selected. A shift click leaves it alone: after ctrl on 4, ctrl and shift on 6 adds 4 to 6 to
    // the existing 0 and the anchor is still 4.
    const struct {
        const char* name;
        std::set<int> before;
        std::vector<Step> steps;
        std::set<int> after;
        std::optional<int> anchor;
    } cases[] = {
        {"plain click replaces", {1, 5}, {{3, {}}}, {3}, 3},
        {"shift before any anchor clears only", {1}, {{4, shift}}, {}, std::nullopt},
        {"shift range", {}, {{2, {}}, {6, shift}}, {2, 3, 4, 5, 6}, 2},
        {"shift range upwards", {}, {{6, {}}, {2, shift}}, {2, 3, 4, 5, 6}, 6},
        {"shift replaces the selection", {9}, {{2, {}}, {9, {}}, {7, shift}}, {7, 8, 9}, 9},
        {"ctrl shift adds the range", {}, {{0, {}}, {4, ctrl}, {6, ctrl | shift}}, {0, 4, 5, 6}, 4},
        {"ctrl toggles", {}, {{1, {}}, {3, ctrl}, {1, ctrl}}, {3}, 1},
        {"click on a row of a group leaves one", {}, {{1, {}}, {4, shift}, {2, {}}}, {2}, 2},
        {"click below the last row", {2}, {{12, {}}}, {2}, std::nullopt},
    };
    for (const auto& c : cases) {
        make(10, 14);
        for (int r : c.before)
            queue->select({r});
        for (const Step& s : c.steps)
            click(s.row, s.mods);
        EXPECT_EQ(queue->selection(), c.after) << c.name;
        EXPECT_EQ(view->lastSelectedItem(), c.anchor) << c.name;
        // False once the click is over even where five entries are selected, so it does not tell
        // how large the selection is.
        EXPECT_FALSE(view->isMultipleItemsSelected()) << c.name;
    }
}

// The press cannot yet tell a click from the start of a drag. Reducing the selection at once would
// leave a drag with a single row to carry, so the reduction to the clicked row waits for a release
// without movement.
TEST_F(PlaylistViewTest, PressOnAGroupKeepsItUntilRelease)
{
    make(10, 14);
    queue->select({2, 3, 4});
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, yOf(3));
    EXPECT_EQ(queue->selection(), (std::set<int>{2, 3, 4}));
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, yOf(3));
    EXPECT_EQ(queue->selection(), (std::set<int>{3}));
}

TEST_F(PlaylistViewTest, DoubleClickActivatesAndATripleDoesNothing)
{
    make(10, 14);
    const double y = yOf(4);
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, y, {}, 5000);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, y, {}, 5050);
    // The second click arrives here both as a press and as a double-click event with the same
    // timestamp. The two together must activate the entry once, not twice.
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, y, {}, 5100);
    mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, y, {}, 5100);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, y, {}, 5150);
    // A copy, not a reference, so the size taken here can be compared with the log after the third
    // click.
    const auto calls = queue->calls;
    EXPECT_EQ(queue->selection(), (std::set<int>{4}));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "activate 4"), 1);
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, y, {}, 5200);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, y, {}, 5250);
    EXPECT_EQ(queue->calls.size(), calls.size() + 2); // the release's reduce only
    // Slow clicks are two single clicks.
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, yOf(6), {}, 60000);
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, yOf(6), {}, 60000 + 5000);
    EXPECT_EQ(std::count(queue->calls.begin(), queue->calls.end(), "activate 6"), 0);
}

TEST_F(PlaylistViewTest, TheDoubleClickEventAloneIsTheSecondClick)
{
    // What Qt delivers for a double click: press, release, double click,
    // release (no second press).
    make(10, 14);
    const double y = yOf(5);
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, y, {}, 7000);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, y, {}, 7050);
    mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, y, {}, 7100);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, y, {}, 7150);
    EXPECT_EQ(std::count(queue->calls.begin(), queue->calls.end(), "activate 5"), 1);
    EXPECT_EQ(queue->selection(), (std::set<int>{5}));
}

// Only releases are sent, so both the selection change and the menu request hang on the right
// button's release. A row inside the selection keeps the whole group for the menu, a row outside
// replaces it, and ctrl toggles the row, which here empties the selection but still asks for a
// menu.
TEST_F(PlaylistViewTest, RightClickSelectsAndAsksForTheMenu)
{
    make(10, 14);
    queue->select({1, 2});
    mouse(QEvent::MouseButtonRelease, Qt::RightButton, yOf(2));
    EXPECT_EQ(queue->selection(), (std::set<int>{1, 2}));
    ASSERT_EQ(queue->menus.size(), 1u);
    mouse(QEvent::MouseButtonRelease, Qt::RightButton, yOf(5));
    EXPECT_EQ(queue->selection(), (std::set<int>{5}));
    mouse(QEvent::MouseButtonRelease, Qt::RightButton, yOf(5), Qt::ControlModifier);
    EXPECT_EQ(queue->selection(), (std::set<int>{}));
    const auto before = queue->calls.size();
    // Row 11 lies below the ten entries: neither the selection nor the menu count may change, so
    // the total stays at the three earlier requests.
    mouse(QEvent::MouseButtonRelease, Qt::RightButton, yOf(11));
    EXPECT_EQ(queue->calls.size(), before);
    EXPECT_EQ(queue->menus.size(), 3u);
}

TEST_F(PlaylistViewTest, DraggingMovesTheSelectedBlock)
{
    make(10, 8);
    click(3);
    click(4, Qt::ShiftModifier);
    // The grabbed row is the second of the block, so the block's position has to be worked out
    // from the pointer's movement, not by putting its first row under the pointer.
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, yOf(4), {});
    mouse(QEvent::MouseMove, Qt::LeftButton, yOf(5));
    // One row down takes entries 3 and 4 to rows 4 and 5, and the entry they passed, 5, ends at
    // row 3. The selection travels with the entries, and itemClickedIndex follows the grabbed one
    // from 4 to 5.
    EXPECT_EQ(queue->selection(), (std::set<int>{4, 5}));
    EXPECT_EQ(queue->items[4].path, QStringLiteral("/music/3.mp3"));
    EXPECT_EQ(queue->items[3].path, QStringLiteral("/music/5.mp3"));
    EXPECT_EQ(view->itemClickedIndex(), 5);
    EXPECT_TRUE(view->isItemsMoving());
    mouse(QEvent::MouseMove, Qt::LeftButton, yOf(4));
    EXPECT_EQ(queue->selection(), (std::set<int>{3, 4}));
    EXPECT_EQ(view->itemClickedIndex(), 4);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, yOf(4));
    EXPECT_FALSE(view->isItemsMoving());
    // After a drag the release keeps the group selected, unlike the release of a plain click on a
    // group, which leaves one row.
    EXPECT_EQ(queue->selection(), (std::set<int>{3, 4}));
}

// A fast move reaches the view as few motion events with big jumps: the
// grabbed rows land on the row under the pointer all the same.
TEST_F(PlaylistViewTest, AFastDragPutsTheGrabbedRowsUnderThePointer)
{
    // The whole block stays inside the list: of the two rows 9 and 10, pulled to row 14 and then
    // 19, the last stops at 14 and the first therefore at 13. Being held at an edge loses nothing:
    // the row pulled to 0 and then to 9 ends at 9, because its place comes from the pointer and
    // not from a sum of steps.
    const struct {
        const char* what;
        std::vector<int> selected; // before the press, the press on the first
        std::vector<int> motions; // rows under the pointer, one event each
        std::vector<int> selectedAfter;
        int firstMovedTo; // where the entry first selected ends
    } cases[] = {
        {"one row down ten", {2}, {12}, {12}, 12},
        {"one row down and back up", {2}, {13, 5}, {5}, 5},
        {"a block up seven", {9, 10, 11}, {2}, {2, 3, 4}, 2},
        {"a block held at the bottom", {9, 10}, {14, 19}, {13, 14}, 13},
        {"a row held at the top, then down", {4}, {0, 9}, {9}, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make(15, 15);
        click(c.selected.front());
        if (c.selected.size() > 1)
            click(c.selected.back(), Qt::ShiftModifier);
        // The path is kept by value before the drag, because afterwards the same index holds a
        // different entry.
        const QString grabbed = queue->items[std::size_t(c.selected.front())].path;
        mouse(QEvent::MouseButtonPress, Qt::LeftButton, yOf(c.selected.front()));
        for (const int row : c.motions)
            mouse(QEvent::MouseMove, Qt::LeftButton, yOf(row));
        EXPECT_EQ(queue->selection(), std::set<int>(c.selectedAfter.begin(), c.selectedAfter.end()));
        EXPECT_EQ(queue->items[std::size_t(c.firstMovedTo)].path, grabbed);
        mouse(QEvent::MouseButtonRelease, Qt::LeftButton, yOf(c.motions.back()));
    }
}

TEST_F(PlaylistViewTest, DraggingAtTheEdges)
{
    // The last entry selected: nothing moves, the grabbed row still follows.
    make(6, 8);
    click(5);
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, yOf(4));
    queue->select({5});
    mouse(QEvent::MouseMove, Qt::LeftButton, yOf(5));
    EXPECT_EQ(view->itemClickedIndex(), 5);
    EXPECT_EQ(std::count_if(queue->calls.begin(), queue->calls.end(),
                            [](const std::string& c) { return c.rfind("swap", 0) == 0; }),
              0);

    // In the top 10 pixels at the top of the list: the grabbed row becomes 0.
    make(30, 8);
    click(2);
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, yOf(2));
    mouse(QEvent::MouseMove, Qt::LeftButton, 1);
    EXPECT_EQ(view->displayOffset(), 0);
    EXPECT_EQ(view->itemClickedIndex(), 0);

    // Below the view on the last page: moving ends for this drag.
    make(30, 8);
    view->scrollToEnd();
    click(25);
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, yOf(25));
    // Thirty entries in eight rows end at offset 22, so there is nothing left to scroll to. The
    // grabbed index becomes 30, one past the last entry, and later moves within the same drag
    // change nothing, even back over row 23.
    mouse(QEvent::MouseMove, Qt::LeftButton, view->frame().height() + 5);
    EXPECT_EQ(view->displayOffset(), 22);
    EXPECT_EQ(view->itemClickedIndex(), 30);
    const auto swaps = queue->calls.size();
    mouse(QEvent::MouseMove, Qt::LeftButton, yOf(23));
    EXPECT_EQ(queue->calls.size(), swaps);
}

TEST_F(PlaylistViewTest, KeySequences)
{
    // With no selected row in view, the arrows start from the first visible row: at offset 5, up
    // selects 4 and scrolls to it, and down selects 6 without scrolling. Ctrl down swaps from the
    // bottom of the block, 3 with 4 and then 2 with 3, so the order inside it survives. Ctrl up
    // does nothing as soon as one selected entry is at the top: with 0 and 3 selected, 3 stays
    // too.
    const struct {
        const char* name;
        int count;
        int offset;
        std::set<int> before;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
        std::set<int> after;
        int offsetAfter;
        std::vector<std::string> calls; // the delegate calls other than (de)selections
    } cases[] = {
        {"up with nothing in view at the top", 30, 0, {}, {{Qt::Key_Up, {}}}, {0}, 0, {}},
        {"up with nothing in view", 30, 5, {}, {{Qt::Key_Up, {}}}, {4}, 4, {}},
        {"down with nothing in view", 30, 5, {}, {{Qt::Key_Down, {}}}, {6}, 5, {}},
        {"down off the page scrolls", 30, 0, {7}, {{Qt::Key_Down, {}}}, {8}, 1, {}},
        {"shift down grows", 30, 0, {2}, {{Qt::Key_Down, Qt::ShiftModifier}}, {2, 3}, 0, {}},
        {"page down is one row", 30, 0, {}, {{Qt::Key_PageDown, {}}}, {}, 1, {}},
        {"page up is one row", 30, 4, {}, {{Qt::Key_PageUp, {}}}, {}, 3, {}},
        {"end then home", 30, 0, {}, {{Qt::Key_End, {}}, {Qt::Key_Home, {}}}, {}, 0, {}},
        {"end", 30, 0, {}, {{Qt::Key_End, {}}}, {}, 22, {}},
        {"return activates the first", 30, 0, {3, 5}, {{Qt::Key_Return, {}}}, {3, 5}, 0, {"activate 3"}},
        {"enter with nothing selected", 30, 0, {}, {{Qt::Key_Enter, Qt::KeypadModifier}}, {}, 0, {}},
        {"ctrl down moves", 30, 0, {2, 3}, {{Qt::Key_Down, Qt::ControlModifier}}, {3, 4}, 0, {"swap 3 4", "swap 2 3"}},
        {"ctrl up at the top", 30, 0, {0, 3}, {{Qt::Key_Up, Qt::ControlModifier}}, {0, 3}, 0, {}},
        {"ctrl down with one entry", 1, 0, {}, {{Qt::Key_Down, Qt::ControlModifier}}, {}, 0, {}},
        {"other keys only redraw",
         30,
         0,
         {1},
         {{Qt::Key_Delete, {}}, {Qt::Key_A, {}}, {Qt::Key_Escape, {}}},
         {1},
         0,
         {}},
    };
    for (const auto& c : cases) {
        make(c.count, 8);
        view->updateScroller();
        scroller.value = c.offset;
        view->sliderMoved();
        // Selected after the offset is set, so the keys are the first thing that makes the view
        // react to this selection.
        for (int r : c.before)
            queue->select({r});
        for (const auto& [k, mods] : c.keys)
            key(k, mods);
        EXPECT_EQ(queue->selection(), c.after) << c.name;
        EXPECT_EQ(view->displayOffset(), c.offsetAfter) << c.name;
        std::vector<std::string> other;
        // rfind with position 0 matches only at the start of the string, so "select" does not
        // catch "deselect" and both have to be tested.
        for (const auto& call : queue->calls)
            if (call.rfind("select", 0) != 0 && call.rfind("deselect", 0) != 0)
                other.push_back(call);
        EXPECT_EQ(other, c.calls) << c.name;
    }
}

// Accepting a ShortcutOverride makes Qt deliver the key to this widget instead of triggering a
// shortcut bound to it. Plain and shifted navigation keys are claimed; ctrl or alt with an arrow,
// Delete, Ctrl+A and Escape are left for shortcuts elsewhere. The view has no data source here, so
// the answer has to come from the key and modifiers alone.
TEST(PlaylistViewKeys, ShortcutOverrideOnlyForTheListsOwnKeys)
{
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        bool taken;
    } cases[] = {{Qt::Key_Return, {}, true},
                 {Qt::Key_Enter, Qt::KeypadModifier, true},
                 {Qt::Key_Home, {}, true},
                 {Qt::Key_End, Qt::ShiftModifier, true},
                 {Qt::Key_PageUp, {}, true},
                 {Qt::Key_PageDown, {}, true},
                 {Qt::Key_Up, {}, true},
                 {Qt::Key_Down, Qt::ShiftModifier, true},
                 {Qt::Key_Down, Qt::ControlModifier, false},
                 {Qt::Key_Up, Qt::AltModifier, false},
                 {Qt::Key_Up, Qt::ShiftModifier | Qt::ControlModifier, false},
                 {Qt::Key_Delete, {}, false},
                 {Qt::Key_A, Qt::ControlModifier, false},
                 {Qt::Key_Escape, {}, false}};
    PlaylistView view;
    for (const auto& c : cases) {
        QKeyEvent event(QEvent::ShortcutOverride, c.key, c.mods);
        // A new event starts out accepted, so without this an event the view never touched would
        // count as taken.
        event.ignore();
        QApplication::sendEvent(&view, &event);
        EXPECT_EQ(event.isAccepted(), c.taken) << c.key << " " << c.mods;
    }
}

TEST_F(PlaylistViewTest, DropsInsertAtTheRowUnderThePointer)
{
    make(5, 8);
    // The reader returns nullopt for data without a readable library payload, and for the plain
    // file drops below the view then goes by the URLs. Otherwise the returned paths are what gets
    // inserted.
    view->setLibraryRowsReader([](const QMimeData& mime) -> std::optional<QStringList> {
        const auto payload = MLClipboardCodec::read(mime);
        if (!payload)
            return std::nullopt;
        return MLClipboardCodec::dropPaths(*payload);
    });

    QMimeData files;
    // Only local files are taken from a URL list, in their given order and as decoded paths, so
    // the blank in the last name survives and the ftp entry disappears without spoiling the drop.
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/m/a.mp3")), QUrl(QStringLiteral("ftp://h/b.mp3")),
                   QUrl::fromLocalFile(QStringLiteral("/m/c d.flac"))});
    EXPECT_TRUE(drop(files, yOf(2)));
    ASSERT_EQ(queue->inserts.size(), 1u);
    EXPECT_EQ(queue->inserts[0].first, (QStringList{QStringLiteral("/m/a.mp3"), QStringLiteral("/m/c d.flac")}));
    EXPECT_EQ(queue->inserts[0].second, 2);

    EXPECT_TRUE(drop(files, yOf(7))); // below the last row: the index goes on as is
    EXPECT_EQ(queue->inserts.back().second, 7);

    MLClipboardCodec::Payload payload;
    payload.items = {{std::nullopt, QStringLiteral("/lib/x.mp3"), {}},
                     {std::nullopt, {}, QStringLiteral("https://radio/y")},
                     {std::nullopt, {}, QStringLiteral("ftp://radio/z")}};
    QMimeData rows;
    MLClipboardCodec::write(rows, payload);
    // The data carries both library rows and a file URL. The rows win and the URL is not inserted
    // in addition, so one drag cannot add its entries twice.
    rows.setUrls({QUrl::fromLocalFile(QStringLiteral("/ignored.mp3"))});
    EXPECT_TRUE(drop(rows, yOf(0)));
    EXPECT_EQ(queue->inserts.back().first,
              (QStringList{QStringLiteral("/lib/x.mp3"), QStringLiteral("https://radio/y")}));
    EXPECT_EQ(queue->inserts.back().second, 0);

    const auto before = queue->inserts.size();
    QMimeData bad;
    // Valid JSON, but the path is a number, so the payload does not read. The drop is refused as a
    // whole and nothing is inserted.
    bad.setData(MLClipboardCodec::mimeType(), "{\"source\":\"songs\",\"items\":[{\"path\":5}]}");
    EXPECT_FALSE(drop(bad, yOf(1)));
    QMimeData remoteOnly;
    // A web address in a plain URL list is refused, although the same scheme was inserted above
    // when it came from a library row.
    remoteOnly.setUrls({QUrl(QStringLiteral("https://example.org/a.mp3"))});
    EXPECT_FALSE(drop(remoteOnly, yOf(1)));
    QMimeData text;
    text.setText(QStringLiteral("/m/a.mp3"));
    EXPECT_FALSE(drop(text, yOf(1)));
    QMimeData empty;
    EXPECT_FALSE(drop(empty, yOf(1)));
    EXPECT_EQ(queue->inserts.size(), before);
}

TEST_F(PlaylistViewTest, SelectionRefreshesAreCoalesced)
{
    make(500, 8);
    int refreshes = 0;
    view->setSelectionChangedHandler([&refreshes] { ++refreshes; });
    click(0);
    // Row 499 is far below the eight visible rows. The event is sent straight to the view, so its
    // y can lie outside the widget and still be turned into a row.
    click(499, Qt::ShiftModifier);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(refreshes, 0);
    // The handler runs from the event loop, so the two clicks and the key press end in a single
    // call however many entries changed. A new change after that call schedules another one.
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(queue->selection().size(), 500u);
    key(Qt::Key_Up);
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 2);
}

// Drops the alpha byte so that a pixel compares directly with a 0xRRGGBB constant. The coordinates
// are image pixels, so callers multiply row heights by the scale themselves.
QRgb pixelAt(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

TEST_F(PlaylistViewTest, DrawsRowsInTheSkinsColours)
{
    // The skin files have to be in place before skin() is used below, since the colours and the
    // font name checked there come from them.
    skins::writeCodedSheet(skinDir, skins::sheetRecipe("PLEDIT"));
    skins::writeFile(skinDir / "pledit.txt", "[Text]\r\nNormal=#102030\r\nCurrent=#405060\r\nNormalBG=#0000AA\r\n"
                                             "SelectedBG=#00AA00\r\nFont=NoSuchFontAnywhere\r\n");
    for (int scale : {1, 2}) {
        make(3, 5, scale);
        // Text drawn without smoothing has the pen's colour exactly, in any
        // font: smoothed, a thin stem may cover no pixel fully.
        view->setRowOptions(view->rowOptions(), false);
        view->reloadSkin(skin());
        EXPECT_EQ(view->rowDrawer().textColor, QColor(0x10, 0x20, 0x30));
        // The options keep the name the skin asked for, while the widget's font holds the
        // substitute, so the two differ when a font is missing.
        EXPECT_EQ(view->rowOptions().fontName, QStringLiteral("NoSuchFontAnywhere"));
        EXPECT_EQ(view->font().family(), QStringLiteral("Arial")); // missing font: Arial at the same size
        queue->select({1});
        queue->active = 2;
        queue->items[0].duration = 59;
        const QImage image = view->grab().toImage();
        // rowHeight is unscaled and the grabbed image is not, so h is the height of one row in
        // image pixels. Row 4 starts at h * 4, below the three entries, which is why that pixel
        // shows the empty background.
        const int h = view->rowHeight() * scale;
        EXPECT_EQ(pixelAt(image, 1, h / 2), 0x0000AAu); // ordinary row background
        EXPECT_EQ(pixelAt(image, 1, h + h / 2), 0x00AA00u); // selected row
        EXPECT_EQ(pixelAt(image, image.width() - 1, h * 4), 0x0000AAu); // empty rows
        // Looks for at least one pixel of exactly this colour inside one row, with the upper
        // bounds excluded. The first quarter of the width catches the number and title, the last
        // quarter the duration, so a missing duration shows up as no text colour there.
        const auto rowHas = [&](int row, QRgb colour, int x0, int x1) {
            for (int y = row * h; y < (row + 1) * h; ++y)
                for (int x = x0; x < x1; ++x)
                    if (pixelAt(image, x, y) == colour)
                        return true;
            return false;
        };
        EXPECT_TRUE(rowHas(0, 0x102030, 0, image.width() / 4));
        EXPECT_TRUE(rowHas(0, 0x102030, image.width() * 3 / 4, image.width())); // the duration
        EXPECT_FALSE(rowHas(1, 0x102030, image.width() * 3 / 4, image.width())); // no duration
        EXPECT_TRUE(rowHas(2, 0x405060, 0, image.width() / 4));
        EXPECT_FALSE(rowHas(2, 0x102030, 0, image.width()));
    }
}

TEST(PlaylistViewText, LongLinesAreCutExactlyAsElidingTheWholeLine)
{
    // Long lines are only partly laid out; what shows must not change.
    const QString words = QStringLiteral(" - a rather long title that never fits the row of the playlist");
    // These lines stress cutting a long line before measuring it. A cut must not fall inside a
    // cluster of marks, a joined emoji or a surrogate pair, and length says little about width:
    // the joiner line has 1000 code units before its tail but only half as many visible letters.
    // Empty and short lines cover the case where nothing is cut.
    const struct {
        const char* name;
        QString line;
    } lines[] = {
        {"empty", QString()},
        {"short", QStringLiteral("7. Short")},
        {"long", QStringLiteral("12345. Artist") + words.repeated(6)},
        {"no blanks", QStringLiteral("W").repeated(400)},
        {"combining marks", QStringLiteral("a\u0301\u0323\u0308").repeated(200)},
        {"zero-width joiners", QStringLiteral("x\u200D").repeated(500) + QStringLiteral("tail")},
        {"Devanagari", QStringLiteral("\u0915\u094D\u0937\u093F ").repeated(150)},
        {"Arabic", QStringLiteral("\u0627\u0644\u0639\u0631\u0628\u064A\u0629 ").repeated(100)},
        {"CJK", QStringLiteral("\u6F22\u5B57\u4EEE\u540D").repeated(100)},
        {"emoji", QString::fromUcs4(U"\U0001F44D\U0001F3FD\U0001F468\u200D\U0001F469 ").repeated(100)},
    };
    // At 7 pixels in a room of 1000 far more characters fit than at 30 pixels in 211, so the part
    // laid out has to depend on font and room. Rooms of 0 and 5 cover widths with little or no
    // space for even the ellipsis.
    for (int pixelSize : {12, 7, 30}) {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(pixelSize);
        const QFontMetricsF metrics(font);
        for (const auto& l : lines) {
            for (double room : {0.0, 5.0, 211.0, 243.0, 1000.0}) {
                EXPECT_EQ(PlaylistRowDrawer::elideLine(metrics, l.line, room),
                          metrics.elidedText(l.line, Qt::ElideRight, room))
                    << l.name << " at " << pixelSize << " px in " << room;
            }
        }
    }
}

TEST_F(PlaylistViewTest, RowsAreArialsLineBoxWhicheverFontDrawsThem)
{
    // The design's rows whatever stands in for the font: Arial itself, a
    // metric twin, a stand-in with a taller box, or no font of that name.
    QStringList fonts = {QStringLiteral("Arial"), QStringLiteral("NoSuchFontAnywhere")};
    const QStringList installed = QFontDatabase::families();
    // At most four installed families are added, to keep the run short. Which ones they are
    // depends on the machine, so the expected heights must hold for an arbitrary font.
    for (qsizetype i = 0; i < installed.size() && i < 4; ++i)
        fonts << installed[i];
    const struct {
        int size;
        int height;
    } sizes[] = {{12, 13}, {10, 11}, {8, 9}, {16, 18}, {24, 27}};
    make(3, 5);
    view->reloadSkin(skin());
    PlaylistRowOptions options = view->rowOptions();
    queue->active = 1;
    for (const QString& font : fonts) {
        options.fontName = font;
        for (const auto& s : sizes) {
            options.textSize = s.size;
            view->setRowOptions(options, false);
            EXPECT_EQ(view->rowHeight(), s.height) << qPrintable(font) << " at " << s.size;
        }
        // The default playlist's list (58 pixels high) shows four rows at 12.
        options.textSize = 12;
        view->setRowOptions(options, false);
        view->setFrame(0, 0, 243, 58);
        EXPECT_EQ(view->visibleRows(), 4) << qPrintable(font);
        // The active row's text stays inside its own row.
        const QImage image = view->grab().toImage();
        const int h = view->rowHeight();
        int inside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (pixelAt(image, x, y) == 0xFFFFFFu) {
                    EXPECT_TRUE(y >= h && y < 2 * h) << qPrintable(font) << " at y " << y;
                    ++inside;
                }
        // Without this the check above would also pass if no white text had been drawn at all.
        EXPECT_GT(inside, 0) << qPrintable(font);
    }
}

TEST_F(PlaylistViewTest, WithoutPleditTheDefaultsAndATinyFontStillWork)
{
    make(3, 5);
    view->reloadSkin(skin());
    EXPECT_EQ(view->rowDrawer().textColor, QColor(0, 255, 0));
    EXPECT_EQ(view->rowDrawer().selectedBackgroundColor, QColor(0, 0, 198));
    EXPECT_EQ(view->rowOptions().fontName, QStringLiteral("Arial"));
    // Zero and negative sizes are raised to a one-pixel font, and the row height stays at least 1,
    // so working out rows from a height never divides by zero. The slider update, the redraw and
    // the click then run through that arithmetic.
    for (int size : {0, -4}) {
        PlaylistRowOptions options = view->rowOptions();
        options.textSize = size;
        view->setRowOptions(options, true);
        EXPECT_GE(view->rowHeight(), 1);
        EXPECT_EQ(view->font().pixelSize(), 1);
        view->updateScroller();
        (void)view->grab();
        click(0);
    }
}

} // namespace
} // namespace kavio::test
