// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeWindowSystem.h"
#include "skin/SkinTestSupport.h"

#include "classicskin/AlbumArtWindow.h"
#include "classicskin/EmbedWindowView.h"
#include "classicskin/MLWindow.h"

#include <QTest>

#include <array>
#include <memory>

namespace kavio {
// The tests render framed windows from a skin written to disk and compare single pixels with the
// GEN sheet they should come from. SetUp writes the skin, then make() builds a window on the fake
// window system, loads the skin and shows it, so make() must run before view() or render(). Other
// cases send mouse events or change size, title and shading, and then read the frame, the child
// geometry or the view. The printer is declared in the namespace of ScreenRect so that googletest
// finds it by argument lookup and prints readable rectangles when a comparison fails.
void PrintTo(const ScreenRect& r, std::ostream* os);
}

namespace kavio::test {
namespace {

// Painting the sheet and checking the render both take the number from here, so the two sides
// can't drift apart.
int gen() { return skins::sheetRecipe(QStringLiteral("GEN")).number; }

class EmbedWindowTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        // The complete skin has to come first, because GEN.bmp is written again below with the
        // separator columns added.
        skins::writeCompleteSkin(skinDir);
        // Letter glyphs 5 wide at x 1, 7, 13, ... (white separator columns).
        QImage sheet = skins::codedSheet(gen(), 178, 103);
        // A separator every 6 columns leaves 5 for each letter, so letter n starts at x = 1 + 6n:
        // "A" at 1 and "L", with n = 11, at 67. The expected title widths and glyph positions rest
        // on this.
        for (int x = 0; x < 178; x += 6)
            sheet.setPixel(x, 90, 0xFFFFFFFF);
        skins::writeBmp(skinDir / "GEN.bmp", sheet);
        // The three bytes differ from each other, so a background that swaps colour channels is
        // caught.
        skins::writeFile(skinDir / "pledit.txt", "[Text]\r\nNormalBG=#102030\r\n");
        system.screenList = {{{0, 0, 1280, 800}, {0, 0, 1280, 775}}};
    }
    // The order matters: skin, title and size are in place before setShaded(false) installs the
    // frame view, and the window is made key last. A second call in the same test destroys the
    // earlier window, so pointers taken from it are no longer valid.
    template <typename W = AlbumArtWindow>
    void make(QSizeF size = {275, 116}, std::optional<QString> title = QStringLiteral("ALBUMARTS"))
    {
        window = std::make_unique<W>(&system);
        window->setSkin(loadedSkin());
        window->smoothResizeMode = true;
        window->setFrameTitle(title);
        window->setContentSize(size);
        window->setFrameOrigin({100, 200});
        // Even without a change of state this call puts in a new frame view, as the shading test
        // below checks.
        window->setShaded(false);
        window->setIsVisible(true);
        // Being the key window selects the active title bar pieces. Tests of the inactive look
        // clear this afterwards.
        system.key = window.get();
    }
    // Null when the content view is of another class, so a test that isn't sure of it asserts on
    // the result first.
    EmbedWindowView* view() const { return qobject_cast<EmbedWindowView*>(window->contentView()); }
    QImage render() const { return renderAlone(*window->contentView()); }
    // Compares one render pixel (x, y) with one sheet pixel (sx, sy) at scale 1. A single pixel is
    // enough to tell which piece was drawn there.
    static ::testing::AssertionResult showsGen(const QImage& image, int x, int y, int sx, int sy)
    {
        return showsSprite(image, QRect(x, y, 1, 1), gen(), QPoint(sx, sy), 1);
    }

    // Declared before the window, which is given a pointer to it. Members are destroyed in reverse
    // order, so the window goes first.
    FakeWindowSystem system;
    std::unique_ptr<EmbedWindow> window;
};

struct FrameCase {
    const char* name;
    double w, h;
    QString title;
    // Skin pixels of the render and the GEN pixel each must show.
    std::vector<std::array<int, 4>> pixels;
};

class EmbedFrame : public EmbedWindowTest, public ::testing::WithParamInterface<FrameCase> { };

// The smooth case shows the vertical sum. With height 130 the bottom edge starts at 116 and the
// lower side piece at 92. Between 20 and 92 there are 72 rows, which take two pieces of 29 and
// leave 14 for a squeezed third.
TEST_P(EmbedFrame, PlacesThePiecesForTheSizeAndTitle)
{
    const FrameCase& c = GetParam();
    make({c.w, c.h}, c.title);
    const QImage image = render();
    for (const auto& [x, y, sx, sy] : c.pixels)
        EXPECT_TRUE(showsGen(image, x, y, sx, sy)) << c.name << " at " << x << "," << y;
}

// The pieces along the top are 25 wide. At width 275, two corners, two middle pieces and a title
// area of 50 leave 125, which is five fillers. Each side gets half of that, 62 on the left and 63
// on the right, so a filler of 12 or 13 sits next to two whole ones. The first case runs 0, 25,
// 37, 62, 87 on the left, has the text from 112 to 162, and ends with the corner at 250.
INSTANTIATE_TEST_SUITE_P(Cases, EmbedFrame,
                         ::testing::Values(
                             // Nine 5-wide letters: title 45, area 50, five fillers split 12 + 13.
                             FrameCase{"minWithShortTitle",
                                       275,
                                       116,
                                       QStringLiteral("ALBUMARTS"),
                                       {{0, 15, 0, 15}, // left corner
                                        {25, 15, 105, 15}, // filler squeezed to 12 (nearest pixel: 1)
                                        {37, 15, 104, 15}, // fillers
                                        {62, 15, 104, 15},
                                        {87, 15, 26, 15}, // left middle
                                        {112, 15, 52, 15}, // text backgrounds
                                        {137, 15, 52, 15},
                                        {115, 4, 1, 88}, // "A" at 112 + 2 + 1
                                        {120, 4, 67, 88}, // "L" is glyph 11 at x 67
                                        {162, 15, 78, 15}, // right left
                                        {187, 15, 104, 15}, // filler squeezed to 13
                                        {200, 15, 104, 15},
                                        {225, 15, 104, 15},
                                        {250, 15, 130, 15}, // right corner
                                        // borders and bottom edge
                                        {0, 20, 127, 42},
                                        {0, 49, 127, 42},
                                        {267, 20, 139, 42},
                                        {0, 78, 158, 42},
                                        {267, 78, 170, 42},
                                        {0, 102, 0, 42},
                                        {125, 102, 127, 72},
                                        {150, 102, 0, 57}}},
                             // 26 letters: title 130, area 150, one filler each side squeezed.
                             FrameCase{"longTitle",
                                       275,
                                       116,
                                       QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
                                       {{25, 15, 105, 15},
                                        {37, 15, 26, 15},
                                        {62, 15, 52, 15},
                                        {187, 15, 52, 15},
                                        {212, 15, 78, 15},
                                        {237, 15, 104, 15},
                                        {250, 15, 130, 15}}},
                             // No title: area 0, seven fillers.
                             FrameCase{"noTitle",
                                       275,
                                       116,
                                       QString(),
                                       {{25, 15, 105, 15},
                                        {37, 15, 104, 15},
                                        {87, 15, 104, 15},
                                        {112, 15, 26, 15},
                                        {137, 15, 78, 15},
                                        {162, 15, 104, 15},
                                        {250, 15, 130, 15}}},
                             // Smooth sizes: a squeezed side piece and a squeezed bottom piece.
                             FrameCase{"smooth",
                                       290,
                                       130,
                                       QStringLiteral("ALBUMARTS"),
                                       {{0, 20, 127, 42},
                                        {0, 49, 127, 42},
                                        {0, 78, 127, 43}, // 29 rows squeezed into 14
                                        {0, 92, 158, 42},
                                        {0, 116, 0, 42},
                                        {125, 116, 127, 72},
                                        {150, 116, 127, 72},
                                        {165, 116, 0, 57}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EmbedWindowTest, InactiveWindowsUseTheInactivePiecesAndGlyphs)
{
    make();
    // Nothing but the key window changes, so the view has to look it up when it paints. The
    // inactive pieces lie 21 rows lower in the sheet and the inactive glyphs 8 rows lower.
    system.key = nullptr;
    const QImage image = render();
    EXPECT_TRUE(showsGen(image, 0, 15, 0, 36));
    EXPECT_TRUE(showsGen(image, 37, 15, 104, 36));
    EXPECT_TRUE(showsGen(image, 115, 4, 1, 96));
    EXPECT_TRUE(showsGen(image, 250, 15, 130, 36));
    // There is still no key window here, so the active glyph can only come from this switch.
    view()->dimTitleBarWhenInactive = false;
    EXPECT_TRUE(showsGen(render(), 115, 4, 1, 88));
}

TEST_F(EmbedWindowTest, TheBackgroundIsThePlaylistBackgroundAndTheContentSitsInsideTheFrame)
{
    make();
    EXPECT_EQ(view()->backgroundColor, QColor(0x10, 0x20, 0x30));
    auto* inner = new QWidget;
    view()->setContentView(inner);
    EXPECT_EQ(inner->parentWidget(), view());
    // The frame takes 11 on the left, 20 at the top, 8 on the right and 14 at the bottom: 275 - 19
    // = 256 and 116 - 34 = 82. At 300 by 145 the same margins give 281 by 111.
    EXPECT_EQ(inner->geometry(), QRect(11, 20, 256, 82));
    window->setContentSize({300, 145});
    EXPECT_EQ(inner->geometry(), QRect(11, 20, 281, 111));
    // The button keeps its distance from the right edge: 300 - 11 = 289.
    EXPECT_EQ(view()->closeButton->frame(), QRectF(289, 3, 9, 9));
    EXPECT_EQ(view()->skinMapper.maxWidth, 200);
    // The same view again is re-added and laid out; a new one replaces it.
    inner->setGeometry(0, 0, 5, 5);
    view()->setContentView(inner);
    // The geometry was spoiled on purpose just before, so this passes only if setting the same
    // view again lays it out instead of returning early.
    EXPECT_EQ(inner->geometry(), QRect(11, 20, 281, 111));
    // Qt hides a widget when it is given a new parent, so adding the view again has to show it
    // too.
    EXPECT_TRUE(inner->isVisibleTo(view()));
    auto* other = new QWidget;
    view()->setContentView(other);
    EXPECT_EQ(inner->parentWidget(), nullptr);
    EXPECT_EQ(view()->contentView(), other);
    // The replaced view has no parent left to delete it, so the test does. The new one belongs to
    // the frame view.
    delete inner;
}

TEST_F(EmbedWindowTest, AFixedSizeWindowCoversTheGripAndDragsFromTheCorner)
{
    make();
    const QPointF corner(270, 5); // window coordinates, y up
    window->canResize = false;
    EXPECT_TRUE(showsGen(render(), 262, 104, 118, 72));
    EXPECT_FALSE(window->isInResizeCorner(corner));
    // The second point is the same spot on the screen: origin (100, 200) plus (270, 5) is (370,
    // 205).
    window->resizableMouseDown(corner, QPointF(370, 205), 1);
    EXPECT_FALSE(window->isResizing);
    window->resizableMouseDragged(QPointF(400, 215), true);
    // The pointer went 30 right and 10 up, and the origin moves by exactly that while the size
    // stays 275 by 116.
    EXPECT_EQ(window->frame(), ScreenRect(130, 210, 275, 116));
    window->resizableMouseUp();

    window->canResize = true;
    EXPECT_FALSE(showsGen(render(), 262, 104, 118, 72));
    // The window now sits at (130, 210), so its corner is at (400, 215) on the screen.
    window->resizableMouseDown(corner, QPointF(400, 215), 1);
    EXPECT_TRUE(window->isResizing);
    window->resizableMouseDragged(QPointF(430, 185), false);
    // With y pointing up, going from 215 to 185 pulls the bottom edge down by 30. The size becomes
    // 275 + 30 by 116 + 30.
    EXPECT_EQ(window->frame().size(), QSizeF(305, 146));
    window->resizableMouseUp();
    // The cursor over the grip doesn't depend on canResize.
    EXPECT_TRUE(view()->resizeCursor);
}

TEST_F(EmbedWindowTest, ShadingNeverSticksAndInstallsAFreshFrameView)
{
    make();
    for (bool value : {true, false}) {
        // Taken before the call, because setShaded() swaps the content view and a pointer held
        // across it no longer names the current one.
        SkinWidget* before = window->contentView();
        window->setShaded(value);
        EXPECT_FALSE(window->isShaded());
        EXPECT_EQ(window->frame(), ScreenRect(100, 200, 275, 116));
        ASSERT_TRUE(view());
        EXPECT_NE(window->contentView(), before);
        EXPECT_EQ(view()->frameTitle(), QStringLiteral("ALBUMARTS"));
    }
    // A title-strip double-click only raises.
    window->mouseDown({10, 110}, 2);
    // The click at (10, 110) is 6 below the top of a 116-high window, which is inside the 20-high
    // title strip.
    EXPECT_FALSE(window->isShaded());
}

TEST_F(EmbedWindowTest, TheTitleReachesTheViewAndTheCloseButtonHides)
{
    make();
    window->setFrameTitle(QStringLiteral("Library"));
    EXPECT_EQ(view()->frameTitle(), QStringLiteral("Library"));
    // Seven letters of 5 pixels each.
    EXPECT_EQ(view()->skinMapper.activeTitle.width(), 35);
    window->setFrameTitle(std::nullopt);
    EXPECT_TRUE(view()->skinMapper.activeTitle.isNull());
    EXPECT_TRUE(view()->skinMapper.inactiveTitle.isNull());

    EXPECT_EQ(view()->closeButton->pressedImage.src, QRect(148, 42, 9, 9));
    // Closing must only hide the window. Finding the same view after it is shown again proves that
    // nothing was torn down or rebuilt.
    EmbedWindowView* shown = view();
    QTest::mouseClick(view()->closeButton, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(window->isShownOnScreen());
    window->setIsVisible(true);
    EXPECT_EQ(view(), shown);
}

TEST_F(EmbedWindowTest, SkinCursorsOffLeaveNoResizeArea)
{
    make();
    // Reads the tracking areas again at each call, so it can be used before and after the switch.
    // The rectangle is 19 square and ends one pixel short of the right and bottom edges of a 275
    // by 116 view.
    const auto hasHandleArea = [this] {
        for (const auto& area : view()->trackingAreas())
            if (area.rect == QRectF(255, 96, 19, 19))
                return true;
        return false;
    };
    EXPECT_TRUE(hasHandleArea());
    view()->setSkinCursorEnabled(false);
    EXPECT_FALSE(hasHandleArea());
}

TEST_F(EmbedWindowTest, TheTwoFramedWindowsKeepTheirIdentifiersAndSize)
{
    make<AlbumArtWindow>();
    EXPECT_EQ(window->windowIdentifier(), "BFB6C7B3-2123-460A-B0CF-B85044AA2D3A");
    window->setDoubleSized(true);
    // Double size must leave framed windows alone, so the frame keeps the size make() gave it.
    EXPECT_EQ(window->frame().size(), QSizeF(275, 116));
    make<MLWindow>();
    EXPECT_EQ(window->windowIdentifier(), "CCCAAF15-D8B1-4EBA-8F0F-EFE09902958E");
    window->setDoubleSized(true);
    EXPECT_EQ(window->frame().size(), QSizeF(275, 116));
}

} // namespace
} // namespace kavio::test
