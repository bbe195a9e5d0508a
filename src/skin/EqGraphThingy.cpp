// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/EqGraphThingy.h"

#include "skin/Skin.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kavio {

namespace {

// A slider value limited to its range (the owner may hand anything in).
int clampValue(int v) { return std::clamp(v, 0, EqGraphThingy::maxValue); }

} // namespace

// Shows the equalizer bands as a curve that is rendered ahead of painting. rebuildCurveImage turns
// eqValues into rows with curveRows and paints them into the cached image, which draw lays over
// the background and preamp line. New band values show only after rebuildCurveImage, which asks
// for no repaint itself; preampValue is read at each paint.
EqGraphThingy::EqGraphThingy(QWidget* parent)
    : View(parent)
{
}

void EqGraphThingy::loadSkin(const Skin& skin)
{
    const SkinImage sheet = skin.sheet(QStringLiteral("EQMAIN"));
    backgroundImage_ = Sprite::cut(sheet, 0, 294, kWidth, kHeight);
    separator_ = Sprite::cut(sheet, 0, 314, kWidth, 1);
    colors_ = Sprite::cut(sheet, 115, 294, 1, kHeight);
    // The curve takes its colours from colors_, so it is rebuilt after the cut and before the
    // repaint.
    rebuildCurveImage();
    update();
}

// The result lies in 0..18: a value of 32 gives 576 / 63 = 9.
int EqGraphThingy::preampRow(int value) { return clampValue(value) * 18 / 63; }

std::array<int, 109> EqGraphThingy::curveRows(const std::array<int, 10>& values)
{
    std::array<double, 12> knots{};
    // The division is in integers: 63 gives knot 1, 32 gives 10 and 0 gives 19.
    for (int k = 0; k < 10; ++k)
        knots[std::size_t(k) + 1] = 19 - clampValue(values[std::size_t(k)]) * 18 / 63;
    // The end knots are doubled so that the first and last bands have a neighbour on both sides.
    knots[0] = knots[1];
    knots[11] = knots[10];
    // The index wraps for the last sample alone: there i is 10 and i + 2 is 12, but u is 0, so
    // that knot has no weight.
    const auto knot = [&](int i) { return knots[std::size_t(((i % 12) + 12) % 12)]; };
    std::array<int, 109> rows{};
    for (int j = 0; j < 109; ++j) {
        // Twelve samples lie between bands, so band k is met exactly at j = 12k.
        const double t = 1.0 + double(j) / 12.0;
        const int i = int(t);
        const double u = t - i;
        const double p0 = knot(i - 1), p1 = knot(i), p2 = knot(i + 1), p3 = knot(i + 2);
        const double value = p1 + (0.45 * p2 - 0.45 * p0) * u + (2.1 * p2 - 2.55 * p1 + 0.9 * p0 - 0.45 * p3) * u * u +
                             (1.55 * p1 - 0.45 * p0 - 1.55 * p2 + 0.45 * p3) * u * u * u - 1;
        // The knots lie in 1..19, so the value is small and finite.
        rows[std::size_t(j)] = std::clamp(int(std::trunc(value)), 0, 18);
    }
    return rows;
}

void EqGraphThingy::rebuildCurveImage()
{
    if (colors_.isNull()) {
        cachedCurveImage_.reset();
        return;
    }
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        const auto rows = curveRows(eqValues);
        int previous = 0;
        for (int j = 0; j < 109; ++j) {
            const int e = rows[std::size_t(j)];
            const int x = j + 2;
            // A column spans from the last row to its own, which leaves no gaps on steep parts:
            // from row 5 to 9 it draws five pixels.
            const int top = j == 0 ? e : std::min(previous, e);
            const int bottom = j == 0 ? e : std::max(previous, e);
            // Every pixel takes the strip colour of its own row.
            Sprite::drawSheet(painter, QPointF(x, top), *colors_.sheet,
                              QRect(colors_.src.x(), colors_.src.y() + top, 1, bottom - top + 1));
            previous = e;
        }
    }
    cachedCurveImage_ = std::move(image);
}

void EqGraphThingy::draw(QPainter& painter)
{
    const QRectF rect = bounds();
    painter.setRenderHint(QPainter::Antialiasing, false);
    backgroundImage_.draw(painter, rect);
    separator_.draw(painter, QRectF(0, preampRow(preampValue), std::trunc(rect.width()), 1));
    if (cachedCurveImage_)
        painter.drawImage(rect, *cachedCurveImage_);
}

} // namespace kavio
