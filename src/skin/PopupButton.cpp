// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/PopupButton.h"

#include <QApplication>
#include <QMouseEvent>

#include <cmath>

namespace kavio {

// Left presses are taken here and go no further; anything else (a right
// click asking for the window's menu) goes on to the window behind.
PopupButton::PopupButton(QWidget* parent)
    : SkinWidget(parent)
{
}

PopupButton::~PopupButton() { removeMonitor(); }

void PopupButton::setMenuIsOpened(bool opened)
{
    menuIsOpened_ = opened;
    updateMenuState();
}

void PopupButton::updateMenuState()
{
    if (menuIsOpened_) {
        const double n = static_cast<double>(normalImages.size());
        QRectF f = frame();
        // Grows upwards in the owner's top-down space: the bottom edge stays
        // where the closed button's bottom edge is.
        f.setHeight(kItemHeight * n);
        f.moveTop(f.y() - kItemHeight * (n - 1));
        setFrame(f);
        if (!monitoring_) {
            qApp->installEventFilter(this);
            monitoring_ = true;
        }
        setMouseTracking(true);
        raise();
    } else {
        setFrame(baseFrame);
        removeMonitor();
        setMouseTracking(false);
        selectedItem.reset();
    }
    update();
}

void PopupButton::removeMonitor()
{
    if (monitoring_ && qApp)
        qApp->removeEventFilter(this);
    monitoring_ = false;
}

std::optional<int> PopupButton::itemIndex(const QPointF& p) const
{
    const QRectF b = bounds();
    if (p.x() < b.left() || p.x() >= b.right() || p.y() < 0 || p.y() >= b.height())
        return std::nullopt;
    return static_cast<int>(std::floor(p.y() / kItemHeight));
}

void PopupButton::setSelectedItem(std::optional<int> item)
{
    if (item == selectedItem)
        return;
    selectedItem = item;
    update();
}

std::optional<int> PopupButton::itemAtGlobal(const QPointF& globalPosition) const
{
    // Mapped afresh: the frame may have changed since the event was made.
    const QPointF local = toSkin(mapFromGlobal(globalPosition));
    return itemIndex(QPointF(local.x(), frame().height() - local.y()));
}

void PopupButton::trackLocation(const QPointF& globalPosition) { setSelectedItem(itemAtGlobal(globalPosition)); }

QRectF PopupButton::itemRect(int index) const
{
    const double bottom = frame().height();
    return {0, bottom - kItemHeight * (index + 1), frame().width(), kItemHeight};
}

void PopupButton::chooseItem(int index)
{
    if (index < 0 || index >= itemCount())
        return;
    waitingForClick = false;
    setMenuIsOpened(false);
    if (onAction)
        onAction(index);
}

void PopupButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        SkinWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    if (menuIsOpened_) {
        waitingForClick = true;
        return;
    }
    setMenuIsOpened(true);
    trackLocation(event->globalPosition());
}

void PopupButton::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void PopupButton::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!menuIsOpened_)
        return;
    const bool dragging = event->buttons() & Qt::LeftButton;
    // Click mode follows the pointer, old-school mode the drag.
    if (dragging == oldSchoolStyle)
        trackLocation(event->globalPosition());
}

void PopupButton::leaveEvent(QEvent* event)
{
    // The pointer is outside the bounds now: no highlight.
    if (menuIsOpened_)
        setSelectedItem(std::nullopt);
    SkinWidget::leaveEvent(event);
}

void PopupButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        SkinWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    finishSelection();
}

void PopupButton::finishSelection()
{
    // The release of the opening click leaves the strip open.
    if (!waitingForClick && !oldSchoolStyle)
        return;
    waitingForClick = false;
    const std::optional<int> chosen = selectedItem;
    // Closed before the action runs, so an action that reopens or lays out
    // the window finds the strip at rest.
    setMenuIsOpened(false);
    if (chosen && onAction)
        onAction(*chosen);
}

bool PopupButton::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress || !menuIsOpened_ || !watched->isWidgetType())
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    // A press propagates through several widgets; only the one it was
    // delivered to first counts, the widget under the pointer.
    auto* widget = static_cast<QWidget*>(watched);
    QWidget* top = widget->window();
    if (top->childAt(widget->mapTo(top, mouse->position().toPoint())) != widget && widget != top)
        return false;
    if (window() == top && itemAtGlobal(mouse->globalPosition()))
        return false; // inside: the strip's own press handling follows
    selectedItem.reset();
    setMenuIsOpened(false);
    return false;
}

void PopupButton::draw(QPainter& painter)
{
    if (!menuIsOpened_ || normalImages.empty() || selectedImages.empty())
        return;
    const double h = frame().height();
    // The separator's own bottom-left corner sits at the strip's.
    if (separator)
        separator.draw(painter, QPointF(0, h - separator.size().height()));
    for (std::size_t i = 0; i < normalImages.size(); ++i) {
        const bool highlighted = selectedItem && *selectedItem == static_cast<int>(i);
        const Sprite* sprite = highlighted ? (i < selectedImages.size() ? &selectedImages[i] : nullptr)
                                           : &normalImages[i];
        if (sprite && *sprite)
            sprite->draw(painter,
                         QPointF(kSeparatorWidth, h - kItemHeight * static_cast<double>(i) - sprite->size().height()));
    }
}

} // namespace kavio
