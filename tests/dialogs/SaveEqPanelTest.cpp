// SPDX-License-Identifier: GPL-3.0-or-later
// The save preset panel: the name field, Return and focus moves, rows,
// Cancel while typing.
#include "PanelDriver.h"
#include "dialogs/SaveEqPanel.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kavio::test {
namespace {

// Drives a save panel with synthesised keys and clicks and checks which names reach its
// confirmation callback. Every test starts from the fixture's setup: the panel shown and active,
// two rows in the table and the focus in an empty name field. The callback appends to a list
// rather than keeping the last name, so a missing report and a doubled one both fail the
// comparison.
class SaveEqPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The items go in before the reload that lists them; the tests rely on this order, Rock at
        // row 0 and Pop at row 1.
        panel_.items = {QStringLiteral("Rock"), QStringLiteral("Pop")};
        panel_.reloadTable();
        panel_.confirmationButtonPressed = [this](const QString& name) { reported_.push_back(name); };
        panel_.show();
        QApplication::setActiveWindow(&panel_);
        // Qt delivers focus changes to the active window, so activation is awaited before the
        // field takes the focus; the Tab test depends on that focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&panel_));
        field()->setFocus();
    }
    QLineEdit* field() { return panel_.view()->fileTextField(); }
    QListWidget* table() { return panel_.view()->tableView(); }
    QPushButton* confirm() { return panel_.view()->confirmButton(); }
    // visualItemRect gives viewport coordinates, so clicks at this point must go to the table's
    // viewport, not to the table.
    QPoint rowCentre(int row) { return table()->visualItemRect(table()->item(row)).center(); }

    SaveEqPanel panel_;
    QStringList reported_;
};

TEST_F(SaveEqPanelTest, TheConfirmButtonFollowsTheNameField)
{
    EXPECT_FALSE(confirm()->isEnabled());
    QTest::keyClick(field(), Qt::Key_A);
    EXPECT_TRUE(confirm()->isEnabled());
    QTest::keyClick(field(), Qt::Key_Backspace);
    EXPECT_FALSE(confirm()->isEnabled());
    QTest::keyClick(field(), Qt::Key_Space);
    EXPECT_TRUE(confirm()->isEnabled()) << "a blank is a name";
    EXPECT_TRUE(reported_.isEmpty());
}

TEST_F(SaveEqPanelTest, ReturnConfirmsTheTypedNameOnce)
{
    QTest::keyClicks(field(), QStringLiteral("My preset"));
    QTest::keyClick(field(), Qt::Key_Return);
    // Confirming closes the panel, which also takes the focus from the field; comparing the whole
    // list shows that this adds no second report.
    EXPECT_EQ(reported_, QStringList{QStringLiteral("My preset")});
    EXPECT_FALSE(panel_.isVisible());
    EXPECT_EQ(panel_.result(), 1);
}

TEST_F(SaveEqPanelTest, ReturnInAnEmptyFieldDoesNothing)
{
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_TRUE(reported_.isEmpty());
    EXPECT_TRUE(panel_.isVisible());
}

TEST_F(SaveEqPanelTest, TabOutOfTheFieldConfirms)
{
    QTest::keyClicks(field(), QStringLiteral("Tabbed"));
    // Tab presses no button: moving the focus out of a field that holds a name is enough to
    // confirm it.
    QTest::keyClick(field(), Qt::Key_Tab);
    EXPECT_EQ(reported_, QStringList{QStringLiteral("Tabbed")});
    EXPECT_FALSE(panel_.isVisible());
}

TEST_F(SaveEqPanelTest, TypingAndPressingCancelSavesNothing)
{
    QTest::keyClicks(field(), QStringLiteral("Unwanted"));
    // The name is typed and the focus is still in the field, so this must not count as leaving it
    // the way Tab does.
    QTest::mouseClick(panel_.view()->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(reported_.isEmpty());
    EXPECT_FALSE(panel_.isVisible());
    EXPECT_EQ(panel_.result(), 0);
}

TEST_F(SaveEqPanelTest, TypingAndPressingEscapeSavesNothing)
{
    QTest::keyClicks(field(), QStringLiteral("Unwanted"));
    QTest::keyClick(field(), Qt::Key_Escape);
    EXPECT_TRUE(reported_.isEmpty());
    EXPECT_FALSE(panel_.isVisible());
}

TEST_F(SaveEqPanelTest, ChoosingARowCopiesItsNameAndTheConfirmButtonSavesIt)
{
    table()->setCurrentRow(1);
    EXPECT_EQ(field()->text(), "Pop");
    QTest::mouseClick(confirm(), Qt::LeftButton);
    EXPECT_EQ(reported_, QStringList{QStringLiteral("Pop")});
    EXPECT_FALSE(panel_.isVisible());
}

TEST_F(SaveEqPanelTest, ADoubleClickConfirmsWithTheRowsName)
{
    // The field is still empty when it loses the focus here, so the only report expected is the
    // one from the double click.
    table()->setFocus();
    doubleClick(table()->viewport(), rowCentre(0));
    EXPECT_EQ(reported_, QStringList{QStringLiteral("Rock")});
    EXPECT_FALSE(panel_.isVisible());
}

TEST_F(SaveEqPanelTest, ADoubleClickBelowTheRowsIsIgnored)
{
    table()->setFocus();
    // Two pixels above the viewport's bottom edge, which lies under both rows as long as the list
    // is taller than they are.
    doubleClick(table()->viewport(), QPoint(5, table()->viewport()->height() - 2));
    EXPECT_TRUE(reported_.isEmpty());
    EXPECT_TRUE(panel_.isVisible());
}

TEST_F(SaveEqPanelTest, APrefilledNameCanBeConfirmedAtOnce)
{
    SaveEqPanel panel;
    // Set by code before the panel is shown, with no key event, so the button has to follow the
    // text itself and not only typing.
    panel.view()->fileTextField()->setText(QStringLiteral("Song.mp3"));
    QString reported;
    panel.confirmationButtonPressed = [&](const QString& name) { reported = name; };
    panel.show();
    ASSERT_TRUE(panel.view()->confirmButton()->isEnabled());
    QTest::mouseClick(panel.view()->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(reported, "Song.mp3");
}

} // namespace
} // namespace kavio::test
