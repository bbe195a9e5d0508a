// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/Button.h"

#include "skin/SkinAccessibility.h"

#include <QMouseEvent>
#include <QPainter>

namespace kavio {

// Shows one of five sprites and runs an action when a left press is released inside it.
// updateImages stores the resting and pressed choices, and draw picks between them by
// highlighted_, so after changing a sprite or the inactive flag the owner has to call it again.
// The mouse handlers share pressed_, which lasts from press to release, and highlighted_, which
// follows the pointer while the button is held.
Button::Button(QWidget* parent)
    : SkinWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    updateImages();
}

void Button::setState(int state)
{
    const bool wasOn = isOn();
    state_ = state;
    updateImages();
    // Only a flip between on and off is announced; going from 0 to 2 stays silent.
    if (checkable && wasOn != isOn())
        SkinAccessibility::checkedChanged(this);
}

void Button::performClick()
{
    if (action)
        action(this);
}

void Button::updateImages()
{
    image_ = inactive ? inactiveImage : isOn() ? alternateNormalImage : normalImage;
    alternateImage_ = isOn() ? alternatePressedImage : pressedImage;
    update();
}

void Button::draw(QPainter& painter)
{
    const Sprite& shown = highlighted_ ? alternateImage_ : image_;
    shown.draw(painter, QPointF(0, 0));
}

bool Button::inside(const QPointF& p) const
{
    const QRectF b = bounds();
    return p.x() >= 0 && p.y() >= 0 && p.x() < b.width() && p.y() < b.height();
}

void Button::showEvent(QShowEvent* event)
{
    updateTrackingAreas();
    SkinWidget::showEvent(event);
}

void Button::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        SkinWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    pressed_ = true;
    highlighted_ = true;
    update();
}

// Qt sends the second press of a fast pair as a double-click, so it's handled as a press and both
// clicks count.
void Button::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void Button::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_) {
        SkinWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const bool over = inside(skinPosition(event));
    if (over != highlighted_) {
        highlighted_ = over;
        update();
    }
}

void Button::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_) {
        SkinWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // Cleared before the action runs, so the action finds the button already released.
    pressed_ = false;
    highlighted_ = false;
    update();
    if (inside(skinPosition(event)))
        performClick();
}

void Button::enterEvent(QEnterEvent* event)
{
    SkinWidget::enterEvent(event);
    cursor_.entered(this);
}

void Button::leaveEvent(QEvent* event)
{
    cursor_.exited();
    SkinWidget::leaveEvent(event);
}

} // namespace kavio
