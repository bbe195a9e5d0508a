// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/Sprite.h"

#include <QPaintEngine>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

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

namespace {

bool isWhole(double v) { return v == std::floor(v); }

// The part of `source`, drawn at its size into `target`, that lands inside
// the paint's clip (a widget's paint is clipped to what it repaints: a tick
// repaints a few digits of a window whose background is one sheet). Only
// where the sheet's pixels fall on whole device pixels (the painter moving
// by whole pixels and scaling by a whole factor) is the part outside left
// out, and then exactly: every other drawing keeps all of `source`.
QRect partInClip(const QPainter& painter, const QRectF& target, const QRect& source)
{
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxScale || target.size() != QSizeF(source.size()) || t.m11() < 1 || t.m22() < 1 ||
        !isWhole(t.m11()) || !isWhole(t.m22()) || !isWhole(t.dx()) || !isWhole(t.dy()) || !isWhole(target.x()) ||
        !isWhole(target.y()))
        return source;
    // The clip in device pixels: the system's (what a widget's paint
    // repaints) and the painter's own.
    std::optional<QRect> clip;
    if (const QPaintEngine* engine = painter.paintEngine(); engine && !engine->systemClip().isEmpty())
        clip = engine->systemClip().boundingRect();
    if (painter.hasClipping()) {
        const QRect own = t.mapRect(painter.clipBoundingRect()).toAlignedRect();
        clip = clip ? *clip & own : own;
    }
    if (!clip)
        return source;
    const QRect device = t.mapRect(target).toAlignedRect();
    const QRect shown = device & *clip;
    if (shown.isEmpty())
        return {};
    // Each of the sheet's pixels covers sx by sy device pixels.
    const int sx = int(t.m11());
    const int sy = int(t.m22());
    const QPoint first((shown.left() - device.left()) / sx, (shown.top() - device.top()) / sy);
    const QPoint last((shown.right() - device.left()) / sx, (shown.bottom() - device.top()) / sy);
    return QRect(source.topLeft() + first, source.topLeft() + last);
}

} // namespace

void Sprite::drawSheet(QPainter& painter, const QRectF& target, const QImage& sheet, const QRect& source)
{
    if (sheet.format() != QImage::Format_Indexed8) {
        painter.drawImage(target, sheet, QRectF(source));
        return;
    }
    // Only what can show is turned into colours (Qt clips what it is given
    // cheaply, but the turning happens before it).
    const QRect part = partInClip(painter, target, source).intersected(sheet.rect());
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
