// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/SliderCell.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kavio {

// Holds a slider's range and value and derives the knob's place from them. Each setter passes
// through setDoubleValue, which keeps the value inside the range, so the range should be set
// before the value: 50 set on the default 0 to 1 becomes 1 and stays 1 when the maximum grows.
double SliderCell::roundHalfAway(double v) { return std::round(v); }

void SliderCell::setMinValue(double v)
{
    min_ = v;
    setDoubleValue(value_);
}

void SliderCell::setMaxValue(double v)
{
    max_ = v;
    setDoubleValue(value_);
}

void SliderCell::setDoubleValue(double v)
{
    // NaN would pass through std::clamp unchanged, and clamp also requires min <= max; both cases
    // fall back to the minimum.
    if (std::isnan(v))
        v = min_;
    value_ = min_ <= max_ ? std::clamp(v, min_, max_) : min_;
}

int SliderCell::integerValue() const { return static_cast<int>(std::trunc(value_)); }

QRectF SliderCell::knobRect() const
{
    const QSizeF k = knobSize();
    const double range = max_ - min_;
    if (range == 0)
        return {0, 0, k.width(), k.height()};
    const double fraction = (value_ - min_) / range;
    // Horizontal travel: a 14-pixel knob on a 100-pixel track at a quarter of the range gives 86 x
    // 0.25 = 21.5, so 22.
    const double x = roundHalfAway((trackSize_.width() - k.width()) * fraction);
    const double y = std::trunc((trackSize_.height() - k.height()) / 2);
    return {x, y, k.width(), k.height()};
}

void SliderCell::drawBar(QPainter&) const { }

void SliderCell::drawKnob(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    const Sprite& knob = highlighted_ ? knobPressedImage : knobNormalImage;
    knob.draw(painter, knobRect().topLeft());
}

void SliderCell::draw(QPainter& painter) const
{
    drawBar(painter);
    drawKnob(painter);
}

} // namespace kavio
