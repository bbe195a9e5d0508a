// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/Sprite.h"

#include <algorithm>
#include <array>
#include <cstdint>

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
        drawSheet(painter, dst, *sheet, inside);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void Sprite::drawSheet(QPainter& painter, const QRectF& target, const QImage& sheet, const QRect& source)
{
    if (sheet.format() != QImage::Format_Indexed8) {
        painter.drawImage(target, sheet, QRectF(source));
        return;
    }
    const QRect part = source.intersected(sheet.rect());
    if (part.isEmpty())
        return;
    // Premultiplied, and every index has a colour (none past the table:
    // drawn transparent, as Qt draws them).
    std::array<QRgb, 256> colours{};
    const QList<QRgb> table = sheet.colorTable();
    const qsizetype listed = std::min<qsizetype>(table.size(), 256);
    for (qsizetype i = 0; i < listed; ++i)
        colours[std::size_t(i)] = qPremultiply(table[i]);
    // A small part (digits, glyphs, buttons: what a tick redraws) goes
    // through one buffer kept per thread, so that it allocates nothing; a
    // larger one, drawn at a whole paint, through a picture of its own.
    constexpr int kKeptSide = 64;
    thread_local QImage kept(kKeptSide, kKeptSide, QImage::Format_ARGB32_Premultiplied);
    const bool small = part.width() <= kKeptSide && part.height() <= kKeptSide;
    QImage own = small ? QImage() : QImage(part.size(), QImage::Format_ARGB32_Premultiplied);
    QImage& piece = small ? kept : own;
    if (piece.isNull())
        return;
    for (int y = 0; y < part.height(); ++y) {
        const std::uint8_t* in = sheet.constScanLine(part.y() + y) + part.x();
        auto* out = reinterpret_cast<QRgb*>(piece.scanLine(y));
        for (int x = 0; x < part.width(); ++x)
            out[x] = colours[in[x]];
    }
    const double sx = target.width() / source.width();
    const double sy = target.height() / source.height();
    painter.drawImage(QRectF(target.x() + (part.x() - source.x()) * sx, target.y() + (part.y() - source.y()) * sy,
                             part.width() * sx, part.height() * sy),
                      piece, QRectF(0, 0, part.width(), part.height()));
}

} // namespace kavio
