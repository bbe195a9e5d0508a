// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/PlaylistView.h"

#include "foundation/DroppedPaths.h"
#include "classicskin/PlaylistViewDataSource.h"
#include "classicskin/PlaylistViewDelegate.h"
#include "classicskin/PlaylistViewScroller.h"
#include "skin/SkinAccessibility.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QUrl>
#include <QWheelEvent>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kavio {

namespace {

// The pointer may move this far between the presses of a double click.
constexpr double kClickSlop = 5.0;
// While dragging rows, the pointer this near the top scrolls up.
constexpr double kDragScrollZone = 10.0;

} // namespace

PlaylistView::PlaylistView(QWidget* parent)
    : SkinWidget(parent)
{
    // Without this Qt sends the widget no drag or drop events and the drop handlers below would
    // not run.
    setAcceptDrops(true);
    // Clicked, or its window made active (by the desktop's keys too).
    setFocusPolicy(Qt::StrongFocus);
}

// No data source, or a negative count from it, reads as an empty list, so callers can use the
// result as a loop bound.
int PlaylistView::count() const { return dataSource_ ? std::max(0, dataSource_->count()) : 0; }

bool PlaylistView::isSelected(int index) const { return dataSource_ && dataSource_->isItemSelected(index); }

// Counts whole rows only: a height of 100 with rows of 13 gives 7, and the cut-off eighth row
// isn't drawn.
int PlaylistView::visibleRows() const { return static_cast<int>(frame().height() / rowHeight()); }

// With offset 10 and rows of 13, y = 30 gives row 12. The result isn't limited to the list, so
// callers that need an existing entry check it against 0 and count().
int PlaylistView::rowAt(double y) const { return displayOffset_ + static_cast<int>(y / rowHeight()); }

void PlaylistView::setOffset(int offset)
{
    // Callers may pass a negative offset, since syncSlider() raises it to 0. The upper end isn't
    // checked here: callers limit it to count() - visibleRows() where it matters.
    displayOffset_ = offset;
    syncSlider();
}

QRectF PlaylistView::rowRect(int index) const
{
    const double h = rowHeight();
    // Relative to the first row shown, so rows scrolled off the top get a negative y.
    return {0, (index - displayOffset_) * h, frame().width(), h};
}

bool PlaylistView::isRowShown(int index) const
{
    return index >= displayOffset_ && index < displayOffset_ + visibleRows() && index < count();
}

QString PlaylistView::rowReadText(int index) const
{
    if (!dataSource_ || index < 0)
        return {};
    // The data source counts from 0, the spoken number from 1.
    const std::optional<PlaylistItem> item = dataSource_->item(index);
    return item ? drawer_.readText(*item, index + 1, count()) : QString();
}

void PlaylistView::activateRow(int index)
{
    if (delegate_ && index >= 0 && index < count())
        delegate_->activateItem(index);
}

void PlaylistView::setCurrentRow(int index)
{
    // Without focus the row is only remembered, and focusInEvent() announces it later. With focus
    // it is announced now, and clearing the flag keeps the queued announcement from following with
    // a second one.
    currentRow_ = index;
    if (hasFocus()) {
        rowFocusPending_ = false;
        SkinAccessibility::focusChanged(this, index);
    }
}

void PlaylistView::focusInEvent(QFocusEvent* event)
{
    SkinWidget::focusInEvent(event);
    if (!SkinAccessibility::isActive())
        return;
    // A remembered row can be past the end after the queue shrank; the first selected entry then
    // takes its place, if there is one.
    if (!currentRow_ || *currentRow_ >= count())
        currentRow_ = dataSource_ ? dataSource_->firstSelectedIndex() : std::nullopt;
    if (!currentRow_)
        return;
    // Qt tells a reader that the list took the keys once this returns; the
    // row they are on comes after it, unless a click names another first.
    rowFocusPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Everything is checked again because focus, row or queue may have changed since the
            // call was queued. Taking the flag with exchange lets only one of several queued calls
            // speak.
            if (std::exchange(rowFocusPending_, false) && hasFocus() && currentRow_ && *currentRow_ < count())
                SkinAccessibility::focusChanged(this, *currentRow_);
        },
        Qt::QueuedConnection);
}

// Appearance

void PlaylistView::reloadSkin(const Skin& skin)
{
    drawer_.setSkin(skin.playlistParams());
    update();
}

void PlaylistView::setRowOptions(const PlaylistRowOptions& options, bool antialiasText)
{
    drawer_.setOptions(options);
    drawer_.setAntialiasText(antialiasText);
    update();
}

void PlaylistView::draw(QPainter& painter)
{
    // Runs before the data source check, so a list without one still gets its background.
    const QFontMetricsF metrics = drawer_.begin(painter, bounds());
    if (!dataSource_)
        return;
    if (displayOffset_ < 0)
        setOffset(0);
    const int total = count();
    int n = total - displayOffset_;
    // With 5 entries and offset 8, n is -3: the offset returns to 0 and n becomes 5. An empty
    // queue comes through here too and leaves at the next check with n = 0.
    if (n < 1) {
        // Scrolled past the end, for example after the queue shrank.
        setOffset(0);
        n = total;
    }
    n = std::min(n, visibleRows());
    if (n <= 0)
        return;
    const double width = frame().width();
    const double h = rowHeight();
    for (int i = 0; i < n && i < count(); ++i) {
        const int k = i + displayOffset_;
        // An entry the data source can't give leaves its row blank; the rows after it keep their
        // places.
        if (const std::optional<PlaylistItem> item = dataSource_->item(k))
            drawer_.drawRow(painter, metrics, QRectF(0, i * h, width, h), *item, k + 1, total);
    }
}

// Scrolling

void PlaylistView::syncSlider()
{
    // While the user drags the slider it leads and the list follows, so the offset isn't written
    // back to it.
    if (slider_ && !slider_->isScrollerHidden() && !slider_->isScrollerTracking())
        slider_->setScrollerValue(displayOffset_);
    // The lower bound for every setOffset() call.
    if (displayOffset_ < 0)
        displayOffset_ = 0;
}

void PlaylistView::updateScroller()
{
    const int n = count();
    // A screen reader is told of new parts only when the number of rows changed, not on each
    // resize.
    if (SkinAccessibility::isActive() && n != readCount_) {
        readCount_ = n;
        SkinAccessibility::partsChanged(this);
    }
    const int v = visibleRows();
    if (slider_) {
        // With 50 entries and 7 visible rows the maximum is 43, the offset at which the last page
        // is full. When everything fits, the slider is hidden.
        slider_->setScrollerHidden(v >= n);
        slider_->setScrollerMaximum(n - v);
    }
    if (displayOffset_ + v < n) {
        if (slider_)
            slider_->setScrollerValue(displayOffset_);
    } else {
        // The offset lies at or past the last full page: 45 with 50 entries and 7 rows goes back
        // to 43. With fewer entries than rows the difference is negative and ends up as 0.
        setOffset(n - v);
    }
}

void PlaylistView::frameChanged() { updateScroller(); }

void PlaylistView::sliderMoved()
{
    // The slider's value is the index of the first row shown, so it is taken over as it is.
    if (slider_)
        setOffset(slider_->scrollerValue());
    update();
}

void PlaylistView::scrollUp(bool wheel)
{
    if (displayOffset_ <= 0)
        return;
    // A wheel step goes twice as far as a key step.
    setOffset(displayOffset_ - (wheel ? 2 * kScrollSize : kScrollSize));
    if (displayOffset_ < 0)
        setOffset(0);
    update();
}

void PlaylistView::scrollDown(bool wheel)
{
    setOffset(displayOffset_ + (wheel ? 2 * kScrollSize : kScrollSize));
    // Steps first and then pulls back to the last full page. With 5 entries and 7 rows, last is
    // -2, which setOffset() turns into 0, so a list that fits stays put.
    const int last = count() - visibleRows();
    if (displayOffset_ >= last)
        setOffset(last);
    update();
}

void PlaylistView::scrollToEnd()
{
    // Asks for no repaint itself; keyPressEvent() does that after calling it.
    setOffset(count() - visibleRows());
    if (displayOffset_ < 0)
        setOffset(0);
}

void PlaylistView::scrollToItem()
{
    if (!dataSource_)
        return;
    const std::optional<int> active = dataSource_->activeIndex();
    if (!active)
        return;
    const int v = visibleRows();
    // An active entry already in view doesn't move the list.
    if (*active >= displayOffset_ && *active < displayOffset_ + v)
        return;
    // Puts the entry near the middle: with 7 rows, entry 20 gives offset 17. Near the end the next
    // check pulls back to a full page, so entry 49 of 50 gives 43 instead of 46.
    setOffset(std::max(0, *active - v / 2));
    if (displayOffset_ + v > count())
        setOffset(count() - v);
}

void PlaylistView::wheelEvent(QWheelEvent* event)
{
    // Only the sign counts, not the distance. A purely sideways turn scrolls nothing but is still
    // accepted.
    const int dy = event->angleDelta().y();
    if (dy > 0)
        scrollUp(true);
    else if (dy < 0)
        scrollDown(true);
    event->accept();
}

// Selection

void PlaylistView::selectionChanged()
{
    // Several changes made before the event loop runs again, such as those of a fast drag, end in
    // a single handler call.
    if (!selectionChangedHandler_ || selectionRefreshPending_)
        return;
    selectionRefreshPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the handler runs, so a change the handler makes itself can queue
            // another call.
            selectionRefreshPending_ = false;
            if (selectionChangedHandler_)
                selectionChangedHandler_();
        },
        Qt::QueuedConnection);
}

void PlaylistView::activateSelectedItem()
{
    if (!dataSource_ || !delegate_)
        return;
    if (const std::optional<int> first = dataSource_->firstSelectedIndex())
        delegate_->activateItem(*first);
}

void PlaylistView::moveSelection(bool up, bool extend)
{
    const int n0 = count();
    if (n0 == 0 || !delegate_)
        return;
    const int v = visibleRows();
    // Up starts from the first selected row in view, down from the last one. With rows 12 and 14
    // selected, up goes to 11 and down to 15. With no selected row in view the start is the first
    // row shown, so up goes to the row above the view and down to the second row shown.
    int n = displayOffset_;
    if (up) {
        for (int i = displayOffset_; i < displayOffset_ + v && i < n0; ++i) {
            if (isSelected(i)) {
                n = i;
                break;
            }
        }
        n -= 1;
    } else {
        // The last row in view, or the last entry when the list is shorter than the view.
        const int last = n0 < v ? n0 - 1 : displayOffset_ + v - 1;
        for (int i = last; i >= displayOffset_; --i) {
            if (isSelected(i)) {
                n = i;
                break;
            }
        }
        n += 1;
    }
    // At either end the target stays on the edge row instead of leaving the list.
    const int a = std::clamp(n, 0, n0 - 1);
    if (!extend) {
        for (int i = n0 - 1; i >= 0; --i)
            delegate_->deselectItem(i);
    }
    delegate_->selectItem(a);
    // Scrolls just far enough to show the target: with offset 10 and 7 rows, target 17 gives
    // offset 11.
    if (a < displayOffset_)
        setOffset(a);
    else if (a >= displayOffset_ + v)
        setOffset(a - v + 1);
    setCurrentRow(a);
    selectionChanged();
}

void PlaylistView::swapSelected(bool up)
{
    // Callers make sure that there is a delegate and that the edge row in the direction of travel
    // isn't selected.
    const int n = count();
    if (up) {
        // The order keeps a block together, given that the selection travels with a swapped entry.
        // For rows 2 and 3 going up, 2 swaps with 1, then 3 with 2, and each moves one place.
        // Walking the other way would meet a moved row again and carry it on.
        for (int i = 1; i < n; ++i) {
            if (isSelected(i)) {
                // The anchor for Shift clicks moves along with its entry.
                if (lastSelectedItem_ == i)
                    lastSelectedItem_ = i - 1;
                delegate_->swapItems(i, i - 1);
            }
        }
    } else {
        // Runs from the end for the same reason: a row moved down has already been passed.
        for (int i = n - 2; i >= 0; --i) {
            if (isSelected(i)) {
                if (lastSelectedItem_ == i)
                    lastSelectedItem_ = i + 1;
                delegate_->swapItems(i, i + 1);
            }
        }
    }
}

void PlaylistView::moveSelectedItems(bool up)
{
    const int n = count();
    if (n == 0 || !delegate_)
        return;
    if (up) {
        // Once a selected row is at the edge the whole move is refused, so the selected rows keep
        // their spacing.
        if (isSelected(0) || n == 1)
            return;
    } else if (isSelected(n - 1) || n < 2) {
        return;
    }
    swapSelected(up);
    selectionChanged();
}

// Mouse

int PlaylistView::clickCount(const QMouseEvent& event)
{
    const quint64 interval = static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const QPointF point = event.globalPosition();
    const bool near = std::abs(point.x() - lastPressPoint_.x()) <= kClickSlop &&
                      std::abs(point.y() - lastPressPoint_.y()) <= kClickSlop;
    // The timestamps are unsigned, so their order is tested before subtracting; an earlier time
    // would otherwise wrap to a huge interval. Both time and distance are measured from the
    // previous press, not from the first one.
    if (clicks_ > 0 && event.timestamp() >= lastPressTime_ && event.timestamp() - lastPressTime_ <= interval && near)
        ++clicks_;
    else
        clicks_ = 1;
    lastPressTime_ = event.timestamp();
    lastPressPoint_ = point;
    return clicks_;
}

void PlaylistView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // The right button acts on release, and presses of other buttons don't enter the click count.
    if (event->button() != Qt::LeftButton)
        return;
    const int clicks = clickCount(*event);
    mouseDown(skinPosition(event), clicks, event->modifiers());
}

// Qt delivers the second click of a double click as this event instead of
// a press: it is counted as that press. A press already delivered for the
// same click (same time, same place) is not counted twice.
void PlaylistView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (clicks_ > 0 && event->timestamp() == lastPressTime_ && event->globalPosition() == lastPressPoint_)
        return;
    mousePressEvent(event);
}

void PlaylistView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        mouseUp(skinPosition(event), event->modifiers());
    else if (event->button() == Qt::RightButton)
        rightMouseUp(skinPosition(event), event->globalPosition().toPoint(), event->modifiers());
}

void PlaylistView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (event->buttons() & Qt::LeftButton)
        mouseDragged(skinPosition(event));
}

void PlaylistView::mouseDown(const QPointF& point, int clicks, Qt::KeyboardModifiers modifiers)
{
    const int n = count();
    // The third and later clicks of a series change nothing, so tripping over a double click
    // doesn't alter the selection.
    if (n == 0 || clicks > 2 || !delegate_)
        return;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool command = modifiers & Qt::ControlModifier;
    const int k = rowAt(point.y());
    // Stored before the range check on purpose of the later events: with 10 entries, a press at
    // row 12 stores 12, and mouseUp() and mouseDragged() then ignore the gesture.
    itemClickedIndex_ = k;
    if (k >= n || k < 0)
        return;
    setCurrentRow(k);
    // With Shift or Ctrl held, the second click is handled as one more selection click.
    if (clicks == 2 && !shift && !command) {
        delegate_->activateItem(k);
        return;
    }
    // A press on a selected row keeps the selection, so that a group can be dragged. If no drag
    // follows, mouseUp() reduces it to one row.
    if (!command && !isSelected(k))
        delegate_->deselectAll();
    if (shift) {
        if (lastSelectedItem_) {
            // The anchor may lie past the end after the queue shrank.
            const int a = std::min(*lastSelectedItem_, n - 1);
            // Lets a range shrink: with 3 to 7 selected from anchor 3, a Shift click on 5 clears
            // all and selects 3 to 5. The anchor stays at 3 for the next Shift click.
            if (!command && isSelected(k))
                delegate_->deselectAll();
            for (int i = std::min(a, k); i <= std::max(a, k); ++i)
                delegate_->selectItem(i);
            // Keeps mouseUp() from reducing the new range to a single row.
            isMultipleItemsSelected_ = true;
        }
    } else {
        if (command && isSelected(k))
            delegate_->deselectItem(k);
        else
            delegate_->selectItem(k);
        lastSelectedItem_ = k;
    }
    selectionChanged();
    update();
}

void PlaylistView::mouseUp(const QPointF& point, Qt::KeyboardModifiers modifiers)
{
    const int n = count();
    if (itemClickedIndex_ < 0 || itemClickedIndex_ >= n)
        return;
    // A plain click, neither a range selection nor a drag: the selection that mouseDown() kept for
    // a possible drag now shrinks to the row under the pointer. Ctrl clicks are left as
    // mouseDown() set them.
    if (!isMultipleItemsSelected_ && !isItemsMoving_ && delegate_) {
        const int r = rowAt(point.y());
        if (r < 0 || r >= n)
            return;
        if (!(modifiers & Qt::ControlModifier) && isSelected(itemClickedIndex_)) {
            delegate_->deselectAll();
            delegate_->selectItem(r);
            selectionChanged();
            update();
        }
    }
    isMultipleItemsSelected_ = false;
    isItemsMoving_ = false;
}

void PlaylistView::rightMouseUp(const QPointF& point, const QPoint& globalPoint, Qt::KeyboardModifiers modifiers)
{
    const int n = count();
    if (n == 0 || !delegate_)
        return;
    const int r = rowAt(point.y());
    if (r < 0 || r >= n)
        return;
    const bool command = modifiers & Qt::ControlModifier;
    // A right click inside the selection keeps it, so the menu can apply to the whole group;
    // outside it, the clicked row replaces it.
    if (!command && !isSelected(r))
        delegate_->deselectAll();
    if (command && isSelected(r))
        delegate_->deselectItem(r);
    else
        delegate_->selectItem(r);
    selectionChanged();
    update();
    // Comes last, so the selection is settled before the menu opens.
    delegate_->showContextMenu(globalPoint);
}

void PlaylistView::mouseDragged(const QPointF& point)
{
    const int n = count();
    const int k = itemClickedIndex_;
    if (k < 0 || k >= n || !delegate_)
        return;
    const int g = rowAt(point.y());
    // Motion within the grabbed row isn't a drag yet, so mouseUp() still sees a click.
    if (g == k)
        return;
    isItemsMoving_ = true;
    // The grabbed row goes to the row under the pointer however far that is
    // from the last motion event (motion is compressed: a fast move may give
    // a single event), one row a step; the list's length bounds the steps.
    while (itemClickedIndex_ >= 0 && itemClickedIndex_ < n && itemClickedIndex_ != g) {
        // From row 2 to row 5 this takes three steps, each moving the whole selection by one. When
        // the selection already touches the edge the swap is skipped, but the index still
        // advances, which ends the loop.
        if (itemClickedIndex_ < g) {
            if (!isSelected(n - 1))
                swapSelected(false);
            itemClickedIndex_ += 1;
        } else {
            if (!isSelected(0))
                swapSelected(true);
            itemClickedIndex_ -= 1;
        }
    }
    update();
    if (point.y() < kDragScrollZone) {
        // At the top already: the grabbed row becomes the first one.
        const int offset = displayOffset_ - 1;
        setOffset(offset);
        // Tests the local value, because setOffset() has already raised displayOffset_ to 0.
        if (offset < 0) {
            setOffset(0);
            itemClickedIndex_ = 0;
        }
        update();
    }
    // Below the list it scrolls one row for each motion event, as far as the last full page.
    if (point.y() > frame().height()) {
        setOffset(displayOffset_ + 1);
        const int last = count() - visibleRows();
        if (displayOffset_ > last) {
            setOffset(std::max(last, 0));
            itemClickedIndex_ = count();
        }
        update();
    }
    selectionChanged();
}

// Keys

bool PlaylistView::takesShortcutOverride(const QKeyEvent& event)
{
    // Keypad keys carry a modifier of their own; it is dropped so that they count as plain keys.
    // Ctrl combinations aren't claimed, so a shortcut set for one goes first.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier)
        return false;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

bool PlaylistView::event(QEvent* event)
{
    // Accepting the override makes Qt deliver the key as an ordinary press to keyPressEvent()
    // instead of triggering a shortcut bound to it.
    if (event->type() == QEvent::ShortcutOverride && takesShortcutOverride(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return SkinWidget::event(event);
}

void PlaylistView::keyPressEvent(QKeyEvent* event)
{
    const bool command = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        activateSelectedItem();
        break;
    case Qt::Key_Home:
        setOffset(0);
        break;
    case Qt::Key_PageUp:
        if (displayOffset_ >= 1) {
            setOffset(displayOffset_ - kScrollSize);
            if (displayOffset_ < 0)
                setOffset(0);
        }
        break;
    case Qt::Key_End:
        scrollToEnd();
        break;
    case Qt::Key_PageDown:
        scrollDown(false);
        break;
    case Qt::Key_Down:
    case Qt::Key_Up:
        // Ctrl moves the selected entries themselves; without it the selection moves, and Shift
        // adds to it.
        if (command)
            moveSelectedItems(event->key() == Qt::Key_Up);
        else
            moveSelection(event->key() == Qt::Key_Up, shift);
        break;
    default:
        break;
    }
    // Every key redraws the list and none is passed on.
    update();
    event->accept();
}

// Drops

void PlaylistView::dragEnterEvent(QDragEnterEvent* event)
{
    // Asking for a copy keeps the drag's source from treating it as a move and removing its
    // originals. The content isn't looked at until the drop.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void PlaylistView::dragMoveEvent(QDragMoveEvent* event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void PlaylistView::dropEvent(QDropEvent* event)
{
    if (event->mimeData() && dropMime(*event->mimeData(), toSkin(event->position()))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        // Tells the source that nothing was taken.
        event->ignore();
    }
}

bool PlaylistView::dropMime(const QMimeData& mime, const QPointF& point)
{
    // Passed on unchanged, also past the last row.
    const int k = rowAt(point.y());
    if (mime.formats().isEmpty() || !delegate_)
        return false;
    if (libraryRowsReader_) {
        // The library's own rows go before file URLs. A result from the reader, even an empty
        // list, settles the drop; only when it gives none are the URLs tried.
        if (std::optional<QStringList> rows = libraryRowsReader_(mime)) {
            delegate_->insert(*rows, k);
            return true;
        }
    }
    const QStringList paths = DroppedPaths::of(mime.urls());
    if (paths.isEmpty())
        return false;
    delegate_->insert(paths, k);
    return true;
}

} // namespace kavio
