// SPDX-License-Identifier: GPL-3.0-or-later
#include "SkinTestSupport.h"

#include "fixtures/skins/CursorWriter.h"
#include "skin/BaseView.h"
#include "skin/Skinnable.h"
#include "skin/Sprite.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtTest/QTest>

namespace kavio::test {

using skins::CursorWriter;

namespace {

// Exercises View and BaseView without a full skinned window: scaling, skin reloads, tracking
// areas, cursors, masks and the current-event query. The small subclasses here make the base
// classes' calls visible by counting setups and skin loads or by drawing one known sprite. The
// cursor tests build single-colour cursor files in memory, move the pointer by direct calls or
// simulated Qt events, and then read one pixel of the window's cursor to see which one is shown.
// The fixture overrides the process-wide "application is active" check so that the results don't
// depend on real window focus.
class CountingWidget : public View, public Skinnable {
public:
    using View::View;
    void loadSkin(const Skin&) override { ++loads; }
    int loads = 0;
};

// Holds one skinnable child directly and one behind a plain View, which lets a test see how deep a
// skin reload goes. Qt parents own both, so the raw pointers are valid only as long as this view
// lives.
class WindowView : public BaseView {
public:
    using BaseView::BaseView;
    void setupViews() override
    {
        ++setups;
        direct = new CountingWidget(this);
        auto* holder = new View(this);
        nested = new CountingWidget(holder);
    }
    int setups = 0;
    CountingWidget* direct = nullptr;
    CountingWidget* nested = nullptr;
};

// Draws one sprite of the MAIN sheet, the way window views draw.
class SpriteView : public View {
public:
    using View::View;
    Sprite sprite;

protected:
    // The offset from the corner makes position scaling visible: at scale 2 the sprite has to land
    // at (2, 4) in widget pixels.
    void draw(QPainter& painter) override { sprite.draw(painter, QPointF(1, 2)); }
};

// A single solid colour means that reading any one pixel identifies the cursor.
QByteArray cursorFile(QRgb color) { return CursorWriter::cur(CursorWriter::solid(4, 4, color), {1, 1}); }

} // namespace

// applicationIsActive() hands out a reference to a function shared by the whole process, so the
// fixture saves it, makes it answer true, and must put it back for later tests.
class BaseViewTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        savedActive = AniCursor::applicationIsActive();
        AniCursor::applicationIsActive() = [] { return true; };
    }
    void TearDown() override
    {
        AniCursor::applicationIsActive() = savedActive;
        SkinTest::TearDown();
    }
    std::function<bool()> savedActive;
    // Valid only while a pixmap cursor is set; a shape cursor such as the arrow has a null pixmap,
    // so those cases check shape() instead.
    QRgb shownColor(QWidget& w) { return w.window()->cursor().pixmap().toImage().pixel(0, 0); }
};

TEST_F(BaseViewTest, WidgetsDrawInSkinPixelsAtScaleOneAndTwo)
{
    skins::writeCodedSheet(skinDir, skins::sheetRecipe("MAIN"));
    SpriteView view;
    view.sprite = Sprite::cut(skin().sheet("MAIN"), 100, 50, 7, 5);
    view.setFrame(10, 20, 12, 9);
    for (int scale : {1, 2}) {
        view.setScale(scale);
        EXPECT_EQ(view.geometry(), QRect(10 * scale, 20 * scale, 12 * scale, 9 * scale));
        const QImage image = renderAlone(view);
        EXPECT_TRUE(showsSprite(image, QRect(1, 2, 7, 5), 1, QPoint(100, 50), scale)) << scale;
        // The 7x5 sprite at (1, 2) covers columns 1 to 7 and rows 2 to 6, so the two rows above it
        // and the columns from 8 on must stay empty.
        EXPECT_TRUE(showsNothing(image, QRect(0, 0, 12, 2), scale));
        EXPECT_TRUE(showsNothing(image, QRect(8, 2, 4, 7), scale));
    }
}

TEST_F(BaseViewTest, ScaleReachesChildrenAndMousePositionsStayInSkinPixels)
{
    View parent;
    parent.setFrame(0, 0, 100, 50);
    auto* child = new View(&parent);
    child->setFrame(10, 5, 20, 10);
    parent.setScale(2);
    EXPECT_EQ(child->scale(), 2);
    EXPECT_EQ(child->geometry(), QRect(20, 10, 40, 20));
    // Created after setScale(), so the scale must come from the parent at construction, not from
    // the earlier pass over the children.
    auto* late = new View(&parent);
    EXPECT_EQ(late->scale(), 2);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(19, 7), QPointF(19, 7), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The event is only passed in, never sent. Its widget position (19, 7) is halved at scale 2,
    // and the fraction is kept.
    EXPECT_EQ(child->skinPosition(&press), QPointF(9.5, 3.5));
}

TEST_F(BaseViewTest, SetupRunsOnceAndReloadReachesOnlyDirectSkinnableSubviews)
{
    // setupViews() has already run when create() returns; a virtual call from the BaseView
    // constructor could not have reached WindowView's override.
    auto* view = BaseView::create<WindowView>();
    std::unique_ptr<WindowView> owner(view);
    EXPECT_EQ(view->setups, 1);
    view->reloadSkin();
    view->reloadSkin();
    EXPECT_EQ(view->setups, 1);
    // Two reloads give exactly two loads, so create() itself loads no skin. The nested widget
    // stays at 0 because its parent is the holder, not the view.
    EXPECT_EQ(view->direct->loads, 2);
    EXPECT_EQ(view->nested->loads, 0);

    // Put into a window, the view reloads its skin.
    QWidget window;
    view->setParent(&window);
    // The window now owns the view and is destroyed before `owner`, which would otherwise delete
    // the view a second time.
    owner.release();
    EXPECT_EQ(view->direct->loads, 3);
}

TEST_F(BaseViewTest, TrackingAreasOfATallViewAndOfATitleStrip)
{
    BaseView tall;
    tall.setFrame(0, 0, 275, 116);
    ASSERT_EQ(tall.trackingAreas().size(), 2u);
    EXPECT_EQ(tall.trackingAreas()[0].id, "main");
    // The top 14 skin pixels belong to the title strip, leaving 116 - 14 = 102 for the body. A
    // view just 14 high has no body and gets the title area alone.
    EXPECT_EQ(tall.trackingAreas()[0].rect, QRectF(0, 14, 275, 102));
    EXPECT_TRUE(tall.trackingAreas()[0].tracksMoves);
    EXPECT_EQ(tall.trackingAreas()[1].id, "titlebar");
    EXPECT_EQ(tall.trackingAreas()[1].rect, QRectF(0, 0, 275, 14));

    BaseView strip;
    strip.setFrame(0, 0, 275, 14);
    ASSERT_EQ(strip.trackingAreas().size(), 1u);
    EXPECT_EQ(strip.trackingAreas()[0].id, "titlebar");
    EXPECT_FALSE(strip.trackingAreas()[0].tracksMoves);
}

TEST_F(BaseViewTest, CursorFollowsThePointerBetweenTitleStripAndBody)
{
    BaseView view;
    view.setFrame(0, 0, 275, 116);
    view.normalCursor = AniCursor::fromFileData(cursorFile(qRgb(255, 0, 0)));
    view.titleBarCursor = AniCursor::fromFileData(cursorFile(qRgb(0, 0, 255)));

    view.pointerMoved(QPointF(50, 60));
    EXPECT_EQ(shownColor(view), qRgb(255, 0, 0));
    view.pointerMoved(QPointF(50, 5));
    EXPECT_EQ(shownColor(view), qRgb(0, 0, 255));
    // y = 14 exactly still counts as title strip for the cursor choice.
    view.updateCursor(QPointF(50, 14));
    EXPECT_EQ(shownColor(view), qRgb(0, 0, 255));
    view.updateCursor(QPointF(50, 14.5));
    EXPECT_EQ(shownColor(view), qRgb(255, 0, 0));
    // Leaving the view ends on the arrow.
    view.pointerLeft(QPointF(-3, 5));
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);

    // A title strip shows the body cursor over all of it.
    BaseView strip;
    strip.setFrame(0, 0, 275, 14);
    strip.normalCursor = view.normalCursor;
    strip.titleBarCursor = view.titleBarCursor;
    strip.pointerMoved(QPointF(10, 3));
    EXPECT_EQ(shownColor(strip), qRgb(255, 0, 0));
}

// Goes through Qt's event delivery instead of calling pointerMoved(), so the conversion to skin
// pixels is tested too. Unconverted, y = 20 would lie below the 14-pixel strip and give the body
// cursor.
TEST_F(BaseViewTest, QtPointerEventsReachTheAreasInSkinPixelsAtDoubleSize)
{
    BaseView view;
    view.setFrame(0, 0, 100, 50);
    view.setScale(2);
    view.normalCursor = AniCursor::fromFileData(cursorFile(qRgb(255, 0, 0)));
    view.titleBarCursor = AniCursor::fromFileData(cursorFile(qRgb(0, 0, 255)));
    view.show();
    QTest::mouseMove(&view, QPoint(40, 20)); // skin (20, 10): title strip
    EXPECT_EQ(shownColor(view), qRgb(0, 0, 255));
    QTest::mouseMove(&view, QPoint(40, 40)); // skin (20, 20): body
    EXPECT_EQ(shownColor(view), qRgb(255, 0, 0));
}

TEST_F(BaseViewTest, LeavingAnUntaggedAreaHandsBackToTheBodyCursor)
{
    BaseView view;
    view.setFrame(0, 0, 275, 116);
    view.normalCursor = AniCursor::fromFileData(cursorFile(qRgb(255, 0, 0)));
    const auto corner = AniCursor::fromFileData(cursorFile(qRgb(0, 255, 0)));
    // Covers the bottom right 20x20 corner, which also lies inside the "main" area. Moving out of
    // it therefore never enters "main" anew, yet the body cursor has to return.
    view.addTrackingArea({QRectF(255, 96, 20, 20), QString(), true});
    view.pointerMoved(QPointF(260, 100));
    corner->set(&view); // what a resize-corner subclass would do on entering
    EXPECT_EQ(shownColor(view), qRgb(0, 255, 0));
    view.pointerMoved(QPointF(200, 100));
    EXPECT_EQ(shownColor(view), qRgb(255, 0, 0));
}

TEST_F(BaseViewTest, SkinCursorsOffMeansNoAreasAndTheArrow)
{
    BaseView view;
    view.setFrame(0, 0, 275, 116);
    // An animated cursor is used because isAnimating() reveals whether it was really stopped,
    // which the arrow shape alone wouldn't show.
    view.normalCursor = AniCursor::fromFileData(
        CursorWriter::ani({cursorFile(qRgb(1, 2, 3)), cursorFile(qRgb(4, 5, 6))}, 1));
    view.pointerMoved(QPointF(5, 50));
    EXPECT_TRUE(view.normalCursor->isAnimating());

    view.setSkinCursorEnabled(false);
    EXPECT_FALSE(view.hasTrackingArea());
    EXPECT_FALSE(view.normalCursor->isAnimating());
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
    // Even a direct update request must not restart the animation while skin cursors are off.
    view.cursorUpdate(QPointF(5, 50));
    EXPECT_FALSE(view.normalCursor->isAnimating());

    view.setSkinCursorEnabled(true);
    EXPECT_EQ(view.trackingAreas().size(), 2u);
}

TEST_F(BaseViewTest, MaskFollowsThePolygonsAndTheScale)
{
    BaseView view;
    view.setFrame(0, 0, 20, 20);

    // No list at all and an empty list both mean an opaque view; only a list made up of empty
    // polygons makes it transparent.
    view.transparentPoints.reset();
    view.updateMask();
    EXPECT_EQ(view.maskState(), BaseView::MaskState::Opaque);
    view.transparentPoints = std::vector<QPolygonF>{};
    view.updateMask();
    EXPECT_EQ(view.maskState(), BaseView::MaskState::Opaque);
    view.transparentPoints = std::vector<QPolygonF>{QPolygonF{}, QPolygonF{}};
    view.updateMask();
    EXPECT_EQ(view.maskState(), BaseView::MaskState::TransparentNoMask);
    // An empty mask() is also what an unmasked widget reports, so only maskState() tells this case
    // from the opaque one.
    EXPECT_TRUE(view.mask().isEmpty());

    // Two open figures: a square and a triangle that overlaps it (winding fill).
    view.transparentPoints = std::vector<QPolygonF>{
        QPolygonF{QPointF(0, 0), QPointF(10, 0), QPointF(10, 10), QPointF(0, 10)},
        QPolygonF{QPointF(5, 5), QPointF(20, 5), QPointF(20, 20)},
    };
    view.updateMask();
    EXPECT_EQ(view.maskState(), BaseView::MaskState::Shaped);
    // (2, 2) lies in the square and (18, 8) in the triangle, where y is at least 5 and x at least
    // y. (2, 15) is below the square and left of the triangle; (12, 2) is right of the square and
    // above the triangle.
    EXPECT_TRUE(view.mask().contains(QPoint(2, 2)));
    EXPECT_TRUE(view.mask().contains(QPoint(18, 8)));
    EXPECT_FALSE(view.mask().contains(QPoint(2, 15)));
    EXPECT_FALSE(view.mask().contains(QPoint(12, 2)));

    // No updateMask() call follows, so setScale() has to rebuild the mask. The square now ends at
    // 20, which puts (19, 19) inside and (19, 21) outside, and (38, 12) falls in the doubled
    // triangle.
    view.setScale(2);
    EXPECT_TRUE(view.mask().contains(QPoint(19, 19)));
    EXPECT_FALSE(view.mask().contains(QPoint(19, 21)));
    EXPECT_TRUE(view.mask().contains(QPoint(38, 12)));
}

// Each query comes after the simulated event was handled and refers to the latest one. The key
// press between the two releases shows that an earlier true answer doesn't stick.
TEST_F(BaseViewTest, MouseUpOrKeyUpIsTheCurrentEvent)
{
    View view;
    view.setFrame(0, 0, 10, 10);
    view.show();
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(view.isMouseUpOrKeyUpEvent());
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(view.isMouseUpOrKeyUpEvent());
    QTest::keyPress(&view, Qt::Key_A);
    EXPECT_FALSE(view.isMouseUpOrKeyUpEvent());
    QTest::keyRelease(&view, Qt::Key_A);
    EXPECT_TRUE(view.isMouseUpOrKeyUpEvent());
}

} // namespace kavio::test
