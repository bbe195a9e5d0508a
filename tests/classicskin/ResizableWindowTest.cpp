// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeWindowSystem.h"
#include "TestWindows.h"

#include "classicskin/ResizableWindow.h"

#include <gtest/gtest.h>

#include <memory>

namespace kavio::test {
namespace {

// Drives a window on a fake window system by hand-fed mouse events and checks the size or place it
// ends up with. From its grip the window grows in steps of 25 by 29, or pixel by pixel in smooth
// mode, not below 275 by 116 and with its top-left corner held. A press must come before the
// drags, which are measured from it, and a release ends the resize. Screen points have y up, so a
// drag downwards has a negative y.
class TestResizable : public ResizableWindow {
public:
    explicit TestResizable(WindowSystem* system)
        : ResizableWindow(system)
    {
        setObjectName(QStringLiteral("pl"));
    }
    QString windowIdentifier() const override { return objectName(); }
    SkinWidget* makeMainView() override { return BaseView::create<TestMainView>(); }
    SkinWidget* makeShadeView() override { return BaseView::create<TestShadeView>(); }
};

class ResizableWindowTest : public ::testing::Test {
protected:
    void SetUp() override { system.screenList = {{{0, 0, 1280, 800}, {0, 0, 1280, 775}}}; }
    // By default the top edge lies at 300 + 116 = 416, which leaves room below for the downward
    // growth the tests ask for.
    std::unique_ptr<TestResizable> make(QSizeF size = {275, 116})
    {
        auto w = std::make_unique<TestResizable>(&system);
        w->setContentSize(size);
        w->setFrameOrigin({100, 300});
        w->setShaded(false);
        w->setIsVisible(true);
        return w;
    }
    // A grip drag by (dx, dy) screen pixels (y up), from 5 left of and 5 above the corner.
    void gripDrag(ResizableWindow& w, double dx, double dy)
    {
        const ScreenRect f = w.frame();
        const QPointF at(f.x + f.width - 5, f.y + 5);
        w.resizableMouseDown({f.width - 5, 5}, at, 1);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(w.isResizing);
        w.resizableMouseDragged(at + QPointF(dx, dy), false);
    }
    FakeWindowSystem system;
};

TEST_F(ResizableWindowTest, GripSizesInStepsOrSmoothly)
{
    // In steps, a step begun counts as a whole one: 13 and 25 pixels both give 275 + 25 = 300,
    // while 26 gives 325. Likewise 29 down gives 145 and 30 down gives 174.
    const struct {
        bool smooth;
        double dx, dy;
        QSizeF size;
    } cases[] = {{false, 13, -15, {300, 145}}, {false, -10, 0, {275, 116}},  {true, 13, -15, {288, 131}},
                 {false, 0, 40, {275, 116}},   {false, 26, -30, {325, 174}}, {true, -50, 50, {275, 116}},
                 {false, 25, -29, {300, 145}}};
    for (const auto& c : cases) {
        auto w = make();
        w->smoothResizeMode = c.smooth;
        const QPointF topLeft(w->frame().x, w->frame().maxY());
        gripDrag(*w, c.dx, c.dy);
        EXPECT_EQ(w->frame().size(), c.size) << c.dx << " " << c.dy;
        EXPECT_EQ(QPointF(w->frame().x, w->frame().maxY()), topLeft); // the top-left corner stays
        EXPECT_EQ(w->nonScaledFrameSize, c.size);
        EXPECT_EQ(w->contentView()->frame().size(), c.size);
        w->resizableMouseUp();
        EXPECT_FALSE(w->isResizing);
        EXPECT_FALSE(w->initialFrame);
    }
}

TEST_F(ResizableWindowTest, StepsAreWorkedOutFromThePress)
{
    auto w = make();
    const ScreenRect f = w->frame();
    const QPointF at(f.x + f.width - 5, f.y + 5);
    w->resizableMouseDown({f.width - 5, 5}, at, 1);
    // If each drag added its step to the current frame, these 24 moves would widen the window 24
    // times instead of once.
    for (int dx = 1; dx <= 24; ++dx)
        w->resizableMouseDragged(at + QPointF(dx, 0), false);
    EXPECT_EQ(w->frame().width, 300);
    w->resizableMouseDragged(at + QPointF(1, 0), false);
    EXPECT_EQ(w->frame().width, 300);
    w->resizableMouseDragged(at, false);
    EXPECT_EQ(w->frame().width, 275);
}

TEST_F(ResizableWindowTest, ResizeCorner)
{
    auto w = make({300, 145});
    // Points are relative to the bottom left of a window 300 wide. Unshaded, (281, 5) is in but
    // (281, 19) is out, so the corner is no full square. Shaded, it is a narrow strip: 275 is in,
    // 271 and 280 are out.
    const struct {
        QPointF p;
        bool shaded;
        bool in;
    } cases[] = {{{295, 5}, false, true},  {{281, 19}, false, false}, {{281, 5}, false, true},
                 {{280, 5}, false, false}, {{299, 20}, false, false}, {{290, 10}, false, true},
                 {{275, 7}, true, true},   {{271, 7}, true, false},   {{280, 7}, true, false},
                 {{295, 5}, true, false}};
    for (const auto& c : cases) {
        if (w->isShaded() != c.shaded)
            w->setShaded(c.shaded);
        EXPECT_EQ(w->isInResizeCorner(c.p), c.in) << c.p.x() << "," << c.p.y() << " shaded " << c.shaded;
    }
}

TEST_F(ResizableWindowTest, ShadedOnlyTheWidthChangesAndUnshadingRestoresTheHeight)
{
    auto w = make({300, 174});
    w->setShaded(true);
    ASSERT_EQ(w->frame().height, Window::kTitleHeight);
    const ScreenRect f = w->frame();
    const QPointF at(f.x + f.width - 25, f.y + 5);
    w->resizableMouseDown({f.width - 25, 5}, at, 1);
    ASSERT_TRUE(w->isResizing);
    // 30 pixels begin a second step, so the width becomes 300 + 2 * 25 = 350.
    w->resizableMouseDragged(at + QPointF(30, -100), false);
    EXPECT_EQ(w->frame().size(), QSizeF(350, Window::kTitleHeight));
    EXPECT_EQ(w->nonScaledFrameSize, QSizeF(350, 174));
    w->resizableMouseUp();
    w->setShaded(false);
    EXPECT_EQ(w->frame().size(), QSizeF(350, 174));
}

TEST_F(ResizableWindowTest, APressOffTheGripDragsTheWindowAndNeverDoubles)
{
    auto w = make();
    EXPECT_FALSE(w->supportsDoubleSize());
    w->setDoubleSized(true);
    EXPECT_EQ(w->scale(), 1);
    const ScreenRect f = w->frame();
    w->resizableMouseDown({50, 100}, {f.x + 50, f.y + 100}, 1);
    EXPECT_FALSE(w->isResizing);
    // The pointer is now (100, -50) from the press, and the frame's origin must shift by just
    // that.
    w->resizableMouseDragged({f.x + 150, f.y + 50}, true);
    EXPECT_EQ(w->frame(), ScreenRect(f.x + 100, f.y - 50, 275, 116));
    w->resizableMouseUp();
}

} // namespace
} // namespace kavio::test
