// SPDX-License-Identifier: GPL-3.0-or-later
// Which skinned windows the X server reports as hidden behind others: a
// window fully under another one is covered, one partly under it or
// uncovered again is drawn. Runs under Xvfb on the xcb platform (no window
// manager, so windows stack in the order they are raised).
#include "classicskin/EqualizerWindow.h"
#include "classicskin/PlayerWindow.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

namespace kavio::test {
namespace {

TEST(X11CoverTest, AWindowUnderAnotherIsCoveredUntilSomethingOfItShows)
{
    if (QGuiApplication::platformName() != u"xcb")
        GTEST_SKIP() << "needs an X server";
    PlayerWindow main;
    EqualizerWindow other;
    for (Window* w : std::initializer_list<Window*>{&main, &other}) {
        w->setContentSize(QSizeF(275, 116));
        w->setFrameOrigin({100, 100});
        w->setShaded(false);
        w->setIsVisible(true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    // Both are drawn until the server says otherwise; the equalizer came
    // last and lies on top, exactly over the main window.
    EXPECT_TRUE(other.isDrawnOnScreen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main.isDrawnOnScreen(); }, 10000)) << "no report of the cover";
    EXPECT_TRUE(main.isShownOnScreen()); // covered is still shown
    EXPECT_TRUE(other.isDrawnOnScreen());

    const QRect place = main.geometry();
    const struct {
        const char* what;
        QRect cover; // where a plain window lies over the main window
        bool drawn;
    } cases[] = {
        {"half of it shows", place.translated(place.width() / 2, 0), true},
        {"a larger window over it", place.adjusted(-10, -10, 10, 10), false},
        {"one pixel row shows", place.adjusted(0, 1, 0, 1), true},
        {"covered exactly", place, false},
    };
    other.setIsVisible(false);
    QWidget cover(nullptr, Qt::FramelessWindowHint);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cover.setGeometry(c.cover);
        cover.show();
        cover.raise();
        ASSERT_TRUE(QTest::qWaitFor([&] { return main.isDrawnOnScreen() == c.drawn; }, 10000));
    }
    // The cover goes: drawn again.
    cover.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return main.isDrawnOnScreen(); }, 10000));
}

} // namespace
} // namespace kavio::test
