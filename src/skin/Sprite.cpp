// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/Sprite.h"

namespace kavio {

Sprite Sprite::cut(const SkinImage& sheet, const QRect& rect)
{
    if (!sheet)
        return {};
    // The sprite keeps the whole sheet alive through the aliasing pointer.
    return Sprite{std::shared_ptr<const QImage>(sheet, &sheet->drawable()), rect};
}

void Sprite::draw(QPainter& painter, const QPointF& topLeft) const
{
    draw(painter, QRectF(topLeft, QSizeF(src.size())));
}

void Sprite::draw(QPainter& painter, const QRectF& target) const
{
    if (!sheet || src.isEmpty())
        return;
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Only the part of the rectangle inside the sheet is drawn, at its place.
    const QRect inside = src.intersected(sheet->rect());
    if (!inside.isEmpty()) {
        const double sx = target.width() / src.width();
        const double sy = target.height() / src.height();
        const QRectF dst(target.x() + (inside.x() - src.x()) * sx, target.y() + (inside.y() - src.y()) * sy,
                         inside.width() * sx, inside.height() * sy);
        painter.drawImage(dst, *sheet, QRectF(inside));
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

} // namespace kavio
