// SPDX-License-Identifier: GPL-3.0-or-later
// The load/delete preset panel: preview on selection, confirm, cancel,
// double clicks.
#include "PanelDriver.h"
#include "dialogs/LoadEqPanel.h"

#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kavio::test {
namespace {

// Runs the preset panel with three rows and records its two callbacks: reported_ collects the row
// numbers passed to confirmationButtonPressed, and cancels_ counts calls to cancelPressed. SetUp()
// fills items before reload(), which brings them into the table, then shows the panel and waits
// for it, because the tests click at row positions that need a finished layout. By default a
// selection is reported at once as a preview; tests that set acceptOnSelect to false expect a
// report on confirmation instead.
class LoadEqPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        panel_.items = {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")};
        panel_.reload();
        panel_.confirmationButtonPressed = [this](int row) { reported_.push_back(row); };
        panel_.cancelPressed = [this] { ++cancels_; };
        panel_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel_));
    }
    QListWidget* table() { return panel_.view()->tableView(); }
    QPoint rowCentre(int row) { return table()->visualItemRect(table()->item(row)).center(); }
    // The click goes to the viewport and not to the list widget, since visualItemRect() gives
    // viewport coordinates.
    void clickRow(int row) { QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rowCentre(row)); }

    LoadEqPanel panel_;
    std::vector<int> reported_;
    int cancels_ = 0;
};

TEST_F(LoadEqPanelTest, ShowsTheItemsInOrder)
{
    ASSERT_EQ(table()->count(), 3);
    EXPECT_EQ(table()->item(2)->text(), "Three");
    // With no row selected there is nothing to confirm.
    EXPECT_FALSE(panel_.view()->confirmButton()->isEnabled());
}

// Every preset of a full list shows; a list longer than the screen scrolls,
// with its scroll bar, to the selected row.
TEST(LoadEqPanelList, FitsItsItemsOrScrollsToTheSelectedOne)
{
    // 19 rows must fit without scrolling, 40 may or may not depending on the screen, and 400
    // stands for a list far too long.
    for (const int count : {19, 40, 400}) {
        SCOPED_TRACE(count);
        LoadEqPanel panel;
        for (int i = 0; i < count; ++i)
            panel.items << QStringLiteral("Preset %1").arg(i + 1);
        panel.reload();
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        QListWidget* table = panel.view()->tableView();
        const QRect viewport = table->viewport()->rect();
        // The last row fits if its bottom edge lies within the viewport while the list is still
        // scrolled to the top.
        const bool fits = table->visualItemRect(table->item(count - 1)).bottom() <= viewport.bottom();
        ASSERT_TRUE(panel.screen());
        EXPECT_LE(panel.frameGeometry().height(), panel.screen()->availableGeometry().height());
        if (!fits) {
            EXPECT_GT(count, 19) << "a list of the presets' length fits";
            EXPECT_TRUE(table->verticalScrollBar()->isVisible());
        }
        const int last = count - 1;
        // setSelected() alone does not scroll a QListWidget, so the row comes into view only if
        // the panel reacts to the selection.
        table->item(last)->setSelected(true);
        EXPECT_TRUE(viewport.contains(table->visualItemRect(table->item(last))));
    }
}

TEST_F(LoadEqPanelTest, WithPreviewEverySelectedRowIsReportedAndConfirmOnlyCloses)
{
    clickRow(0);
    clickRow(2);
    EXPECT_EQ(reported_, (std::vector<int>{0, 2}));
    EXPECT_TRUE(panel_.view()->confirmButton()->isEnabled());
    // Both rows were already reported when clicked, so confirming adds no third entry and just
    // closes with result 1.
    QTest::mouseClick(panel_.view()->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(reported_, (std::vector<int>{0, 2}));
    EXPECT_FALSE(panel_.isVisible());
    EXPECT_EQ(panel_.result(), 1);
    EXPECT_EQ(cancels_, 0);
}

TEST_F(LoadEqPanelTest, WithoutPreviewOnlyConfirmReportsTheSelectedRow)
{
    panel_.acceptOnSelect = false;
    clickRow(1);
    clickRow(2);
    EXPECT_TRUE(reported_.empty());
    EXPECT_TRUE(panel_.view()->confirmButton()->isEnabled());
    QTest::mouseClick(panel_.view()->confirmButton(), Qt::LeftButton);
    // Moving from row 1 to row 2 leaves no trace; the row selected at confirmation is the one
    // reported.
    EXPECT_EQ(reported_, std::vector<int>{2});
    EXPECT_FALSE(panel_.isVisible());
}

TEST_F(LoadEqPanelTest, CancelEscapeAndTheCloseButtonAllMeanCancel)
{
    clickRow(1);
    QTest::mouseClick(panel_.view()->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels_, 1);
    EXPECT_FALSE(panel_.isVisible());
    EXPECT_EQ(panel_.result(), 0);

    // The same panel is shown again, so it must survive being cancelled, and cancels_ keeps
    // counting: 1, 2, then 3.
    panel_.show();
    QTest::keyClick(&panel_, Qt::Key_Escape);
    EXPECT_EQ(cancels_, 2);
    EXPECT_FALSE(panel_.isVisible());

    panel_.show();
    panel_.close(); // the window's close button
    EXPECT_EQ(cancels_, 3);
    EXPECT_FALSE(panel_.isVisible());
    // The single entry is the preview from the first click; none of the three cancels reports a
    // row.
    EXPECT_EQ(reported_, std::vector<int>{1});
}

TEST_F(LoadEqPanelTest, ADoubleClickReportsTheRowAndCloses)
{
    doubleClick(table()->viewport(), rowCentre(1));
    EXPECT_EQ(reported_, (std::vector<int>{1, 1})) << "once by the selection, once by the double click";
    EXPECT_FALSE(panel_.isVisible());
}

TEST_F(LoadEqPanelTest, ADoubleClickBelowTheRowsChangesNothing)
{
    panel_.acceptOnSelect = false;
    // Two pixels above the viewport's bottom edge lies under the three rows, where there is no
    // item. With preview off, a report could come only from the double click itself.
    doubleClick(table()->viewport(), QPoint(5, table()->viewport()->height() - 2));
    EXPECT_TRUE(reported_.empty());
    EXPECT_TRUE(panel_.isVisible());
}

TEST_F(LoadEqPanelTest, TheButtonsTakeNoFocusOnClick)
{
    // Focus policies are bit sets, and StrongFocus contains the ClickFocus bit, so the mask is
    // tested rather than the whole value. Focus by Tab remains allowed.
    EXPECT_NE(panel_.view()->confirmButton()->focusPolicy() & Qt::ClickFocus, Qt::ClickFocus);
    EXPECT_NE(panel_.view()->cancelButton()->focusPolicy() & Qt::ClickFocus, Qt::ClickFocus);
}

} // namespace
} // namespace kavio::test
