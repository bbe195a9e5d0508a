// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/ControlCursor.h"
#include "skin/SkinCursor.h"
#include "skin/SkinWidget.h"
#include "skin/Skinnable.h"
#include "skin/SliderCell.h"

#include <functional>
#include <memory>

namespace kavio {

// The slider of the skinned windows (volume, balance, position, equalizer
// bands, shade strips, playlist scroll bar). Its look and value live in its
// cell (a SliderCell subclass the owner installs); the slider adds the
// pointer and key handling, the skin cursor and the reload hook.
//
// Pointer: a press on the knob drags it keeping the grab offset; a press
// elsewhere puts the knob's centre under the pointer, value = min + (p - k/2)
// / (L - k) x range, clamped (k the knob's size along the axis, L the track
// length); vertical sliders have the maximum at the top. The action is sent
// whenever pressing or dragging changes the value, and exactly once more
// after the release (isFinalAction() is true then). Arrow keys step the value
// by keyStep (Up and Right increase) and send the final action on release.
// Main thread.
class Slider : public SkinWidget, public Skinnable, public SkinCursor {
    Q_OBJECT
public:
    explicit Slider(QWidget* parent = nullptr);
    ~Slider() override;

    SliderCell* cell() const { return cell_.get(); }
    void setCell(std::unique_ptr<SliderCell> cell);

    double minValue() const { return cell_->minValue(); }
    double maxValue() const { return cell_->maxValue(); }
    double doubleValue() const { return cell_->doubleValue(); }
    int integerValue() const { return cell_->integerValue(); }
    void setMinValue(double v);
    void setMaxValue(double v);
    void setDoubleValue(double v);
    void setIntegerValue(int v);

    bool isVertical() const { return vertical_; }
    void setVertical(bool vertical) { vertical_ = vertical; }
    double keyStep = 1;
    // The step in integer values (keyStep rounded, at least 1).
    int integerStep() const;
    // Read by screen readers as a scroll bar (the playlist's) rather than a
    // slider.
    bool isScrollBar = false;

    // A change by the user without the pointer (a screen reader, as a key
    // press and its release): sets the integer value, sends the action when
    // it changed, then the final action.
    void setIntegerValueByUser(int value);
    // One integer step up (+1) or down (-1) the same way. Where the action
    // puts the value back (a catch, such as the equalizer's centre), the
    // step goes on until the value moves or the end is reached.
    void stepByUser(int direction);

    // Called with the slider on every change by the user and once after
    // each release of the mouse button or an arrow key.
    std::function<void(Slider*)> action;
    // True while the action after a release runs.
    bool isFinalAction() const { return finalAction_; }
    bool isTracking() const { return tracking_; }

    // Reloads the cell's sprites and redraws.
    void loadSkin(const Skin& skin) override;

    std::shared_ptr<AniCursor> aniCursor() const { return cursor_.cursor; }
    void setAniCursor(std::shared_ptr<AniCursor> cursor) { cursor_.cursor = std::move(cursor); }
    bool skinCursorEnabled() const override { return cursor_.enabled(); }
    void setSkinCursorEnabled(bool enabled) override { cursor_.setEnabled(enabled, this); }
    void updateTrackingAreas() { cursor_.rebuild(this); }
    bool hasTrackingArea() const { return cursor_.hasTrackingArea(); }
    // Hiding drops the cursor's tracking area, showing rebuilds it.
    void setVisible(bool visible) override;

    QAccessible::Role accessibleRole() const override
    {
        return isScrollBar ? QAccessible::ScrollBar : QAccessible::Slider;
    }

protected:
    void draw(QPainter& painter) override;
    void frameChanged() override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The value that puts the knob's leading edge (left, or top when
    // vertical) at `leading` along the axis.
    double valueForKnobAt(double leading) const;
    double along(const QPointF& p) const { return vertical_ ? p.y() : p.x(); }
    void changeValue(double value);
    // Runs `set` on the cell; when the value changed, repaints and sends
    // the action.
    template <typename Set>
    void changeCellValue(Set set);
    // Marks for repainting what a change of value from `before` (the knob
    // then at `knobBefore`) changed: nothing when the value is the same,
    // the two knob rectangles when the bar doesn't show the value, else the
    // whole slider; a reader listening hears a new integer value.
    void valueChanged(double before, const QRectF& knobBefore);
    void sendAction();
    void sendFinalAction();

    std::unique_ptr<SliderCell> cell_;
    bool vertical_ = false;
    bool tracking_ = false;
    bool finalAction_ = false;
    double grabOffset_ = 0;
    ControlCursor cursor_;
};

} // namespace kavio
