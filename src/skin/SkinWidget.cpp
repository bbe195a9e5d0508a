// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/SkinWidget.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace kavio {

SkinWidget::SkinWidget(QWidget* parent)
    : QWidget(parent)
{
    // The parent's childEvent() can't do this: it runs while the QWidget base is being built, when
    // the cast to SkinWidget still fails.
    if (auto* skinned = qobject_cast<SkinWidget*>(parent))
        scale_ = skinned->scale();
}

void SkinWidget::setFrame(const QRectF& frame)
{
    frame_ = frame;
    applyGeometry();
    frameChanged();
}

void SkinWidget::applyGeometry()
{
    // At scale 1, a frame at x 10.4 and 5.3 wide ends at 15.7: it covers 10 to 16, and a neighbour
    // starting at 15.7 begins at 16.
    const auto px = [this](double v) { return static_cast<int>(std::lround(v * scale_)); };
    const int x = px(frame_.x());
    const int y = px(frame_.y());
    // The far edges are rounded, not the sizes, so neighbours never overlap.
    setGeometry(x, y, px(frame_.x() + frame_.width()) - x, px(frame_.y() + frame_.height()) - y);
}

void SkinWidget::setScale(int scale)
{
    // Only 1 and 2 exist as scales; anything below 2 becomes 1.
    scale = scale >= 2 ? 2 : 1;
    const bool changed = scale != scale_;
    scale_ = scale;
    applyGeometry();
    // Recurses through directly nested skinned widgets, so the children are already rescaled when
    // scaleChanged() runs.
    for (QObject* child : children()) {
        if (auto* skinned = qobject_cast<SkinWidget*>(child))
            skinned->setScale(scale);
    }
    if (changed)
        scaleChanged();
    update();
}

void SkinWidget::childEvent(QChildEvent* event)
{
    // A skinned widget added later takes the scale of the one it is put in.
    if (event->added()) {
        if (auto* skinned = qobject_cast<SkinWidget*>(event->child()); skinned && skinned->scale() != scale_)
            skinned->setScale(scale_);
    }
    QWidget::childEvent(event);
}

QPointF SkinWidget::skinPosition(const QMouseEvent* event) const { return toSkin(event->position()); }

void SkinWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Without smoothing, each skin pixel stays a sharp 2 x 2 block at scale 2.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // From here draw() works in unscaled skin coordinates.
    painter.scale(scale_, scale_);
    draw(painter);
}

void SkinWidget::draw(QPainter&) { }

} // namespace kavio
