// SPDX-License-Identifier: GPL-3.0-or-later
#include "ControlTestSupport.h"

#include "skin/PopupButton.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>

#include <memory>

namespace kavio::test {
namespace {

// A widget beside the strip that takes presses, to see they still arrive.
class PressCounter : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    // Qt offers a mouse press that a widget leaves unaccepted to its parent. Accepting it here
    // ends its journey, so the count stands for presses that were really delivered to this widget.
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        event->accept();
    }
};

// The closed strip's place in the host: its bottom edge lies at 86 + 18 = 104. Opening keeps that
// edge and grows upwards, so three items of 18 pixels reach from 50 to 104.
constexpr QRectF kBase{11, 86, 25, 18};
// Host points (the owner's top-down coordinates) over the open strip's items.
constexpr QPointF kItem0{20, 95};
// With the strip open over 50 to 104, item 1 fills the row from 68 to 86, and 77 is its middle.
// Before opening, this point lies above the strip.
constexpr QPointF kItem1{20, 77};
constexpr QPointF kItem2{20, 59};
// Clear of the strip in both its states, but inside the press counter, which covers x 150 to 250
// and y 0 to 50.
constexpr QPointF kOutside{200, 20};

// Builds a three-item strip and a sibling widget in the same host. Tests drive the strip with
// synthetic mouse events in host coordinates and read the outcome from the item numbers collected
// in `reported`.
class PopupButtonTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        pledit = writeSheet("PLEDIT");
        strip = new PopupButton(&host);
        const SkinImage sheet = skin().sheet(QStringLiteral("PLEDIT"));
        strip->separator = Sprite::cut(sheet, 48, 111, 3, 54);
        // Item 0 is the lowest one on screen, and it uses the sheet's row at 149. The descending
        // order therefore makes index and height on screen agree: 149, 130, 111 for items 0, 1, 2.
        for (int y : {149, 130, 111}) {
            strip->normalImages.push_back(Sprite::cut(sheet, 0, y, 22, 18));
            strip->selectedImages.push_back(Sprite::cut(sheet, 23, y, 22, 18));
        }
        // The current frame and the one to return to are separate values, and the owner sets both.
        // Closing restores `baseFrame`, so setting only the frame would send the strip to a stale
        // place.
        strip->setFrame(kBase);
        strip->baseFrame = kBase;
        strip->onAction = [this](int i) { reported.push_back(i); };
        strip->show();
        elsewhere = new PressCounter(&host);
        elsewhere->setGeometry(150, 0, 100, 50);
        elsewhere->show();
    }

    // A mouse event at a point of the host, delivered to `target` (the strip
    // unless given) as the window would after its implicit grab.
    void send(QEvent::Type type, QPointF hostPoint, Qt::MouseButtons buttons, QWidget* target = nullptr)
    {
        target = target ? target : strip;
        const QPointF global = host.mapToGlobal(hostPoint);
        // The local point is worked out at each send, because the strip's top edge moves when it
        // opens. Host y 95 is local y 9 while closed (95 - 86) and 45 once three items show (95 -
        // 50).
        const QPointF local = target->mapFromGlobal(global);
        // Qt's move events name no causing button. Whether a move is a drag shows only in
        // `buttons`, the set held down.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    void press(QPointF p) { send(QEvent::MouseButtonPress, p, Qt::LeftButton); }
    // `buttons` describes the state after the event, so a release of the sole button carries an
    // empty set.
    void release(QPointF p) { send(QEvent::MouseButtonRelease, p, Qt::NoButton); }

    int pledit = 0;
    PopupButton* strip = nullptr;
    PressCounter* elsewhere = nullptr;
    std::vector<int> reported;
};

// The open frame keeps x, width and bottom edge, and its top is the bottom less 18 per item. For
// four items that is 104 - 72 = 32; a single item leaves the frame as it was.
TEST_F(PopupButtonTest, OpensUpwardsFromTheClosedButtonAndReturnsToItsBaseFrame)
{
    const struct {
        QRectF base;
        int items;
        QRectF open;
    } cases[] = {
        {{11, 86, 25, 18}, 3, {11, 50, 25, 54}},
        {{40, 86, 25, 18}, 4, {40, 32, 25, 72}},
        {{5, 40, 25, 18}, 1, {5, 40, 25, 18}},
    };
    for (const auto& c : cases) {
        // The number of items follows from the image lists, so both are resized together to keep
        // normal and selected images paired.
        strip->normalImages.resize(c.items);
        strip->selectedImages.resize(c.items);
        strip->baseFrame = c.base;
        strip->setFrame(c.base);
        // The tracking area and the monitor belong to the open state alone. They must appear on
        // opening and go again on closing, or a closed strip would go on watching the mouse.
        EXPECT_FALSE(strip->hasTrackingArea());
        EXPECT_FALSE(strip->hasMonitor());
        strip->setMenuIsOpened(true);
        EXPECT_EQ(strip->frame(), c.open) << c.items;
        EXPECT_TRUE(strip->hasTrackingArea());
        EXPECT_TRUE(strip->hasMonitor());
        strip->setMenuIsOpened(false);
        EXPECT_EQ(strip->frame(), c.base) << c.items;
        EXPECT_FALSE(strip->hasTrackingArea());
        EXPECT_FALSE(strip->hasMonitor());
    }
}

// Rows are half-open: 17.9 is still item 0 while 18 is already item 1, and 54 lies past the third
// row. The point at y -0.1 guards against rounding towards zero, which would turn -0.1 / 18 into
// item 0.
TEST_F(PopupButtonTest, ItemIndexCountsEighteenPixelRowsFromTheBottom)
{
    strip->setMenuIsOpened(true);
    const struct {
        QPointF p; // strip space, y up
        std::optional<int> item;
    } cases[] = {{{0, 0}, 0},   {{24.9, 17.9}, 0}, {{3, 18}, 1},    {{3, 53.9}, 2},
                 {{3, 54}, {}}, {{25, 5}, {}},     {{-0.1, 5}, {}}, {{3, -0.1}, {}}};
    for (const auto& c : cases)
        EXPECT_EQ(strip->itemIndex(c.p), c.item) << c.p.x() << "," << c.p.y();
}

// Move has no button held and Drag has the left one held. PressElsewhere goes to the sibling
// widget instead of the strip.
enum class Act { Press, Release, Move, Drag, Leave, PressElsewhere };
struct Step {
    Act act;
    QPointF at;
};
// One scripted run: the steps are sent in order, then the reported items, the open state and the
// sibling's press count are compared once at the end.
struct SequenceCase {
    const char* name;
    bool oldSchool;
    std::vector<Step> steps;
    std::vector<int> reported;
    bool openAtEnd;
    int pressesElsewhere;
};

class PopupButtonSequence : public PopupButtonTest, public ::testing::WithParamInterface<SequenceCase> { };

TEST_P(PopupButtonSequence, ReportsTheChosenItem)
{
    const SequenceCase& c = GetParam();
    strip->oldSchoolStyle = c.oldSchool;
    for (const Step& s : c.steps) {
        switch (s.act) {
        case Act::Press:
            press(s.at);
            break;
        case Act::Release:
            release(s.at);
            break;
        case Act::Move:
            send(QEvent::MouseMove, s.at, Qt::NoButton);
            break;
        case Act::Drag:
            send(QEvent::MouseMove, s.at, Qt::LeftButton);
            break;
        // A leave event carries no position here, so the step's point is unused.
        case Act::Leave: {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(strip, &leave);
            break;
        }
        case Act::PressElsewhere:
            // The strip is not the receiver of this event. It has to notice the press by watching,
            // and must let it through to the widget it was meant for.
            send(QEvent::MouseButtonPress, s.at, Qt::LeftButton, elsewhere);
            break;
        }
    }
    EXPECT_EQ(reported, c.reported);
    EXPECT_EQ(strip->menuIsOpened(), c.openAtEnd);
    EXPECT_EQ(elsewhere->presses, c.pressesElsewhere);
    // Closing has to clear the whole interaction, not just hide the items. A leftover highlight or
    // pending click would affect the next press.
    if (!c.openAtEnd) {
        EXPECT_EQ(strip->frame(), kBase);
        EXPECT_FALSE(strip->selectedItem);
        EXPECT_FALSE(strip->waitingForClick);
    }
}

// A click reports the highlighted item, not the one under the pointer. In clickModeIgnoresDrags
// the drag to item 2 leaves the highlight on item 0, so the second click at item 2 reports 0.
// After a leave nothing is highlighted, and the same click only closes. In the old-school style
// one press, drag and release makes the whole choice. The case names become test names, so they
// may hold only characters that GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(
    Cases, PopupButtonSequence,
    ::testing::Values(
        SequenceCase{
            "clickOpensAndTheReleaseLeavesItOpen", false, {{Act::Press, kItem0}, {Act::Release, kItem0}}, {}, true, 0},
        SequenceCase{"clickMoveClickReportsTheMiddleItem",
                     false,
                     {{Act::Press, kItem0},
                      {Act::Release, kItem0},
                      {Act::Move, kItem1},
                      {Act::Press, kItem1},
                      {Act::Release, kItem1}},
                     {1},
                     false,
                     0},
        SequenceCase{"clickModeIgnoresDrags",
                     false,
                     {{Act::Press, kItem0},
                      {Act::Drag, kItem2},
                      {Act::Release, kItem2},
                      {Act::Press, kItem2},
                      {Act::Release, kItem2}},
                     {0},
                     false,
                     0},
        SequenceCase{"leavingClearsTheHighlightSoTheClickReportsNothing",
                     false,
                     {{Act::Press, kItem0},
                      {Act::Release, kItem0},
                      {Act::Move, kItem2},
                      {Act::Leave, kOutside},
                      {Act::Press, kItem2},
                      {Act::Release, kItem2}},
                     {},
                     false,
                     0},
        SequenceCase{
            "aPressElsewhereClosesWithoutAReportAndStillArrives",
            false,
            {{Act::Press, kItem0}, {Act::Release, kItem0}, {Act::Move, kItem1}, {Act::PressElsewhere, kOutside}},
            {},
            false,
            1},
        SequenceCase{"oldSchoolPressAndReleaseReportsItemZero",
                     true,
                     {{Act::Press, kItem0}, {Act::Release, kItem0}},
                     {0},
                     false,
                     0},
        SequenceCase{"oldSchoolDragMovesTheHighlight",
                     true,
                     {{Act::Press, kItem0}, {Act::Drag, kItem1}, {Act::Drag, kItem2}, {Act::Release, kItem2}},
                     {2},
                     false,
                     0},
        SequenceCase{"oldSchoolIgnoresPlainMoves",
                     true,
                     {{Act::Press, kItem0}, {Act::Move, kItem2}, {Act::Release, kItem2}},
                     {0},
                     false,
                     0},
        SequenceCase{"oldSchoolReleaseOutsideReportsNothing",
                     true,
                     {{Act::Press, kItem0}, {Act::Drag, kOutside}, {Act::Release, kOutside}},
                     {},
                     false,
                     0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PopupButtonTest, DrawsNothingClosedAndTheSeparatorAndItemsOpen)
{
    EXPECT_TRUE(showsNothing(renderAlone(*strip), QRect(0, 0, 25, 18), 1));
    strip->setMenuIsOpened(true);
    strip->selectedItem = 1;
    const QImage image = renderAlone(*strip);
    // The width is the 3-pixel separator plus a 22-pixel item, and the height is three rows of 18.
    // A wrong size stops the test before areas outside the image are compared.
    ASSERT_EQ(image.size(), QSize(25, 54));
    EXPECT_TRUE(showsSprite(image, {0, 0, 3, 54}, pledit, {48, 111}, 1));
    // Item 0 lowest, item 2 on top; item 1 highlighted.
    EXPECT_TRUE(showsSprite(image, {3, 36, 22, 18}, pledit, {0, 149}, 1));
    EXPECT_TRUE(showsSprite(image, {3, 18, 22, 18}, pledit, {23, 130}, 1));
    EXPECT_TRUE(showsSprite(image, {3, 0, 22, 18}, pledit, {0, 111}, 1));
}

TEST_F(PopupButtonTest, WithoutSpritesOrActionItStillOpensFullyAndCloses)
{
    // Four blank sprites still count as four items, so the strip must open to 4 * 18 = 72 pixels,
    // with its top at 104 - 72 = 32.
    strip->normalImages.assign(4, Sprite{});
    strip->selectedImages.assign(4, Sprite{});
    strip->separator = Sprite{};
    // The release below picks item 0 with no action set, so the strip has to check for an empty
    // function before calling it.
    strip->onAction = nullptr;
    strip->oldSchoolStyle = true;
    press(kItem0);
    EXPECT_EQ(strip->frame(), QRectF(11, 32, 25, 72));
    EXPECT_TRUE(showsNothing(renderAlone(*strip), QRect(0, 0, 25, 72), 1));
    release(kItem0);
    EXPECT_FALSE(strip->menuIsOpened());
}

TEST_F(PopupButtonTest, ALayoutWhileOpenMovesItBackWithoutClosing)
{
    press(kItem0);
    release(kItem0);
    ASSERT_TRUE(strip->menuIsOpened());
    // The owner's layout after a resize.
    const QRectF moved(11, 115, 25, 18);
    // The owner gives an open strip its closed-size frame. The strip stays open, and the later
    // close must land on the new `baseFrame` rather than the one it had when it opened.
    strip->setFrame(moved);
    strip->baseFrame = moved;
    EXPECT_TRUE(strip->menuIsOpened());
    strip->setMenuIsOpened(false);
    EXPECT_EQ(strip->frame(), moved);
}

TEST_F(PopupButtonTest, AStripGoneWhileOpenLeavesNoWatcherBehind)
{
    press(kItem0);
    release(kItem0);
    // Deleting the strip while it is open means its destructor has to end the watching. Otherwise
    // the next press would be handed to a destroyed object.
    delete strip;
    strip = nullptr;
    send(QEvent::MouseButtonPress, kOutside, Qt::LeftButton, elsewhere);
    EXPECT_EQ(elsewhere->presses, 1);
}

// Counts the events of one type that reach the widget it watches.
class EventCounter : public QObject {
public:
    EventCounter(QWidget* watched, QEvent::Type type)
        : type_(type)
    {
        // No matching removal is needed, since Qt drops an event filter when the filter object is
        // destroyed.
        watched->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == type_)
            ++count;
        // Returning false passes the event on, so counting does not change what the window does
        // with it.
        return false;
    }

private:
    QEvent::Type type_;
};

TEST_F(PopupButtonTest, ARightClickReachesTheWindowButALeftPressStaysWithTheStrip)
{
    // The window behind the strip opens its menu on a right click, as it
    // does everywhere else on its body; a left press is the strip's own and
    // must not start anything in the window (a drag).
    const struct {
        const char* name;
        bool open;
        QEvent::Type type;
        bool reachesWindow;
    } cases[] = {
        {"right click, closed", false, QEvent::ContextMenu, true},
        {"right click, open", true, QEvent::ContextMenu, true},
        {"left press, closed", false, QEvent::MouseButtonPress, false},
        {"left press, open", true, QEvent::MouseButtonPress, false},
    };
    for (const auto& c : cases) {
        strip->setMenuIsOpened(c.open);
        // Made anew for each case, so the count starts at zero. The event is sent to the strip,
        // and the host sees it only if the strip leaves it unaccepted and Qt passes it up to the
        // parent.
        EventCounter atWindow(&host, c.type);
        const QPointF global = host.mapToGlobal(kItem0);
        const QPoint local = strip->mapFromGlobal(global).toPoint();
        if (c.type == QEvent::ContextMenu) {
            QContextMenuEvent event(QContextMenuEvent::Mouse, local, global.toPoint());
            QApplication::sendEvent(strip, &event);
        } else {
            QMouseEvent event(c.type, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(strip, &event);
        }
        EXPECT_EQ(atWindow.count > 0, c.reachesWindow) << c.name;
        // The left press is sent without a release, so it leaves the strip open or waiting for a
        // click. Both are reset by hand so the next case starts clean.
        strip->setMenuIsOpened(false);
        strip->waitingForClick = false;
    }
}

} // namespace
} // namespace kavio::test
