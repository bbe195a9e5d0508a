// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLTableDrop.h"

#include <QTableView>

#include <optional>
#include <vector>

namespace kavio {

class MLBaseTableView;

// The table inside a library view: rows selected whole (several at once),
// columns keep their widths when the table is resized, drags of its rows and
// drops onto it go to the owning view's hooks, and so do keys and context
// menus. Main thread.
class MLTableView : public QTableView {
    Q_OBJECT
public:
    explicit MLTableView(MLBaseTableView& owner);

    // The selected rows, ascending, each once.
    std::vector<int> selectedRowList() const;
    // Makes `row` the only selected row (and the current one).
    void selectOnly(int row);

    // Whether the table takes a key before the menu shortcuts: Backspace and
    // Delete (with any modifiers) and Ctrl+A.
    static bool takesShortcutOverride(const QKeyEvent& event);

    // The drop a drag at `pos` (viewport coordinates) proposes: onto a row
    // when over its middle, between rows near a row's top or bottom edge,
    // past the last row below the rows.
    MLTableDrop dropAt(const QPoint& pos) const;

    // The row before which the line of a drop between rows is drawn, while
    // a drag shows it.
    std::optional<int> dropIndicatorRow() const { return dropLine_; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setDropLine(std::optional<int> row);

    MLBaseTableView& owner_;
    std::optional<int> dropLine_;
};

} // namespace kavio
