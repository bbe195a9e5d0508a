// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakePlaylist.h"
#include "FakeWindowSystem.h"
#include "skin/SkinTestSupport.h"

#include "classicskin/PlaylistNormalView.h"
#include "classicskin/PlaylistShadeView.h"
#include "classicskin/PlaylistView.h"
#include "classicskin/PlaylistWindow.h"
#include "skin/PlSongDisplay.h"
#include "skin/PlaylistInfoDisplay.h"
#include "skin/SmallTimerDisplay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <memory>

namespace kavio {
// Runs the skinned playlist window against a fake window system and a complete skin written to
// disk, and checks where its parts lie, which sheet pixels it draws and how it answers clicks and
// keys. Each test calls make(), which loads the skin and shows the window unshaded, then reads the
// normal or shade view through a cast of the content view. Drawing tests render that view to an
// image and compare chosen pixels with the PLEDIT sheet. A test that needs a different skin has to
// change the files before make(), because the skin is loaded there.
void PrintTo(const ScreenRect& r, std::ostream* os);
}

namespace kavio::test {
namespace {

// The PLEDIT sheet's number as the skin test helpers know it, looked up by name so that pixel
// checks compare against the right sheet.
int pledit() { return skins::sheetRecipe(QStringLiteral("PLEDIT")).number; }

class PlaylistWindowTest : public SkinTest {
protected:
    // The base class has to run first, since the skin is then written into skinDir. No window
    // exists yet, which leaves a test free to alter the skin before make().
    void SetUp() override
    {
        SkinTest::SetUp();
        skins::writeCompleteSkin(skinDir);
        system.screenList = {{{0, 0, 1280, 800}, {0, 0, 1280, 775}}};
    }
    // Builds the window at a size given in skin pixels; the default 275x116 is the smallest
    // layout. smoothResizeMode is turned on before the size is set, so that sizes between the 25
    // by 29 pixel steps, such as 287x130, are kept. Making the window key last gives the active
    // look, and tests of the inactive look reset system.key afterwards.
    void make(QSizeF size = {275, 116})
    {
        window = std::make_unique<PlaylistWindow>(&system);
        window->setSkin(loadedSkin());
        window->smoothResizeMode = true;
        window->setContentSize(size);
        window->setFrameOrigin({100, 200});
        window->setShaded(false);
        window->setIsVisible(true);
        system.key = window.get();
    }
    // Null while the window is shaded, because the cast fails on the other view class. This lets a
    // test assert which view is up; fetch the view again after each change of shading.
    PlaylistNormalView* normal() const { return qobject_cast<PlaylistNormalView*>(window->contentView()); }
    PlaylistShadeView* shade() const { return qobject_cast<PlaylistShadeView*>(window->contentView()); }
    // The view as drawn, with its children.
    QImage render() const { return renderAlone(*window->contentView()); }
    // Skin pixel (x, y) of the render shows PLEDIT pixel (sx, sy).
    static ::testing::AssertionResult showsPledit(const QImage& image, int x, int y, int sx, int sy)
    {
        // A rectangle of a single pixel ties a failure to one exact spot of the layout.
        return showsSprite(image, QRect(x, y, 1, 1), pledit(), QPoint(sx, sy), 1);
    }

    // Declared before the window, which holds a pointer to it: members are destroyed in reverse
    // order, so the window goes first.
    FakeWindowSystem system;
    // Null until make() runs.
    std::unique_ptr<PlaylistWindow> window;
};

struct LayoutCase {
    double w, h;
};

class PlaylistLayout : public PlaylistWindowTest, public ::testing::WithParamInterface<LayoutCase> { };

// Checks each part's frame as a formula of the window size, which shows the edge it is tied to: w
// and h terms follow the right and bottom edges, plain numbers stay put. The list and slider lose
// 58 in height, 20 for the title bar and 38 for the bottom bar, so at 287x130 both are 72 high.
TEST_P(PlaylistLayout, EveryPartFollowsTheSize)
{
    const auto [w, h] = GetParam();
    make({w, h});
    PlaylistNormalView* v = normal();
    ASSERT_TRUE(v);
    const struct {
        const char* name;
        SkinWidget* part;
        QRectF frame;
    } parts[] = {
        {"shade", v->shadeButton, {w - 20, 3, 9, 9}},
        {"close", v->closeButton, {w - 11, 3, 9, 9}},
        {"timer", v->timerDisplay, {w - 85, h - 15, 30, 6}},
        {"info", v->infoDisplay, {w - 143, h - 28, 90, 6}},
        {"slider", v->slider, {w - 15, 20, 8, h - 58}},
        {"add", v->addButton, {11, h - 30, 25, 18}},
        {"remove", v->removeButton, {40, h - 30, 25, 18}},
        {"select", v->selectButton, {69, h - 30, 25, 18}},
        {"misc", v->miscButton, {98, h - 30, 25, 18}},
        {"list", v->listButton, {w - 47, h - 30, 25, 18}},
        {"previous", v->previousButton, {w - 144, h - 15, 7, 7}},
        {"play", v->playButton, {w - 137, h - 15, 10, 7}},
        {"pause", v->pauseButton, {w - 127, h - 15, 10, 7}},
        {"stop", v->stopButton, {w - 116, h - 15, 9, 7}},
        {"next", v->nextButton, {w - 108, h - 15, 8, 7}},
        {"eject", v->ejectButton, {w - 100, h - 15, 10, 7}},
        {"list view", v->playlistView, {12, 20, w - 32, h - 58}},
    };
    for (const auto& p : parts)
        EXPECT_EQ(p.part->frame(), p.frame) << p.name;
    // The strips are closed here, and a closed strip lies exactly on its base frame.
    for (PopupButton* strip : v->popupButtons())
        EXPECT_EQ(strip->baseFrame, strip->frame());
    // The handle starts 20 pixels in from the corner but is 19 wide and high, which leaves one
    // pixel free at the right and bottom edges.
    EXPECT_EQ(v->resizeHandleRect(), QRectF(w - 20, h - 20, 19, 19));
}

// The smallest size, one step larger both ways (25 by 29), a size between steps, and twice the
// smallest.
INSTANTIATE_TEST_SUITE_P(Sizes, PlaylistLayout,
                         ::testing::Values(LayoutCase{275, 116}, LayoutCase{300, 145}, LayoutCase{287, 130},
                                           LayoutCase{550, 232}));

// Spells out the positions at 275x116 as plain numbers, so a mistake shared by the formulas above
// and the layout code would still show here.
TEST_F(PlaylistWindowTest, TheMinimumSizeMatchesTheSkinsLayout)
{
    make();
    PlaylistNormalView* v = normal();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->shadeButton->frame().topLeft(), QPointF(255, 3));
    EXPECT_EQ(v->closeButton->frame().topLeft(), QPointF(264, 3));
    EXPECT_EQ(v->resizeHandleRect(), QRectF(255, 96, 19, 19));
    EXPECT_EQ(v->playlistView->frame(), QRectF(12, 20, 243, 58));
    EXPECT_EQ(v->slider->frame(), QRectF(260, 20, 8, 58));
    EXPECT_EQ(v->timerDisplay->frame().topLeft(), QPointF(190, 101));
    EXPECT_EQ(v->infoDisplay->frame().topLeft(), QPointF(132, 88));
    // Growing by one step moves the right-hand parts at once.
    window->setContentSize({300, 116});
    EXPECT_EQ(v->shadeButton->frame().topLeft(), QPointF(280, 3));
    EXPECT_EQ(v->closeButton->frame().topLeft(), QPointF(289, 3));
    EXPECT_EQ(v->listButton->frame().topLeft(), QPointF(253, 86));
}

// One window size with its sample points; each entry in pixels reads x, y in the render, then x, y
// in the sheet.
struct FrameCase {
    const char* name;
    double w, h;
    // Skin pixels of the render and the PLEDIT pixel each must show.
    std::vector<std::array<int, 4>> pixels;
};

class PlaylistFrame : public PlaylistWindowTest, public ::testing::WithParamInterface<FrameCase> { };

// The samples sit mostly at the first pixels of pieces, where a wrong offset shows. The title bar
// has 25-pixel corners and a 100-pixel title in the middle, and the rest is split between both
// sides. At 275 that leaves 125, so the left side gets a 12-wide part and two 25-wide tiles, the
// right a 13-wide part and two tiles. At 300 it leaves 150, three whole tiles on each side, and no
// narrow part is needed.
TEST_P(PlaylistFrame, TilesThePiecesForTheSize)
{
    const FrameCase& c = GetParam();
    make({c.w, c.h});
    const QImage image = render();
    for (const auto& [x, y, sx, sy] : c.pixels)
        EXPECT_TRUE(showsPledit(image, x, y, sx, sy)) << c.name << " at " << x << "," << y;
}

// In the size between steps a tile is squeezed into the space left over, so its first pixel is not
// the source's first. At 287 the last title tile has 12 pixels (250 to 261) for 25 source columns:
// the centre of the first lies at 0.5 * 25 / 12, about 1.04, hence column 128 instead of 127. The
// side tile at row 78 has 14 rows for 29, which likewise gives row 43 instead of 42.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PlaylistFrame,
    ::testing::Values(FrameCase{"min",
                                275,
                                116,
                                {// title bar: corner, 12-wide part, tiles, title, 13-wide part, tiles, corner
                                 {0, 10, 0, 10},
                                 {25, 10, 127, 10},
                                 {36, 10, 138, 10},
                                 {37, 10, 127, 10},
                                 {62, 10, 127, 10},
                                 {87, 10, 26, 10},
                                 {187, 10, 127, 10},
                                 {199, 10, 139, 10},
                                 {200, 10, 127, 10},
                                 {225, 10, 127, 10},
                                 {250, 10, 153, 10},
                                 // side tiles
                                 {0, 20, 0, 42},
                                 {0, 49, 0, 42},
                                 {255, 20, 31, 42},
                                 {256, 49, 32, 42},
                                 // bottom bar
                                 {0, 78, 0, 72},
                                 {125, 78, 126, 72}}},
                      FrameCase{"even",
                                300,
                                145,
                                {{25, 10, 127, 10},
                                 {75, 10, 127, 10},
                                 {100, 10, 26, 10},
                                 {200, 10, 127, 10},
                                 {250, 10, 127, 10},
                                 {275, 10, 153, 10},
                                 {0, 78, 0, 42},
                                 {0, 107, 0, 72},
                                 {125, 107, 179, 0},
                                 {150, 107, 126, 72}}},
                      FrameCase{"smooth",
                                287,
                                130,
                                {// squeezed pieces show their nearest source pixels
                                 {250, 10, 128, 10},
                                 {262, 10, 153, 10},
                                 // the side tiles squeezed into 14 rows at 78
                                 {0, 78, 0, 43},
                                 {0, 92, 0, 72},
                                 {125, 92, 180, 0},
                                 {137, 92, 126, 72}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlaylistWindowTest, TheTitleBarDimsWhileInactiveUnlessDimmingIsOff)
{
    make();
    // With no key window the view draws its inactive look.
    system.key = nullptr;
    for (bool dim : {true, false}) {
        // The same view is rendered again after the flag changes, so the flag has to take effect
        // at drawing time.
        normal()->dimTitleBarWhenInactive = dim;
        const QImage image = render();
        // The inactive title bar lies 21 rows below the active one in the sheet, so sample row 10
        // comes from row 31; with dimming off it stays at row 10.
        const int row = dim ? 21 : 0;
        EXPECT_TRUE(showsPledit(image, 0, 10, 0, 10 + row)) << dim;
        EXPECT_TRUE(showsPledit(image, 37, 10, 127, 10 + row)) << dim;
        EXPECT_TRUE(showsPledit(image, 87, 10, 26, 10 + row)) << dim;
        EXPECT_TRUE(showsPledit(image, 250, 10, 153, 10 + row)) << dim;
    }
}

// Goes to the shade view and back with real clicks, then closes the window. Each click lands at
// (4, 4), near the middle of a 9x9 button.
TEST_F(PlaylistWindowTest, TheShadeButtonSwapsTheViewsAndTheCloseButtonHides)
{
    make();
    EXPECT_EQ(normal()->shadeButton->pressedImage.src, QRect(62, 42, 9, 9));
    EXPECT_EQ(normal()->closeButton->pressedImage.src, QRect(52, 42, 9, 9));
    QTest::mouseClick(normal()->shadeButton, Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(window->isShaded());
    PlaylistShadeView* s = shade();
    ASSERT_TRUE(s);
    // Screen y grows upwards and the top edge stays in place: the window reached from 200 to 316,
    // so at 14 high its origin moves to 316 - 14 = 302. Unshading brings it back to 200.
    EXPECT_EQ(window->frame(), ScreenRect(100, 302, 275, 14));
    EXPECT_EQ(s->shadeButton->pressedImage.src, QRect(150, 42, 9, 9));
    EXPECT_EQ(s->shadeButton->frame().topLeft(), QPointF(255, 3));
    EXPECT_EQ(s->closeButton->frame().topLeft(), QPointF(264, 3));
    EXPECT_EQ(s->plSongDisplay->frame(), QRectF(4, 2, 242, 10));
    EXPECT_EQ(s->resizeHandleRect(), QRectF(245, 0, 9, 14));
    QTest::mouseClick(s->shadeButton, Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_FALSE(window->isShaded());
    ASSERT_TRUE(normal());
    EXPECT_EQ(window->frame(), ScreenRect(100, 200, 275, 116));

    std::vector<bool> seen;
    // Set just before the click, so that only the closing is recorded; the list must then hold
    // exactly one false.
    window->hiddenHandler = [&](bool visible) { seen.push_back(visible); };
    QTest::mouseClick(normal()->closeButton, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(window->isShownOnScreen());
    EXPECT_EQ(seen, std::vector<bool>{false});
}

// One width of the shaded window, whether it is key, and sample points in the same order as in
// FrameCase.
struct ShadeCase {
    const char* name;
    double w;
    bool key;
    std::vector<std::array<int, 4>> pixels;
};

class PlaylistShadeStrip : public PlaylistWindowTest, public ::testing::WithParamInterface<ShadeCase> { };

// The strip is a 25-pixel left end, 25-pixel fill tiles and a 50-pixel right end; at 275 eight
// tiles fit between the ends. At 287 the right end starts at 237 and the fill tile before it still
// begins with its first source column, unlike the squeezed title bar tiles. While inactive the
// right end comes from 15 rows lower in the sheet, but the left end's sample is the same.
TEST_P(PlaylistShadeStrip, TilesTheShadePieces)
{
    const ShadeCase& c = GetParam();
    make({c.w, 116});
    window->setShaded(true);
    ASSERT_TRUE(shade());
    // Set after make(), which makes the window key, and before the render that depends on it.
    system.key = c.key ? window.get() : nullptr;
    EXPECT_EQ(shade()->plSongDisplay->frame(), QRectF(4, 2, c.w - 33, 10));
    const QImage image = render();
    // Stops the test here if the image isn't the 14-row strip, before pixels are read from it.
    ASSERT_EQ(image.height(), 14);
    for (const auto& [x, y, sx, sy] : c.pixels)
        EXPECT_TRUE(showsPledit(image, x, y, sx, sy)) << c.name << " at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Widths, PlaylistShadeStrip,
    ::testing::Values(
        ShadeCase{"min", 275, true, {{0, 1, 72, 43}, {25, 1, 72, 58}, {200, 1, 72, 58}, {225, 1, 99, 43}}},
        ShadeCase{"smooth", 287, true, {{225, 1, 72, 58}, {237, 1, 99, 43}}},
        ShadeCase{"even", 300, true, {{225, 1, 72, 58}, {250, 1, 99, 43}}},
        ShadeCase{"inactive", 275, false, {{0, 1, 72, 43}, {225, 1, 99, 58}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The shaded song line is drawn straight onto the skin's shade strip:
// around and between its letters every pixel is the PLEDIT sheet's own, at
// its place in the strip, never a box of the TEXT sheet's background (a
// skin whose TEXT background is light and whose strip is black shows black
// there, as its sheet has it).
TEST_F(PlaylistWindowTest, TheShadedSongLineShowsTheStripUnderItsLetters)
{
    make({275, 116});
    window->setShaded(true);
    ASSERT_TRUE(shade());
    PlSongDisplay* line = shade()->plSongDisplay;
    // The colour is read through textColor further down, so it has to be present.
    ASSERT_TRUE(line->textColor);
    // Smoothed letters would have edge pixels blended from text and strip, which match neither;
    // without smoothing a pixel is one or the other.
    line->antialiasText = false;
    line->text = QStringLiteral("Kavio - Sample Track");
    line->duration = QStringLiteral("3:59");
    const QImage image = render();
    const QRgb letters = line->textColor->rgb();
    // Where the strip's pieces come from at this width (left end, eight
    // fill tiles, right end).
    const auto source = [](int x, int y) {
        // Each branch maps a strip pixel back to its piece in the sheet. For example (60, 5) is in
        // the fill: (60 - 25) % 25 = 10, so it comes from (82, 62).
        if (x < 25)
            return QPoint(72 + x, 42 + y);
        if (x < 225)
            return QPoint(72 + (x - 25) % 25, 57 + y);
        return QPoint(99 + x - 225, 42 + y);
    };
    int text = 0, strip = 0;
    const QRectF area = line->frame();
    for (int y = int(area.top()); y < int(area.bottom()); ++y) {
        for (int x = int(area.left()); x < int(area.right()); ++x) {
            // A pixel of exactly the text colour counts as a letter and is not compared with the
            // sheet.
            if (image.pixel(x, y) == letters) {
                ++text;
                continue;
            }
            ++strip;
            EXPECT_TRUE(showsPledit(image, x, y, source(x, y).x(), source(x, y).y())) << "at " << x << "," << y;
            // Stops at the first mismatch, since a wrong background could otherwise report up to
            // 2420 pixels.
            if (HasFailure())
                return;
        }
    }
    // Without this the test would pass with no text drawn at all, as every pixel would then match
    // the strip. The check below guards the opposite case, an area mostly filled with the text
    // colour.
    EXPECT_GT(text, 40) << "the letters are drawn";
    EXPECT_GT(strip, text);
}

// Pausing keeps the timer visible, while stalling hides it just as stopping does. The last step
// goes back to playing, to prove that a hidden timer returns.
TEST_F(PlaylistWindowTest, TheTimerShowsWhilePlayingAndHidesWhenStopped)
{
    make();
    PlaylistNormalView* v = normal();
    const struct {
        PlayState state;
        bool hidden;
    } steps[] = {{PlayState::playing(), false},
                 {PlayState::paused(), false},
                 {PlayState::stopped(), true},
                 {PlayState::stalled(40), true},
                 {PlayState::playing(), false}};
    for (const auto& s : steps) {
        v->setState(s.state);
        EXPECT_EQ(v->timerDisplay->isHidden(), s.hidden);
        EXPECT_EQ(v->state(), s.state);
    }
}

// The fake playlist serves as both data source and delegate, so keys sent to the view can be
// checked by the selection they leave. Plain Down moves the selection from 3 to 4; Shift+Up then
// extends it from 4 to 3 and 4.
TEST_F(PlaylistWindowTest, KeysOnTheViewActOnTheList)
{
    make();
    FakePlaylist queue(10);
    PlaylistNormalView* v = normal();
    v->setDataSource(&queue);
    v->setDelegate(&queue);
    EXPECT_EQ(v->dataSource(), &queue);
    v->reloadPlaylist();
    queue.select({3});
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(v, &down);
    EXPECT_TRUE(down.isAccepted());
    EXPECT_EQ(queue.selection(), (std::set<int>{4}));
    QKeyEvent shiftUp(QEvent::KeyPress, Qt::Key_Up, Qt::ShiftModifier);
    QApplication::sendEvent(v, &shiftUp);
    EXPECT_EQ(queue.selection(), (std::set<int>{3, 4}));
    // The list's own keys come before the menu shortcuts, the others don't.
    EXPECT_EQ(v->focusPolicy(), Qt::ClickFocus);
    // Accepting a ShortcutOverride event makes Qt deliver the key to the view instead of
    // triggering a matching shortcut. Down with Control held is left alone, as is a letter key.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool taken;
    } overrides[] = {{Qt::Key_Return, Qt::NoModifier, true},
                     {Qt::Key_PageDown, Qt::ShiftModifier, true},
                     {Qt::Key_Down, Qt::ControlModifier, false},
                     {Qt::Key_A, Qt::NoModifier, false}};
    for (const auto& o : overrides) {
        QKeyEvent event(QEvent::ShortcutOverride, o.key, o.modifiers);
        // Qt events start out accepted, so the flag is cleared first; it is then set only if the
        // view takes the key.
        event.ignore();
        QApplication::sendEvent(v, &event);
        EXPECT_EQ(event.isAccepted(), o.taken) << o.key;
    }
    // The queue is local to the test while the window lives on in the fixture, so the view has to
    // let go of it before it is destroyed.
    v->setDataSource(nullptr);
    v->setDelegate(nullptr);
}

TEST_F(PlaylistWindowTest, TheSliderScrollsTheListAndHidesWhenAllRowsFit)
{
    make();
    PlaylistNormalView* v = normal();
    FakePlaylist queue(2);
    v->setDataSource(&queue);
    v->setDelegate(&queue);
    v->reloadPlaylist();
    EXPECT_TRUE(v->slider->isHidden());
    // The view learns of the new length through the reload that follows.
    queue.resize(100);
    v->reloadPlaylist();
    ASSERT_FALSE(v->slider->isHidden());
    // Asked of the list itself, so the test doesn't depend on the row height. The largest offset
    // is the one that puts the last row at the bottom: with 4 visible rows it would be 96.
    const int rows = v->playlistView->visibleRows();
    EXPECT_EQ(v->slider->maxValue(), 100 - rows);
    v->slider->setIntegerValue(30);
    // Called by hand, in place of the user moving the knob, to carry the new value over to the
    // list.
    v->slider->action(v->slider);
    EXPECT_EQ(v->playlistView->displayOffset(), 30);
    // And the other way: scrolling the list moves the knob.
    v->playlistView->scrollToEnd();
    EXPECT_EQ(v->slider->integerValue(), 100 - rows);
    v->setDataSource(nullptr);
    v->setDelegate(nullptr);
}

// The item images lie in columns 22 wide and rows 18 high with one pixel between them, so the
// selected image is 23 to the right of the normal one and rows step by 19. The first item is at
// row 149 and the next two lie above it; the fourth item of the remove strip is below, at 168.
// Separators are as tall as the open strip: 3 * 18 = 54, or 4 * 18 = 72.
TEST_F(PlaylistWindowTest, ThePopupStripsGetTheirItemsAndMode)
{
    make();
    PlaylistNormalView* v = normal();
    const struct {
        PopupButton* strip;
        int separatorX, separatorHeight, normalX, selectedX;
        std::vector<int> rows;
    } cases[] = {{v->addButton, 48, 54, 0, 23, {149, 130, 111}},
                 {v->removeButton, 100, 72, 54, 77, {149, 130, 111, 168}},
                 {v->selectButton, 150, 54, 104, 127, {149, 130, 111}},
                 {v->miscButton, 200, 54, 154, 177, {149, 130, 111}},
                 {v->listButton, 250, 54, 204, 227, {149, 130, 111}}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.strip->separator.src, QRect(c.separatorX, 111, 3, c.separatorHeight));
        // Both lengths are asserted before the loop, which indexes the two lists by the expected
        // rows.
        ASSERT_EQ(c.strip->normalImages.size(), c.rows.size());
        ASSERT_EQ(c.strip->selectedImages.size(), c.rows.size());
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(c.strip->normalImages[i].src, QRect(c.normalX, c.rows[i], 22, 18));
            EXPECT_EQ(c.strip->selectedImages[i].src, QRect(c.selectedX, c.rows[i], 22, 18));
        }
    }
    v->oldSchoolMode = true;
    // Passes the view's flag on to the strips, so it has to follow the assignment.
    v->applyOldSchoolMode();
    for (PopupButton* strip : v->popupButtons())
        EXPECT_TRUE(strip->oldSchoolStyle);
    // An open strip lies over the list.
    v->addButton->setMenuIsOpened(true);
    // The closed button starts at row 86, so it covers row 60 only by opening upwards over the
    // list, which ends at 78.
    EXPECT_EQ(v->childAt(QPoint(20, 60)), v->addButton);
}

// The sheet is overwritten before make() loads the skin. The sprites then come out null, but each
// strip keeps its number of entries, on which its open height depends.
TEST_F(PlaylistWindowTest, AnUnreadableSheetLeavesEmptyStripsOfFullLength)
{
    skins::writeFile(skinDir / "PLEDIT.bmp", "not a bitmap");
    make();
    PlaylistNormalView* v = normal();
    // In the order of popupButtons(); the second strip, remove, has four items.
    const std::size_t lengths[] = {3, 4, 3, 3, 3};
    for (std::size_t k = 0; k < 5; ++k) {
        PopupButton* strip = v->popupButtons()[k];
        EXPECT_TRUE(strip->separator.isNull());
        ASSERT_EQ(strip->normalImages.size(), lengths[k]);
        ASSERT_EQ(strip->selectedImages.size(), lengths[k]);
        for (const Sprite& s : strip->normalImages)
            EXPECT_TRUE(s.isNull());
    }
    EXPECT_TRUE(v->leftTitleBarPartImage.isNull());
    EXPECT_TRUE(v->bottomRightPartImage.isNull());
    EXPECT_TRUE(v->shadeButton->pressedImage.isNull());
    // The strips still open to full height.
    v->removeButton->setMenuIsOpened(true);
    // Four entries of 18 pixels each, even though none has an image.
    EXPECT_EQ(v->removeButton->frame().height(), 72);
}

TEST_F(PlaylistWindowTest, TheResizeHandleCursorAreaFollowsTheSkinCursorSetting)
{
    make();
    PlaylistNormalView* v = normal();
    // Reads the tracking areas and the handle's rectangle afresh on each call, so the same check
    // serves before and after the setting changes.
    const auto hasHandleArea = [v] {
        for (const auto& area : v->trackingAreas())
            if (area.rect == v->resizeHandleRect() && area.id.isEmpty())
                return true;
        return false;
    };
    EXPECT_TRUE(hasHandleArea());
    EXPECT_TRUE(v->resizeCursor);
    // Turning skin cursors off has to remove the handle's area and leave no tracking area active;
    // turning them on again has to restore it.
    v->setSkinCursorEnabled(false);
    EXPECT_FALSE(hasHandleArea());
    EXPECT_FALSE(v->hasTrackingArea());
    v->setSkinCursorEnabled(true);
    EXPECT_TRUE(hasHandleArea());
}

// Doubling is requested but has no effect here: the frame stays 275x116 instead of 550x232, and
// the content keeps scale 1.
TEST_F(PlaylistWindowTest, TheWindowKeepsItsIdentifierAndNeverDoubles)
{
    make();
    EXPECT_EQ(window->windowIdentifier(), "6EDAC687-542C-49B1-AF53-97D3A7E9DB02");
    window->setDoubleSized(true);
    EXPECT_EQ(window->frame(), ScreenRect(100, 200, 275, 116));
    EXPECT_EQ(window->contentView()->scale(), 1);
}

} // namespace
} // namespace kavio::test
