// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/Skin.h"
#include "skin/SkinWidget.h"

#include <QColor>
#include <QFont>
#include <QStringList>

#include <functional>
#include <optional>

class QFontMetricsF;
class QMimeData;

namespace kavio {

class PlaylistViewDataSource;
class PlaylistViewDelegate;
class PlaylistViewScroller;

// The skinned list of the playlist window: the play queue as rows of text in
// the skin's playlist colours and font (an optional number, the title or the
// path, the duration at the right edge), the active entry in the "current"
// colour, selected entries on the "selected" background. It scrolls by whole
// rows and keeps its slider in step. It reads the queue only through its data
// source and reports every user action to its delegate; it never changes the
// queue itself. Input: clicks with Shift and Ctrl (Command), double click and
// Return activate, dragging moves the selected rows, Ctrl+Up/Down moves them
// by one, drops of local files and of library rows insert at the row under
// the drop. Main thread only.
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

    // Settings pushed by the owner; each font change is followed by updateFont().
    QString fontName = QStringLiteral("Arial");
    int fontSize = 12;
    bool useSkinFont = false;
    bool showPlaylistNumbers = true;
    bool antialiasText = true;
    bool showZeroPadNumbers = false;

    QColor textColor = Qt::red;
    QColor backgroundColor = Qt::black;
    QColor currentTextColor = Qt::white;
    QColor selectedBackgroundColor = Qt::blue;

    int displayOffset() const { return displayOffset_; }
    std::optional<int> lastSelectedItem() const { return lastSelectedItem_; }
    int itemClickedIndex() const { return itemClickedIndex_; }
    bool isMultipleItemsSelected() const { return isMultipleItemsSelected_; }
    bool isItemsMoving() const { return isItemsMoving_; }
    const QFont& font() const { return font_; }

    // Row height in skin pixels (never below 1) and the number of whole rows shown.
    int rowHeight() const { return rowHeight_; }
    // The row height for text of `pixelSize` pixels: Arial's line box at
    // that size (its ascent and descent, 2288/2048 of the size, rounded), 13
    // at 12, whichever font draws the rows. A stand-in with a taller box
    // (Nimbus Sans: 17 at 12) would otherwise show fewer rows than the
    // design means.
    static int rowHeightFor(int pixelSize);
    int visibleRows() const;
    // The entry under a y in skin pixels (the fraction of a row dropped).
    int rowAt(double y) const;

    void reloadSkin(const Skin& skin);
    void updateFont();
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
    // The row number text of the 1-based number m ("7." or "007.").
    QString numberText(int m) const;

    // `line` cut at the tail with an ellipsis to fit `room` pixels, exactly
    // as eliding the whole line would; only the part of a long line that can
    // show is laid out.
    static QString elideLine(const QFontMetricsF& metrics, const QString& line, double room);

    // Whether a key press is one the list takes before the menu shortcuts.
    static bool takesShortcutOverride(const QKeyEvent& event);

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
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    int count() const;
    bool isSelected(int index) const;
    void setOffset(int offset);
    void mouseDown(const QPointF& point, int clickCount, Qt::KeyboardModifiers modifiers);
    void mouseUp(const QPointF& point, Qt::KeyboardModifiers modifiers);
    void rightMouseUp(const QPointF& point, const QPoint& globalPoint, Qt::KeyboardModifiers modifiers);
    void mouseDragged(const QPointF& point);
    void swapSelected(bool up);
    bool dropMime(const QMimeData& mime, const QPointF& point);
    int clickCount(const QMouseEvent& event);
    void selectionChanged();

    // The font family of the skin's pledit.txt, taken on reloadSkin.
    QString skinFontName_ = QStringLiteral("Arial");
    QFont font_;
    int rowHeight_ = 1;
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

    // Click counting (Qt's double-click event is not used: it has no triple).
    quint64 lastPressTime_ = 0;
    QPointF lastPressPoint_;
    int clicks_ = 0;
};

} // namespace kavio
