// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/SkinWidget.h"
#include "skin/Sprite.h"

#include <QPointF>
#include <QRectF>

#include <functional>
#include <optional>
#include <vector>

namespace kavio {

// A pop-up button of the playlist window's bottom bar (add, remove, select,
// misc, list). Closed, it is an invisible 25 x 18 hot spot over the art the
// window already shows. A press opens it upwards into a strip of 18-high
// items beside a 3-wide separator column; the item under the pointer is
// highlighted, and picking one calls onAction with its index and closes the
// strip. Item 0 is the lowest, at the place of the closed button. Two ways
// to pick: click and click (the default: the release of the opening press
// leaves it open, the next click inside picks), or press, drag and release
// (oldSchoolStyle). A press anywhere else in the program while it is open
// closes it without a choice, and still reaches what it hit.
//
// The owner cuts the sprites (normalImages and selectedImages of the same
// length: the item count), sets the closed frame in baseFrame along with
// the frame on every layout, and the action. Points given to itemIndex are
// in the strip's own y-up space (origin at its bottom-left corner), in skin
// pixels. Main thread only.
class PopupButton : public SkinWidget {
    Q_OBJECT
public:
    static constexpr double kItemHeight = 18;
    static constexpr double kSeparatorWidth = 3;

    explicit PopupButton(QWidget* parent = nullptr);
    ~PopupButton() override;

    std::vector<Sprite> normalImages;
    std::vector<Sprite> selectedImages;
    // What each item does, by index, as screen readers read it.
    std::vector<QString> itemNames;
    Sprite separator;
    bool oldSchoolStyle = false;
    std::function<void(int)> onAction;
    // The closed frame in the owner's coordinates.
    QRectF baseFrame;
    // Click mode: a press inside the open strip happened; its release picks.
    bool waitingForClick = false;
    std::optional<int> selectedItem;

    bool menuIsOpened() const { return menuIsOpened_; }
    // Opens (grows upwards from the closed button, watches the program's
    // presses, tracks the pointer) or closes (back to baseFrame, highlight
    // cleared).
    void setMenuIsOpened(bool opened);

    // The item at a point of the strip's y-up space; none outside its bounds
    // (the top and right edges excluded).
    std::optional<int> itemIndex(const QPointF& stripPoint) const;
    // Highlights the item under a pointer given in global Qt coordinates.
    void trackLocation(const QPointF& globalPosition);
    // The number of items (normalImages').
    int itemCount() const { return static_cast<int>(normalImages.size()); }
    // Where item `index` lies while the strip is open, in this widget's
    // top-down skin pixels (above the closed button while it is closed).
    QRectF itemRect(int index) const;
    // Picks an item as a click on it does: closes the strip, then runs
    // onAction.
    void chooseItem(int index);

    // A menu button whose parts are the items (AccessiblePopupButton);
    // pressing it opens or closes the strip as a click does.
    QAccessible::Role accessibleRole() const override { return QAccessible::ButtonMenu; }
    bool isAccessiblyPressable() const override { return true; }
    void pressAccessibly() override { setMenuIsOpened(!menuIsOpened_); }

    // While open: the pointer is followed without a button held, and the
    // program's presses are watched.
    bool hasTrackingArea() const { return hasMouseTracking(); }
    bool hasMonitor() const { return monitoring_; }

protected:
    void draw(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateMenuState();
    void finishSelection();
    void setSelectedItem(std::optional<int> item);
    // The item under a pointer given in global Qt coordinates.
    std::optional<int> itemAtGlobal(const QPointF& globalPosition) const;
    void removeMonitor();

    bool menuIsOpened_ = false;
    bool monitoring_ = false;
};

} // namespace kavio
