// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/AboutPanel.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace kavio {
namespace {

// Differs from byHand only in the second value, the wait before the next line. Here lines may
// advance during a test, so it is used only with one line or none, where that cannot change the
// expected index.
constexpr AboutView::Timing fast{50, 400, 150, 20};
// The same, but the next line never comes by itself while a test runs: the
// test advances the lines by hand, so a slow machine can't race it.
constexpr AboutView::Timing byHand{50, 600000, 150, 20};

TEST(AboutPanel, CreditsCycleFadesLinesInAtRandomPlaces)
{
    AboutPanel panel({QStringLiteral("one"), QStringLiteral("two")}, byHand);
    panel.show();
    auto* view = panel.aboutView();
    EXPECT_EQ(view->size(), QSize(800, 600));
    EXPECT_EQ(view->currentTextIndex(), -1);
    EXPECT_EQ(view->lineOpacity(0), 0.0);

    // Nobody has called showNextText() yet: the first line comes by itself, even with byHand.
    QTRY_COMPARE_WITH_TIMEOUT(view->lineOpacity(0), 1.0, 5000);
    EXPECT_EQ(view->currentTextIndex(), 0);
    EXPECT_EQ(view->lineOpacity(1), 0.0);
    EXPECT_TRUE(view->swaying());
    EXPECT_TRUE(view->textTimerActive());
    QTRY_VERIFY_WITH_TIMEOUT(view->pulsing(), 5000);

    for (int expected : {1, 0}) {
        view->showNextText();
        EXPECT_EQ(view->currentTextIndex(), expected);
        const QPointF origin = view->lineOrigin(expected);
        EXPECT_GE(origin.x(), 0);
        // The place is random, so only its range can be checked: up to 320 of the 800 wide view
        // and 480 of the 600 high one.
        EXPECT_LE(origin.x(), 320);
        EXPECT_GE(origin.y(), 0);
        EXPECT_LE(origin.y(), 480);
        QTRY_COMPARE_WITH_TIMEOUT(view->lineOpacity(expected), 1.0, 5000);
        EXPECT_EQ(view->lineOpacity(1 - expected), 0.0);
    }
    EXPECT_FALSE(view->grab().isNull());
}

TEST(AboutPanel, SingleAndNoCreditsLines)
{
    AboutView single({QStringLiteral("only")}, fast);
    single.resize(800, 600);
    single.showNextText();
    QTRY_COMPARE_WITH_TIMEOUT(single.lineOpacity(0), 1.0, 5000);
    // A single line follows itself: the index wraps to 0 and the line must be fully visible again.
    single.showNextText();
    EXPECT_EQ(single.currentTextIndex(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(single.lineOpacity(0), 1.0, 5000);

    AboutView none({}, fast);
    none.showNextText();
    // With no lines there is nothing to advance to, so the index stays at -1.
    EXPECT_EQ(none.currentTextIndex(), -1);
}

TEST(AboutPanel, TitleScalesAndCloseEndsRun)
{
    EXPECT_DOUBLE_EQ(AboutView::titleScale(0), 3.0);
    EXPECT_DOUBLE_EQ(AboutView::titleScale(7), 1.0);
    AboutPanel panel({QStringLiteral("x")}, fast);
    // exec() blocks, so the key press is queued beforehand and delivered once the panel's own
    // event loop runs.
    QTimer::singleShot(0, &panel, [&panel] { QTest::keyClick(&panel, Qt::Key_Escape); });
    EXPECT_EQ(panel.exec(), 0);
}

} // namespace
} // namespace kavio
