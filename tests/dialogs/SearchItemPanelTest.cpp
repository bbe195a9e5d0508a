// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/SearchItemPanel.h"
#include "dialogs/SearchItemPanelView.h"
#include "playback/PlaylistManager.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kavio {
namespace {

// Fills a queue with four entries, opens search panels over it and checks how the typed text
// narrows the rows and what a double click, Enter or the arrows then report. Two numberings meet
// here: a row counts within the filtered table, while the completion callback receives a position
// in the whole queue. The expected numbers are queue positions, so a panel that reported its row
// instead would fail wherever the filter has dropped an earlier entry.
class SearchItemPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<PlaylistItem> items;
        for (const char* title : {"Alpha", "beta", "ALPHABET", ""}) {
            // The count so far numbers the path, giving /music/0.mp3 to /music/3.mp3, the same
            // numbers as the queue positions.
            PlaylistItem item(QStringLiteral("/music/%1.mp3").arg(items.size()));
            // The empty string skips the assignment, so entry 3 keeps the title it was constructed
            // with; the tests expect it to be listed as an empty row.
            if (*title)
                item.title = QString::fromUtf8(title);
            items.push_back(item);
        }
        playlist.appendRestoredItems(std::move(items));
    }

    static QStringList rows(const SearchItemPanel& panel)
    {
        QStringList texts;
        auto* table = panel.view()->tableView();
        for (int i = 0; i < table->count(); ++i)
            texts.append(table->item(i)->text());
        return texts;
    }

    static void doubleClickRow(const SearchItemPanel& panel, int row)
    {
        auto* table = panel.view()->tableView();
        // The rectangle is in viewport coordinates, hence the clicks on the viewport below.
        const QRect rect = table->visualItemRect(table->item(row));
        // A double click is a press and release followed by the double-click event.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    }

    PlaylistManager playlist;
};

TEST_F(SearchItemPanelTest, FiltersTitlesCaseInsensitively)
{
    SearchItemPanel panel(playlist);
    EXPECT_EQ(rows(panel), (QStringList{"Alpha", "beta", "ALPHABET", ""}));
    struct Case {
        const char* text;
        std::vector<int> indexes;
    };
    // The cases share one panel, so each text must filter the whole queue again: "alp" leaves 0
    // and 2, and "BET" then has to bring back 1 (beta) besides 2, where it matches inside
    // ALPHABET. The untitled entry 3 matches none of them.
    for (const Case& c : {Case{"alp", {0, 2}}, Case{"BET", {1, 2}}, Case{"zzz", {}}, Case{"a", {0, 1, 2}}}) {
        panel.view()->searchTextField()->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(panel.filteredIndexes(), c.indexes) << c.text;
        EXPECT_EQ(panel.view()->tableView()->count(), static_cast<int>(c.indexes.size())) << c.text;
    }
    panel.view()->searchTextField()->clear();
    EXPECT_EQ(rows(panel).size(), 4);
}

TEST_F(SearchItemPanelTest, DoubleClickReportsQueuePositionAndPlaysIt)
{
    SearchItemPanel panel(playlist);
    std::optional<int> chosen;
    panel.setCompletion([&](int position) {
        chosen = position;
        // The reported number goes to the queue unchanged, so it is only right if it is a queue
        // position.
        playlist.setActiveIndex(position);
    });
    // exec() blocks until the panel closes, so the input is queued beforehand and runs inside its
    // event loop.
    QTimer::singleShot(0, &panel, [&panel] {
        QTest::keyClicks(panel.view()->searchTextField(), QStringLiteral("bet"));
        // "bet" leaves beta and ALPHABET, so row 1 is ALPHABET, at queue position 2.
        doubleClickRow(panel, 1);
    });
    EXPECT_EQ(panel.exec(), 1);
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(playlist.activeIndex(), 2);
}

TEST_F(SearchItemPanelTest, EmptyFilterRowIsPositionAndCancelReportsNothing)
{
    {
        SearchItemPanel panel(playlist);
        std::optional<int> chosen;
        panel.setCompletion([&](int position) { chosen = position; });
        panel.show();
        // Without a filter, row and queue position are the same; row 3 is the untitled entry,
        // which can still be chosen.
        doubleClickRow(panel, 3);
        EXPECT_EQ(chosen, 3);
        EXPECT_FALSE(panel.isVisible());
    }
    {
        SearchItemPanel panel(playlist);
        bool called = false;
        panel.setCompletion([&](int) { called = true; });
        panel.show();
        auto* table = panel.view()->tableView();
        const QPoint below(5, table->viewport()->height() - 2);
        // If a row lay under this point, the clicks would choose it and the check of the empty
        // area would mean nothing.
        ASSERT_EQ(table->itemAt(below), nullptr);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, below);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, below);
        EXPECT_TRUE(panel.isVisible());
        QTest::mouseClick(panel.view()->cancelButton(), Qt::LeftButton);
        EXPECT_FALSE(called);
        EXPECT_EQ(panel.result(), 0);
    }
}

// The keys of the search field: the first row is chosen after every
// change of the text, the arrows move the choice (the field keeps the
// focus) and Enter reports the chosen row and closes the panel.
TEST_F(SearchItemPanelTest, EnterJumpsToTheChosenRowAndTheArrowsChooseIt)
{
    struct Case {
        const char* name;
        const char* text;
        std::vector<Qt::Key> keys; // after the text, before Enter
        std::optional<int> chosen; // none: nothing reported, the panel stays
    };
    // The last column is a queue position: "alp" lists 0 and 2, so one Down gives 2, while "bet"
    // lists 1 and 2, so Down and Up return to 1. With no text at all the first row must already be
    // chosen on opening, since three Downs have to end on 3.
    const std::vector<Case> cases = {
        {"first match", "alp", {}, 0},
        {"down once", "alp", {Qt::Key_Down}, 2},
        {"down past the last stays on it", "alp", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, 2},
        {"down and up", "bet", {Qt::Key_Down, Qt::Key_Up}, 1},
        {"page down to the last", "a", {Qt::Key_PageDown}, 2},
        {"whole list", "", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, 3},
        {"no match", "zzz", {Qt::Key_Down}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new panel for each case, so that no filter or chosen row carries over from the one
        // before.
        SearchItemPanel panel(playlist);
        std::optional<int> chosen;
        panel.setCompletion([&](int position) { chosen = position; });
        panel.show();
        QLineEdit* field = panel.view()->searchTextField();
        field->setFocus();
        QTest::keyClicks(field, QString::fromLatin1(c.text));
        for (Qt::Key key : c.keys)
            QTest::keyClick(field, key);
        EXPECT_EQ(field->text(), QString::fromLatin1(c.text)) << "the arrows don't edit the text";
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(chosen, c.chosen);
        // Reporting and closing go together: with no row to choose, Enter leaves the panel open.
        EXPECT_EQ(panel.isVisible(), !c.chosen.has_value());
        if (c.chosen) {
            EXPECT_EQ(panel.result(), 1);
        }
    }
    // Enter in the list itself does the same, the keypad's Enter too.
    SearchItemPanel panel(playlist);
    std::optional<int> chosen;
    panel.setCompletion([&](int position) { chosen = position; });
    panel.show();
    QTest::keyClicks(panel.view()->searchTextField(), QStringLiteral("a"));
    QListWidget* table = panel.view()->tableView();
    table->setFocus();
    // Typing "a" chose row 0 of Alpha, beta and ALPHABET, so Down moves to beta, at position 1.
    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(SearchItemPanelTest, FindsEntriesAddedThroughTheQueue)
{
    PlaylistManager queue;
    // All 200 entries share one path, so only their positions tell the matches apart.
    std::vector<PlaylistItem> items(200, PlaylistItem(QStringLiteral("/m/x.mp3")));
    items[150].title = QStringLiteral("Needle in the stack");
    queue.appendRestoredItems(items);
    // Entry 150 got its title before it was added, 151 gets one while already in the queue; the
    // panel opened afterwards must find both.
    queue.updateItem(151, QStringLiteral("Another needle"), std::nullopt);
    SearchItemPanel panel(queue);
    QTest::keyClicks(panel.view()->searchTextField(), QStringLiteral("NEEDLE"));
    EXPECT_EQ(panel.filteredIndexes(), (std::vector<int>{150, 151}));
}

} // namespace
} // namespace kavio
