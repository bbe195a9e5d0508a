// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestWindows.h"

#include "classicskin/EqualizerWindow.h"
#include "classicskin/PlayerWindow.h"
#include "classicskin/PlaylistWindow.h"
#include "classicskin/QtWindowSystem.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QtTest/QTest>

#include <memory>

namespace kavio::test {
namespace {

// A real window on Qt's offscreen platform (one screen, moves applied at
// once), dragged with synthesised mouse events.
class WindowDragIntegrationTest : public ::testing::Test {
protected:
    std::unique_ptr<TestWindow> make(const QString& name, QPointF origin)
    {
        auto w = std::make_unique<TestWindow>(name, nullptr);
        w->setContentSize(QSizeF(275, 116));
        w->setFrameOrigin(origin);
        w->setShaded(false);
        w->setIsVisible(true);
        return w;
    }

    static int screenHeight() { return QGuiApplication::primaryScreen()->geometry().height(); }

    // Moves the pointer to a global position (Qt's y-down coordinates) with
    // the left button held, as seen by `view`.
    static void dragTo(QWidget* view, QPoint global) { QTest::mouseMove(view, view->mapFromGlobal(global)); }
};

TEST_F(WindowDragIntegrationTest, DraggingTheBodyMovesTheWindowAndSnapsToTheScreenEdge)
{
    if (QGuiApplication::platformName() != u"offscreen")
        GTEST_SKIP() << "runs on the offscreen platform";
    const int h = screenHeight();
    auto w = make("main", {200, 300});
    // The bottom edge 300 above the screen's bottom.
    EXPECT_EQ(w->geometry(), QRect(200, h - 300 - 116, 275, 116));
    QWidget* view = w->contentView();
    ASSERT_NE(view, nullptr);

    const QPoint pressAt(40, 60);
    const QPoint start = view->mapToGlobal(pressAt);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, pressAt);
    EXPECT_EQ(w->initialMouseLocation, QPointF(40, 116 - 60));
    dragTo(view, start + QPoint(100, -50));
    EXPECT_EQ(w->geometry().topLeft(), QPoint(300, h - 350 - 116));
    EXPECT_EQ(w->frame().origin(), QPointF(300, 350));
    // Near the left edge: snaps to x 0.
    dragTo(view, start + QPoint(-190, 0));
    EXPECT_EQ(w->geometry().topLeft(), QPoint(0, h - 300 - 116));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, view->mapFromGlobal(start + QPoint(-190, 0)));
    EXPECT_FALSE(w->initialMouseLocation);
    // After the release, moving the pointer moves nothing.
    QTest::mouseMove(view, QPoint(100, 100));
    EXPECT_EQ(w->geometry().topLeft(), QPoint(0, h - 300 - 116));
}

TEST_F(WindowDragIntegrationTest, ADraggedWindowSnapsBelowAnotherAndDoubleClickShades)
{
    if (QGuiApplication::platformName() != u"offscreen")
        GTEST_SKIP() << "runs on the offscreen platform";
    const int h = screenHeight();
    auto main = make("main", {200, 400});
    auto eq = make("eq", {500, 100});
    QWidget* view = eq->contentView();
    const QPoint pressAt(10, 30);
    const QPoint start = view->mapToGlobal(pressAt);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, pressAt);
    // Dragged to 10 below the main window's bottom (y-up 400), 12 right of its left edge.
    const QPoint target = start + QPoint(200 + 12 - 500, -(400 - 10 - 116 - 100));
    dragTo(view, target);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, view->mapFromGlobal(target));
    EXPECT_EQ(eq->frame(), ScreenRect(200, 284, 275, 116));
    EXPECT_EQ(eq->geometry(), QRect(200, h - 400, 275, 116));

    // A double-click on the main window's title strip rolls it up; the
    // window docked below follows its bottom edge.
    QWidget* mainView = main->contentView();
    QTest::mouseDClick(mainView, Qt::LeftButton, Qt::NoModifier, QPoint(100, 5));
    ASSERT_TRUE(main->isShaded());
    EXPECT_EQ(main->geometry(), QRect(200, h - 516, 275, 14));
    EXPECT_EQ(eq->geometry(), QRect(200, h - 516 + 14, 275, 116));
    EXPECT_EQ(main->contentView()->geometry(), QRect(0, 0, 275, 14));
}

TEST_F(WindowDragIntegrationTest, DraggingThePlayerWindowTakesTheDockedWindowsAlong)
{
    if (QGuiApplication::platformName() != u"offscreen")
        GTEST_SKIP() << "runs on the offscreen platform";
    const int h = screenHeight();
    const auto place = [](Window& w, QSizeF size, QPointF origin) {
        w.setContentSize(size);
        w.setFrameOrigin(origin);
        w.setShaded(false);
        w.setIsVisible(true);
    };
    PlayerWindow player;
    EqualizerWindow eq;
    PlaylistWindow playlist;
    place(player, {275, 116}, {200, 350});
    place(eq, {275, 116}, {200, 234}); // under the player
    place(playlist, {275, 116}, {200, 118}); // under the equalizer
    QWidget* view = player.contentView();
    // The middle of the title strip: no control there.
    const QPoint pressAt(100, 7);
    const QPoint start = view->mapToGlobal(pressAt);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, pressAt);
    EXPECT_EQ(player.attachedWindows.size(), 2u);
    dragTo(view, start + QPoint(60, -30));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, view->mapFromGlobal(start + QPoint(60, -30)));
    EXPECT_TRUE(player.attachedWindows.empty());
    EXPECT_EQ(player.geometry().topLeft(), QPoint(260, h - 380 - 116));
    EXPECT_EQ(eq.geometry().topLeft(), QPoint(260, h - 380));
    EXPECT_EQ(playlist.geometry().topLeft(), QPoint(260, h - 380 + 116));
}

} // namespace
} // namespace kavio::test
