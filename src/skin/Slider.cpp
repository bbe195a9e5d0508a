// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/Slider.h"

#include "skin/Skin.h"
#include "skin/SkinAccessibility.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace kavio {

// Turns mouse, arrow-key and screen-reader input into values held by a replaceable cell, and
// reports them through the action callback. User input goes through changeCellValue, which
// repaints and sends the action only when the value really moved; the plain setters repaint
// without calling it. A gesture ends in sendFinalAction. The callback may destroy the slider, so
// code that goes on after it checks a QPointer first. cell_ is filled here and stays non-null.
Slider::Slider(QWidget* parent)
    : SkinWidget(parent)
    , cell_(std::make_unique<SliderCell>())
{
    setFocusPolicy(Qt::ClickFocus);
}

Slider::~Slider() = default;

// Only the track size is carried over: the new cell brings its own range, value and highlight, so
// the owner sets those on it. Null installs a plain cell, which lets the other methods use cell_
// unchecked.
void Slider::setCell(std::unique_ptr<SliderCell> cell)
{
    if (!cell)
        cell = std::make_unique<SliderCell>();
    cell->setTrackSize(frame().size());
    cell_ = std::move(cell);
    update();
}

void Slider::setMinValue(double v)
{
    cell_->setMinValue(v);
    update();
}

void Slider::setMaxValue(double v)
{
    cell_->setMaxValue(v);
    update();
}

// The old value and knob rectangle are read before the cell changes, since valueChanged needs both
// to find what to repaint. The action is not sent, so an action may call this without recursing.
void Slider::setDoubleValue(double v)
{
    const double before = cell_->doubleValue();
    const QRectF knob = cell_->knobRect();
    cell_->setDoubleValue(v);
    valueChanged(before, knob);
}

void Slider::setIntegerValue(int v)
{
    const double before = cell_->doubleValue();
    const QRectF knob = cell_->knobRect();
    cell_->setIntegerValue(v);
    valueChanged(before, knob);
}

// The floor of 1 keeps the loop in stepByUser advancing: a keyStep of 0.2 rounds to 0 and becomes
// 1, while 2.5 becomes 3.
int Slider::integerStep() const { return std::max(1, static_cast<int>(std::lround(keyStep))); }

// The comparison uses the value the cell ended up with, so a request clamped back to the current
// value sends nothing. The action comes last because the slider may be gone when it returns.
template <typename Set>
void Slider::changeCellValue(Set set)
{
    const double before = cell_->doubleValue();
    const QRectF knob = cell_->knobRect();
    set(*cell_);
    if (cell_->doubleValue() == before)
        return;
    valueChanged(before, knob);
    sendAction();
}

void Slider::setIntegerValueByUser(int value)
{
    // The action may close the window this slider is in.
    QPointer<Slider> self(this);
    changeCellValue([value](SliderCell& cell) { cell.setIntegerValue(value); });
    if (self)
        sendFinalAction();
}

void Slider::stepByUser(int direction)
{
    const int step = (direction < 0 ? -1 : 1) * integerStep();
    const int start = integerValue();
    QPointer<Slider> self(this);
    // The target moves on even when the action puts the value back. From 50, with an action that
    // returns 51 and 52 to 50, the tries are 51, 52 and 53, and the last one stays. Each try that
    // changes the value sends an action; the final action follows once, after the loop.
    for (int target = start + step;; target += step) {
        changeCellValue([target](SliderCell& cell) { cell.setIntegerValue(target); });
        if (!self)
            return;
        const int now = integerValue();
        const bool moved = step > 0 ? now > start : now < start;
        if (moved || target <= minValue() || target >= maxValue())
            break;
    }
    sendFinalAction();
}

void Slider::valueChanged(double before, const QRectF& knobBefore)
{
    if (SkinAccessibility::isActive() && cell_->doubleValue() != before)
        SkinAccessibility::valueChanged(this, integerValue());
    if (!cell_->showsValueOnlyInKnob()) {
        update();
        return;
    }
    if (cell_->doubleValue() == before)
        return;
    // The knob may change its look without moving (the shade strip's
    // knobs go by value): its rectangle is repainted even when it stayed.
    const int s = scale();
    // Skin pixels become widget pixels, rounded outwards so that a partly covered pixel is
    // repainted too: at scale 1 a knob from 4.5 to 7.5 gives 4 to 8.
    const auto widget = [s](const QRectF& r) { return QRectF(r.topLeft() * s, r.size() * s).toAlignedRect(); };
    update(QRegion(widget(knobBefore)) + widget(cell_->knobRect()));
}

void Slider::loadSkin(const Skin& skin)
{
    cell_->reloadSkin(skin);
    update();
}

void Slider::setVisible(bool visible)
{
    SkinWidget::setVisible(visible);
    if (visible)
        updateTrackingAreas();
    else
        cursor_.removeArea();
}

void Slider::draw(QPainter& painter) { cell_->draw(painter); }

void Slider::frameChanged()
{
    // The cell works out the knob's position from the track size, so it must follow each new
    // frame.
    cell_->setTrackSize(frame().size());
    updateTrackingAreas();
}

void Slider::showEvent(QShowEvent* event)
{
    updateTrackingAreas();
    SkinWidget::showEvent(event);
}

// Inverse of the knob's placement along the free length, which is track minus knob. With a
// 100-pixel track, a 20-pixel knob and a range of 0 to 50, a leading edge at 40 gives 40 / 80, so
// 25. A vertical slider turns the fraction round: an edge at 20 gives 1 - 0.25, so 37.5. A knob
// that fills the track leaves no room to move and yields the minimum.
double Slider::valueForKnobAt(double leading) const
{
    const QSizeF track = cell_->trackSize();
    const QSizeF knob = cell_->knobSize();
    const double length = vertical_ ? track.height() : track.width();
    const double k = vertical_ ? knob.height() : knob.width();
    const double free = length - k;
    const double min = cell_->minValue();
    const double range = cell_->maxValue() - min;
    if (!(free > 0))
        return min;
    const double fraction = std::clamp(leading / free, 0.0, 1.0);
    return min + (vertical_ ? 1 - fraction : fraction) * range;
}

void Slider::changeValue(double value)
{
    changeCellValue([value](SliderCell& cell) { cell.setDoubleValue(value); });
}

void Slider::sendAction()
{
    if (action)
        action(this);
}

void Slider::sendFinalAction()
{
    // An action that deletes the slider takes finalAction_ with it, so the flag is reset only
    // while the object still exists.
    QPointer<Slider> self(this);
    finalAction_ = true;
    sendAction();
    if (self)
        finalAction_ = false;
}

void Slider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        SkinWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    const QPointF p = skinPosition(event);
    const QRectF knob = cell_->knobRect();
    tracking_ = true;
    cell_->setHighlighted(true);
    update();
    if (knob.contains(p)) {
        // The distance from the knob's leading edge to the pointer is held for the whole drag:
        // grabbing a knob at 30 from position 37 stores 7, and moving to 57 puts the edge at 50.
        grabOffset_ = along(p) - (vertical_ ? knob.y() : knob.x());
        return;
    }
    const QSizeF k = cell_->knobSize();
    grabOffset_ = (vertical_ ? k.height() : k.width()) / 2;
    changeValue(valueForKnobAt(along(p) - grabOffset_));
}

// Qt delivers the second press of a quick pair as a double click; handled as a press, it can start
// a drag as well.
void Slider::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void Slider::mouseMoveEvent(QMouseEvent* event)
{
    if (!tracking_) {
        SkinWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    changeValue(valueForKnobAt(along(skinPosition(event)) - grabOffset_));
}

void Slider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        SkinWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // The drag state is cleared before the final action, so the callback sees isTracking() false
    // and nothing here touches the slider afterwards.
    tracking_ = false;
    cell_->setHighlighted(false);
    update();
    // Every release ends with one action, changed or not.
    sendFinalAction();
}

namespace {
// +1 for a key that increases the value, -1 for one that decreases it.
int keyDirection(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Right:
        return 1;
    case Qt::Key_Down:
    case Qt::Key_Left:
        return -1;
    default:
        return 0;
    }
}
} // namespace

void Slider::keyPressEvent(QKeyEvent* event)
{
    const int direction = keyDirection(event->key());
    if (direction == 0) {
        SkinWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    changeValue(cell_->doubleValue() + direction * keyStep);
}

void Slider::keyReleaseEvent(QKeyEvent* event)
{
    if (keyDirection(event->key()) == 0) {
        SkinWidget::keyReleaseEvent(event);
        return;
    }
    event->accept();
    // A held key produces auto-repeat releases as well; skipping them leaves one final action for
    // the real release.
    if (!event->isAutoRepeat())
        sendFinalAction();
}

void Slider::enterEvent(QEnterEvent* event)
{
    SkinWidget::enterEvent(event);
    cursor_.entered(this);
}

void Slider::leaveEvent(QEvent* event)
{
    cursor_.exited();
    SkinWidget::leaveEvent(event);
}

} // namespace kavio
