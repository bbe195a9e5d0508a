// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/SkinSheet.h"

#include <QImage>
#include <QPainter>
#include <QRect>

#include <memory>

namespace kavio {

// A piece of a skin sheet: the sheet (shared, no pixels copied) and the
// source rectangle in sheet pixels from its top-left corner. Drawn pixel for
// pixel without smoothing; the parts of the rectangle outside the sheet draw
// nothing. A sprite without a sheet draws nothing.
struct Sprite {
    std::shared_ptr<const QImage> sheet;
    QRect src;

    // The sprite (x, y, w, h) of a sheet; a none sprite when the sheet is absent.
    static Sprite cut(const SkinImage& sheet, const QRect& rect);
    static Sprite cut(const SkinImage& sheet, int x, int y, int w, int h) { return cut(sheet, QRect(x, y, w, h)); }

    bool isNull() const { return !sheet; }
    explicit operator bool() const { return !isNull(); }
    QSize size() const { return isNull() ? QSize() : src.size(); }

    // Draws the sprite at its own size with its top-left corner at `topLeft`.
    void draw(QPainter& painter, const QPointF& topLeft) const;
    // Draws the sprite stretched (nearest neighbour) into `target`.
    void draw(QPainter& painter, const QRectF& target) const;

    // Draws the part `source` of a sheet's picture (inside it) into `target`.
    // A sheet kept as Indexed8 goes through its colours a part at a time:
    // Qt draws an indexed picture pixel by pixel through a slower path, and
    // hands a large one to its thread pool.
    static void drawSheet(QPainter& painter, const QRectF& target, const QImage& sheet, const QRect& source);
    static void drawSheet(QPainter& painter, const QPointF& topLeft, const QImage& sheet, const QRect& source)
    {
        drawSheet(painter, QRectF(topLeft, QSizeF(source.size())), sheet, source);
    }
};

} // namespace kavio
