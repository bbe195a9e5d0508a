// SPDX-License-Identifier: GPL-3.0-or-later
#include "MLViewTestSupport.h"

#include "medialibrary/MLBaseTableView.h"
#include "medialibrary/MLComingSoonView.h"
#include "medialibrary/MLTableHeaderView.h"
#include "medialibrary/MLTableView.h"
#include "medialibrary/MLTableViewCell.h"

#include "skin/MLMapper.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QTest>

namespace kavio {
namespace {

using test::rowPoint;

// A table of `rows` rows and two columns whose cells say where they are;
// it counts the cells it is asked for and records its hooks' calls.
class CountingTable : public MLBaseTableView {
public:
    explicit CountingTable(int rows, bool withColumns = true, bool withMenu = true)
        : rows_(rows)
        , withColumns_(withColumns)
        , withMenu_(withMenu)
    {
        // Runs from this class's own constructor, after the members are set. Called from a base
        // constructor, virtual functions would not yet reach the overrides here, and the columns
        // would not be the ones given below.
        setup();
    }
    int numberOfRows() const override { return rows_; }
    std::optional<QString> cellText(int column, int row) const override
    {
        ++asked;
        // A non-empty override replaces the text of every cell, including those that are otherwise
        // empty, so a rendering test can fill the table with one string.
        if (!cellOverride.isEmpty())
            return cellOverride;
        if (column == 1 && row % 2 == 1)
            return std::nullopt; // odd rows leave the second cell empty
        return QStringLiteral("r%1c%2").arg(row).arg(column);
    }
    void rowDoubleClicked(int row) override { doubleClicked.push_back(row); }

    // Mutable because cellText is const. Tests reset it to measure a single step.
    mutable int asked = 0;
    QString cellOverride;
    std::vector<int> doubleClicked;
    std::vector<int> keysTaken;

protected:
    std::vector<MLBaseTableViewColumn> columns() const override
    {
        if (!withColumns_)
            return {};
        return {{"first", "First", 120}, {"second", "Second", 80}};
    }
    // Makes the menu on the first request and reuses it afterwards; the table is its parent and
    // deletes it. Null means that a right click has no menu to open.
    QMenu* actionsMenu() override
    {
        if (!withMenu_)
            return nullptr;
        if (!menu_) {
            menu_ = new QMenu(this);
            menu_->addAction("Entry")->setObjectName("entry");
        }
        return menu_;
    }

private:
    int rows_;
    bool withColumns_;
    bool withMenu_;
    QMenu* menu_ = nullptr;
};

// Replaces the selection with the given rows. Select only adds to what is already selected, so the
// clearing has to come first, and the Rows flag widens the index in column 0 to the whole row.
void select(MLBaseTableView& view, std::initializer_list<int> rows)
{
    view.tableView()->clearSelection();
    for (int row : rows) {
        view.tableView()->selectionModel()->select(view.tableView()->model()->index(row, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

TEST(MLBaseTableView, ColumnsComeFromTheSubclassWithTheirTitlesAndWidths)
{
    CountingTable table(3);
    ASSERT_EQ(table.tableView()->model()->columnCount(), 2);
    EXPECT_EQ(table.tableView()->model()->headerData(0, Qt::Horizontal).toString(), "First");
    EXPECT_EQ(table.headerView()->sectionSize(0), 120);
    EXPECT_EQ(table.headerView()->sectionSize(1), 80);
    EXPECT_EQ(table.columnIndex("second"), 1);
    EXPECT_EQ(table.columnIndex("third"), std::nullopt);
    // Cells without text are empty, not a placeholder.
    EXPECT_EQ(table.tableView()->model()->index(0, 1).data().toString(), "r0c1");
    // A missing text arrives as an invalid QVariant, which is distinct from an empty string.
    EXPECT_FALSE(table.tableView()->model()->index(1, 1).data().isValid());

    CountingTable bare(3, false);
    EXPECT_EQ(bare.tableView()->model()->columnCount(), 0);
}

TEST(MLBaseTableView, AHundredThousandRowsAreShownWithoutReadingThem)
{
    CountingTable table(100000);
    test::showView(table);
    QApplication::processEvents();
    // Grabbing renders the widget on the spot, so the count below does not depend on a paint event
    // having arrived.
    table.grab();
    // Only the cells on screen are asked for (a few dozen rows of two cells).
    EXPECT_GT(table.asked, 0);
    // The table has 200000 cells and a screenful is a small fraction of the bound, so this fails
    // if rows out of view are read without being sensitive to font or window size.
    EXPECT_LT(table.asked, 2000);
    // The scroll range still has to reflect the full number of rows although their text was not
    // read.
    EXPECT_GT(table.tableView()->verticalScrollBar()->maximum(), 1000);

    // Starting again from zero makes the second bound cover only the jump to the end, which must
    // not read the rows it passes over.
    table.asked = 0;
    table.tableView()->scrollToBottom();
    table.grab();
    EXPECT_LT(table.asked, 2000);
}

TEST(MLBaseTableView, DoubleClickOnARowReportsItBelowTheRowsNothing)
{
    CountingTable table(3);
    test::showView(table);
    QWidget* viewport = table.tableView()->viewport();
    test::doubleClick(table, rowPoint(table, 2));
    EXPECT_EQ(table.doubleClicked, std::vector<int>{2});
    // This point is near the lower edge, under the three rows. The record keeps its single entry,
    // so no report with an invalid row is made.
    test::doubleClick(table, QPoint(10, viewport->height() - 5));
    EXPECT_EQ(table.doubleClicked, std::vector<int>{2});
}

TEST(MLBaseTableView, RightClickSelectsTheRowUnlessItIsSelectedAlready)
{
    struct Case {
        const char* name;
        std::initializer_list<int> selectedBefore;
        int clickedRow; // -1: below the rows
        std::vector<int> selectedAfter;
    };
    // A click inside the selection keeps it whole, so the menu can act on several rows. A click on
    // another row replaces the selection, and one below the rows opens the menu without touching
    // it.
    const Case cases[] = {
        {"outside the selection", {0, 2, 4}, 3, {3}},
        {"inside the selection", {0, 2, 4}, 2, {0, 2, 4}},
        {"no selection", {}, 1, {1}},
        {"below the rows", {0, 2}, -1, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingTable table(5);
        test::showView(table);
        select(table, c.selectedBefore);
        const QPoint pos = c.clickedRow >= 0 ? rowPoint(table, c.clickedRow)
                                             : QPoint(10, table.tableView()->viewport()->height() - 3);
        QMenu* menu = test::rightClick(table, pos);
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isVisible());
        EXPECT_EQ(table.selectedRows(), c.selectedAfter);
        // The menu belongs to this round's table, so it is closed before the table goes away and
        // the next round begins.
        test::closeMenus();
    }
}

TEST(MLBaseTableView, RightClickWithoutAMenuChangesNothing)
{
    CountingTable table(5, true, false);
    test::showView(table);
    select(table, {0});
    EXPECT_EQ(test::rightClick(table, rowPoint(table, 3)), nullptr);
    // Row 3 would have been selected had there been a menu. Without one the click must not disturb
    // the selection either.
    EXPECT_EQ(table.selectedRows(), std::vector<int>{0});
}

TEST(MLBaseTableView, TakesBackspaceDeleteAndCtrlABeforeMenuShortcuts)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool taken;
    };
    // Backspace is taken with modifiers too. A needs Ctrl, which an added Shift does not spoil,
    // while Alt in its place does not do.
    const Case cases[] = {
        {Qt::Key_Backspace, Qt::NoModifier, true},    {Qt::Key_Backspace, Qt::ControlModifier, true},
        {Qt::Key_Backspace, Qt::ShiftModifier, true}, {Qt::Key_Delete, Qt::NoModifier, true},
        {Qt::Key_A, Qt::ControlModifier, true},       {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, true},
        {Qt::Key_A, Qt::NoModifier, false},           {Qt::Key_A, Qt::AltModifier, false},
        {Qt::Key_B, Qt::ControlModifier, false},      {Qt::Key_Return, Qt::NoModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        // Qt sends this event to the focused widget before it looks for a matching shortcut. A
        // widget that accepts it gets the key as an ordinary press and the shortcut does not run.
        const QKeyEvent event(QEvent::ShortcutOverride, c.key, c.modifiers);
        EXPECT_EQ(MLTableView::takesShortcutOverride(event), c.taken);
    }
}

TEST(MLBaseTableView, AMenuShortcutOnCtrlAYieldsToTheTable)
{
    QWidget window;
    // The layout puts the table under the window as its parent, so it is made on the heap and
    // deleted with the window.
    auto* table = new CountingTable(4);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(table);
    int triggered = 0;
    auto* action = new QAction(&window);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    // With window scope the action fires whichever child has the focus, which is what brings it
    // into conflict with the table's own Ctrl+A.
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, [&] { ++triggered; });
    window.addAction(action);
    test::showView(window);
    window.activateWindow();
    // Window shortcuts and keyboard focus need an active window. Without one the counts below
    // would prove nothing, so the test ends here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // With the focus elsewhere the menu shortcut runs.
    auto* other = new QPushButton("other", &window);
    layout->addWidget(other);
    other->setFocus();
    QTest::keyClick(other, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(triggered, 1);

    table->tableView()->setFocus();
    QTest::keyClick(table->tableView(), Qt::Key_A, Qt::ControlModifier);
    // The count stays at 1 while all four rows become selected: the table received the key and the
    // shortcut did not run.
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(table->selectedRows(), (std::vector<int>{0, 1, 2, 3}));

    table->tableView()->clearSelection();
    QTest::keyClick(table->tableView(), Qt::Key_A);
    // Plain A is ordinary typing to an item view. It may land on one row at most, but it must not
    // select them all.
    EXPECT_TRUE(table->selectedRows().size() <= 1u);
}

TEST(MLBaseTableView, StyleColoursTheRowsTheSelectionAndTheHeader)
{
    CountingTable table(3);
    test::showView(table);
    // Before a skin's style: default rows, the platform's header.
    EXPECT_EQ(table.cellPainter()->backgroundColor(), MLMapper::builtInStyle().backgroundColor);
    // An invalid colour stands for a header that has not been given a background.
    EXPECT_FALSE(table.headerView()->backgroundColor().isValid());

    MLStyle style = MLMapper::builtInStyle();
    // The colours lie far apart in their channels, so a sampled pixel can be traced to one role:
    // green text, red selection, blue header.
    style.backgroundColor = QColor(10, 20, 30);
    style.textColor = QColor(40, 250, 60);
    style.selectedColor = QColor(200, 0, 0);
    style.listviewHeaderBackgroundColor = QColor(0, 90, 200);
    style.listviewHeaderTextColor = QColor(255, 255, 0);
    table.applyStyle(style);
    table.cellOverride = QStringLiteral("WWWWWWWW");
    select(table, {1});

    const QImage shot = table.tableView()->viewport()->grab().toImage();
    // In a cell's margin, past the last column, below the rows.
    const int margin = table.headerView()->sectionSize(0) - 2;
    // With widths of 120 and 80 this is x = 220, right of the last column, and the margin above is
    // x = 118.
    const int beyond = table.headerView()->sectionSize(0) + table.headerView()->sectionSize(1) + 20;
    EXPECT_EQ(QColor(shot.pixel(margin, rowPoint(table, 0).y())), style.backgroundColor);
    EXPECT_EQ(QColor(shot.pixel(margin, rowPoint(table, 1).y())), style.selectedColor);
    // The selection colour ends with the last column; the rest of the selected row shows the
    // normal background.
    EXPECT_EQ(QColor(shot.pixel(beyond, rowPoint(table, 1).y())), style.backgroundColor);
    EXPECT_EQ(QColor(shot.pixel(beyond, shot.height() - 2)), style.backgroundColor);

    // The text of a selected row keeps the text colour.
    const QRect selectedRow = table.tableView()->visualRect(table.tableView()->model()->index(1, 0));
    bool textSeen = false;
    for (int px = selectedRow.left(); px < selectedRow.right() && !textSeen; ++px) {
        for (int py = selectedRow.top(); py <= selectedRow.bottom(); ++py) {
            const QColor c(shot.pixel(px, py));
            // Smoothed glyph edges blend the text colour 40, 250, 60 with the selection's 200, 0,
            // 0, so a range is tested instead of an exact match. The pure selection colour fails
            // it on both green and red.
            if (c.green() > 150 && c.red() < 120 && c.blue() < 120) {
                textSeen = true;
                break;
            }
        }
    }
    EXPECT_TRUE(textSeen);

    const QImage header = table.headerView()->grab().toImage();
    // Sampled near the top of the first section to stay clear of the title. The next check shows
    // that the colour also fills the header to the right of its sections.
    EXPECT_EQ(QColor(header.pixel(margin - 2, 2)), style.listviewHeaderBackgroundColor);
    EXPECT_EQ(QColor(header.pixel(beyond, header.height() / 2)), style.listviewHeaderBackgroundColor);
}

TEST(MLBaseTableView, CellTextIsNeverMarkup)
{
    CountingTable table(1);
    MLStyle style = MLMapper::builtInStyle();
    style.textColor = QColor(0, 255, 0);
    table.applyStyle(style);
    // The style's text colour is green, so letters painted in red could only come from the tag
    // being interpreted. Shown literally, the tag is drawn in green like the rest.
    table.cellOverride = QStringLiteral("<font color=\"#ff0000\">RRRRRRRRRRRR</font>");
    test::showView(table);
    const QImage shot = table.tableView()->viewport()->grab().toImage();
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c(shot.pixel(x, y));
            ASSERT_FALSE(c.red() > 100 && c.green() < 80) << x << "," << y;
        }
    }
}

TEST(MLBaseTableView, DropsAreRefusedUnlessASubclassTakesThem)
{
    CountingTable table(3);
    test::showView(table);
    const auto mime = test::fileMime({"/music/a.mp3"});
    // The base class still proposes a copy at this stage. The refusal shows in the drop itself,
    // which comes back false below.
    EXPECT_EQ(table.validateDrop(test::drop(*mime, 1, MLTableDrop::Position::on, nullptr)), Qt::CopyAction);
    EXPECT_FALSE(test::dropFromOutside(table, *mime, rowPoint(table, 1)));
}

TEST(MLBaseTableView, DropProposalsFollowThePointer)
{
    CountingTable table(3);
    test::showView(table);
    MLTableView* view = table.tableView();
    // Position and height are read from the shown view, so the cases hold for whatever row height
    // the font and style produce.
    const int top = view->rowViewportPosition(1);
    const int height = view->rowHeight(1);
    struct Case {
        int y;
        int row;
        MLTableDrop::Position position;
    };
    // Close to a row's top edge means above it, its middle means on it, and its lower edge means
    // above the next row, so row 1 becomes 2. Below the rows the proposal is row 3, equal to the
    // row count, which stands for the end of the table.
    const Case cases[] = {
        {top + 1, 1, MLTableDrop::Position::above},
        {top + height / 2, 1, MLTableDrop::Position::on},
        {top + height - 1, 2, MLTableDrop::Position::above},
        {view->viewport()->height() - 2, 3, MLTableDrop::Position::above},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        const MLTableDrop d = view->dropAt(QPoint(10, c.y));
        EXPECT_EQ(d.row, c.row);
        EXPECT_EQ(d.position, c.position);
    }
}

TEST(MLComingSoonView, ShowsItsLineOnTheStyleBackground)
{
    MLComingSoonView view;
    EXPECT_EQ(view.label()->text(), "Coming soon");
    // Plain text keeps the label from treating its line as markup.
    EXPECT_EQ(view.label()->textFormat(), Qt::PlainText);
    MLStyle style = MLMapper::builtInStyle();
    style.backgroundColor = QColor(1, 2, 3);
    view.setStyle(style);
    test::showView(view, 200, 100);
    // A pixel close to the corner of the 200 by 100 view shows the background and not the text.
    EXPECT_EQ(QColor(view.grab().toImage().pixel(2, 2)), style.backgroundColor);
}

} // namespace
} // namespace kavio
