// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLTableView.h"

#include "medialibrary/MLBaseTableView.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace kavio {

// Turns Qt's table events into calls on the owning view, whose answers decide whether an event is
// accepted. During a drag, dropOf and dropAt make a proposed drop from the pointer's place, the
// owner validates it, and setDropLine keeps the row of the line that paintEvent draws over the
// cells. The final drop is worked out and validated afresh before the owner is asked to carry it
// out. The model is set from outside, so the methods that use it check for it first.
MLTableView::MLTableView(MLBaseTableView& owner)
    : QTableView(&owner)
    , owner_(owner)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Qt's own indicator is off because paintEvent draws the line.
    setDropIndicatorShown(false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // Rows all have one height, so the vertical header never measures them.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Lets rows be as low as the font asks; the style's own minimum could otherwise hold them
    // higher.
    verticalHeader()->setMinimumSectionSize(1);
}

std::vector<int> MLTableView::selectedRowList() const
{
    std::vector<int> rows;
    if (!selectionModel())
        return rows;
    // The selection is a list of ranges in no set order, and two of them can cover the same row in
    // different columns. Ranges 5 to 6 and 2 to 3 are gathered as 5, 6, 2, 3 and leave as 2, 3, 5,
    // 6. The sort must come first, since std::unique drops only neighbouring duplicates.
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void MLTableView::selectOnly(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    // Stays in the current column, so the table has no reason to scroll sideways. Without a
    // current cell the column is -1, which becomes 0.
    const QModelIndex index = model()->index(row, std::max(0, currentIndex().column()));
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool MLTableView::takesShortcutOverride(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    case Qt::Key_A:
        // Tests one bit, so Ctrl+Shift+A is taken as well.
        return (event.modifiers() & Qt::ControlModifier) != 0;
    default:
        return false;
    }
}

bool MLTableView::event(QEvent* event)
{
    // Accepting the override makes Qt deliver the key as an ordinary press, which then reaches
    // keyPressEvent, instead of running a menu shortcut.
    if (event->type() == QEvent::ShortcutOverride && takesShortcutOverride(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void MLTableView::keyPressEvent(QKeyEvent* event)
{
    // The owner sees each key first; what it doesn't take falls through to Qt's own navigation and
    // selection.
    if (owner_.keyPressed(event)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// A right button press leaves the selection to the context menu, which keeps
// it when the click is inside it.
void MLTableView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void MLTableView::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class never saw the press, so it isn't given the release either.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void MLTableView::contextMenuEvent(QContextMenuEvent* event)
{
    // A menu asked for from the keyboard comes to the table, not its viewport.
    const QPoint pos = event->reason() == QContextMenuEvent::Mouse ? event->pos()
                                                                   : viewport()->mapFrom(this, event->pos());
    if (QMenu* menu = owner_.menuForEvent(pos)) {
        // popup() returns while the menu is still open, so the menu has to outlive this call;
        // nothing here deletes it.
        menu->popup(event->globalPos());
        event->accept();
        return;
    }
    event->ignore();
}

void MLTableView::startDrag(Qt::DropActions)
{
    const std::vector<int> rows = selectedRowList();
    if (rows.empty())
        return;
    // Null means the owner offers nothing to drag. Otherwise the data passes to the QDrag, which
    // owns it from setMimeData on.
    QMimeData* mime = owner_.mimeDataForRows(rows);
    if (!mime)
        return;
    // The table's own rows are never removed after a move: what a move means
    // is the receiver's business.
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // Blocks until the drag ends. Copy is the default when the user holds no modifier.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

MLTableDrop MLTableView::dropAt(const QPoint& pos) const
{
    MLTableDrop drop;
    const int rows = model() ? model()->rowCount() : 0;
    const int row = rowAt(pos.y());
    // No row lies under the pointer: above the rows the drop goes before the first, below them
    // past the last.
    if (row < 0) {
        drop.row = pos.y() < 0 ? 0 : rows;
        drop.position = MLTableDrop::Position::above;
        return drop;
    }
    const int top = rowViewportPosition(row);
    const int height = rowHeight(row);
    // The same edge bands as Qt's own item views.
    const int margin = std::clamp(static_cast<int>(height / 5.5), 2, 12);
    if (pos.y() - top < margin) {
        drop.row = row;
        drop.position = MLTableDrop::Position::above;
    } else if (top + height - pos.y() <= margin) {
        // The bottom band of a row and the top band of the next propose the same place, so the
        // line doesn't jump between them.
        drop.row = row + 1;
        drop.position = MLTableDrop::Position::above;
    } else {
        drop.row = row;
        drop.position = MLTableDrop::Position::on;
    }
    return drop;
}

namespace {

MLTableDrop dropOf(const MLTableView& view, const QDropEvent& event)
{
    MLTableDrop drop = view.dropAt(event.position().toPoint());
    drop.mime = event.mimeData();
    drop.source = event.source();
    return drop;
}

} // namespace

void MLTableView::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
    // Always taken, so that the moves follow (an ignored enter would end
    // them): each move decides where a drop goes.
    event->accept();
}

void MLTableView::dragMoveEvent(QDragMoveEvent* event)
{
    const MLTableDrop drop = dropOf(*this, *event);
    const Qt::DropAction action = drop.mime ? owner_.validateDrop(drop) : Qt::IgnoreAction;
    if (action == Qt::IgnoreAction) {
        // A line left from an earlier move would point at a place that is now refused.
        setDropLine(std::nullopt);
        event->ignore();
        return;
    }
    setDropLine(owner_.showsDropLine(drop) ? std::optional<int>(drop.row) : std::nullopt);
    event->setDropAction(action);
    event->accept();
}

void MLTableView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropLine(std::nullopt);
    event->accept();
}

void MLTableView::dropEvent(QDropEvent* event)
{
    // Cleared before the owner is called, so the line is gone whether the drop is taken or not.
    setDropLine(std::nullopt);
    const MLTableDrop drop = dropOf(*this, *event);
    const Qt::DropAction action = drop.mime ? owner_.validateDrop(drop) : Qt::IgnoreAction;
    // acceptDrop runs only after the proposal has been validated, as it may change the owner's
    // data.
    if (action != Qt::IgnoreAction && owner_.acceptDrop(drop)) {
        event->setDropAction(action);
        event->accept();
    } else {
        event->ignore();
    }
}

void MLTableView::setDropLine(std::optional<int> row)
{
    // Moves come in quick succession during a drag; only a changed place costs a repaint.
    if (dropLine_ == row)
        return;
    dropLine_ = row;
    viewport()->update();
}

void MLTableView::paintEvent(QPaintEvent* event)
{
    // The cells are painted first, or they would cover the line.
    QTableView::paintEvent(event);
    if (!dropLine_)
        return;
    const int rows = model() ? model()->rowCount() : 0;
    int y = 0;
    // Past the last row, the line goes at that row's bottom edge; in an empty table it stays at
    // the top.
    if (*dropLine_ < rows)
        y = rowViewportPosition(*dropLine_);
    else if (rows > 0)
        y = rowViewportPosition(rows - 1) + rowHeight(rows - 1);
    QPainter painter(viewport());
    // Two pixels astride the border: for y 40 they are 39 and 40. At the very top the line is
    // moved down to stay whole.
    painter.fillRect(QRect(0, std::max(0, y - 1), viewport()->width(), 2), owner_.style().textColor);
}

} // namespace kavio
