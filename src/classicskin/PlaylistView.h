// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/PlaylistRowDrawer.h"
#include "skin/Skin.h"
#include "skin/SkinWidget.h"

#include <QFont>
#include <QStringList>

#include <functional>
#include <optional>

class QMimeData;

namespace kavio {

class PlaylistViewDataSource;
class PlaylistViewDelegate;
class PlaylistViewScroller;

// The skinned list of the playlist window: the play queue as rows of text in
// the skin's playlist colours and font, drawn by its PlaylistRowDrawer (an
// optional number, the entry's text or its path, the duration at the right
// edge). It scrolls by whole
// rows and keeps its slider in step. It reads the queue only through its data
// source and reports every user action to its delegate; it never changes the
// queue itself. Input: clicks with Shift and Ctrl (Command), double click and
// Return activate, dragging moves the selected rows, Ctrl+Up/Down moves them
// by one, drops of local files and of library rows insert at the row under
// the drop. It takes the keys on a click and whenever its window becomes
// active. Main thread only.
class PlaylistView : public SkinWidget {
    Q_OBJECT
public:
    explicit PlaylistView(QWidget* parent = nullptr);

    // Reads the library rows of a drop: the paths or URLs to insert, or none
    // when the data holds no valid library rows (the drop is then read as
    // file URLs). The owner wires the library's codec in.
    using LibraryRowsReader = std::function<std::optional<QStringList>(const QMimeData&)>;

    // Weak references: the owner clears them before it goes away.
    void setDataSource(PlaylistViewDataSource* dataSource) { dataSource_ = dataSource; }
    void setDelegate(PlaylistViewDelegate* delegate) { delegate_ = delegate; }
    void setSlider(PlaylistViewScroller* slider) { slider_ = slider; }
    void setLibraryRowsReader(LibraryRowsReader reader) { libraryRowsReader_ = std::move(reader); }
    // Runs once after a burst of selection changes made by the list (one
    // pending run at a time, queued to the event loop).
    void setSelectionChangedHandler(std::function<void()> handler) { selectionChangedHandler_ = std::move(handler); }

    // The user's row options and text smoothing, pushed by the owner.
    void setRowOptions(const PlaylistRowOptions& options, bool antialiasText);
    const PlaylistRowOptions& rowOptions() const { return drawer_.options(); }
    // How the rows are drawn (font, colours, numbers, texts).
    const PlaylistRowDrawer& rowDrawer() const { return drawer_; }

    int displayOffset() const { return displayOffset_; }
    std::optional<int> lastSelectedItem() const { return lastSelectedItem_; }
    int itemClickedIndex() const { return itemClickedIndex_; }
    bool isMultipleItemsSelected() const { return isMultipleItemsSelected_; }
    bool isItemsMoving() const { return isItemsMoving_; }
    const QFont& font() const { return drawer_.font(); }

    // Row height in skin pixels (never below 1) and the number of whole rows shown.
    int rowHeight() const { return drawer_.rowHeight(); }
    int visibleRows() const;
    // The entry under a y in skin pixels (the fraction of a row dropped).
    int rowAt(double y) const;

    void reloadSkin(const Skin& skin);
    void updateScroller();
    void scrollToItem();
    void syncSlider();
    void scrollUp(bool wheel = false);
    void scrollDown(bool wheel = false);
    void scrollToEnd();
    void sliderMoved();

    void activateSelectedItem();
    void moveSelection(bool up, bool extend);
    void moveSelectedItems(bool up);
    // The row number text of the 1-based number m in the list as it is
    // ("7." or "007.").
    QString numberText(int m) const { return drawer_.numberText(m, count()); }

    // Whether a key press is one the list takes before the menu shortcuts.
    static bool takesShortcutOverride(const QKeyEvent& event);

    // The entries in the queue (0 without a data source) and whether one is
    // selected.
    int count() const;
    bool isSelected(int index) const;
    // Where entry `index` is drawn, in skin pixels (outside the bounds when
    // it is scrolled away), and whether it is shown.
    QRectF rowRect(int index) const;
    bool isRowShown(int index) const;
    // Entry `index` as a screen reader reads it: the row's text and its
    // length; empty for an index outside the queue.
    QString rowReadText(int index) const;
    // What a double click on entry `index` does: plays it.
    void activateRow(int index);
    // The entry the keyboard or the pointer last went to, the list's
    // current row.
    std::optional<int> currentRow() const { return currentRow_; }

    // A list of the entries (AccessiblePlaylistView).
    QAccessible::Role accessibleRole() const override { return QAccessible::List; }

protected:
    void draw(QPainter& painter) override;
    void frameChanged() override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The current row is kept (the first selected entry without one), and a
    // listening reader hears it after the list.
    void focusInEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setOffset(int offset);
    // Makes `index` the current row; a reader listening hears it while the
    // list has the keyboard.
    void setCurrentRow(int index);
    void mouseDown(const QPointF& point, int clickCount, Qt::KeyboardModifiers modifiers);
    void mouseUp(const QPointF& point, Qt::KeyboardModifiers modifiers);
    void rightMouseUp(const QPointF& point, const QPoint& globalPoint, Qt::KeyboardModifiers modifiers);
    void mouseDragged(const QPointF& point);
    void swapSelected(bool up);
    bool dropMime(const QMimeData& mime, const QPointF& point);
    int clickCount(const QMouseEvent& event);
    void selectionChanged();

    PlaylistRowDrawer drawer_;
    int displayOffset_ = 0;
    std::optional<int> lastSelectedItem_;
    static constexpr int kScrollSize = 1;
    bool isMultipleItemsSelected_ = false;
    bool isItemsMoving_ = false;
    int itemClickedIndex_ = 0;

    PlaylistViewDataSource* dataSource_ = nullptr;
    PlaylistViewDelegate* delegate_ = nullptr;
    PlaylistViewScroller* slider_ = nullptr;
    LibraryRowsReader libraryRowsReader_;
    std::function<void()> selectionChangedHandler_;
    bool selectionRefreshPending_ = false;
    std::optional<int> currentRow_;
    // The focused row is still to be told to a reader after the list.
    bool rowFocusPending_ = false;
    // The entry count a reader was last told of.
    int readCount_ = -1;

    // Click counting (Qt's double-click event is not used: it has no triple).
    quint64 lastPressTime_ = 0;
    QPointF lastPressPoint_;
    int clicks_ = 0;
};

} // namespace kavio
