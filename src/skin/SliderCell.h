// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/Sprite.h"

#include <QRectF>
#include <QSizeF>

class QPainter;

namespace kavio {

class Skin;

// The look and the value of a skinned slider: the range and value, the
// pressed (highlighted) flag, the track size (the slider's own size) and the
// knob sprites; subclasses cut their bar and knob sprites from one skin sheet
// on reloadSkin and draw them by value. The base draws nothing and cuts
// nothing. Every sprite is none until the first reloadSkin, and none again
// when the sheet is missing (then nothing is drawn). Coordinates are the
// slider's, in skin pixels from its top-left corner. Main thread.
class SliderCell {
public:
    SliderCell() = default;
    virtual ~SliderCell() = default;
    SliderCell(const SliderCell&) = delete;
    SliderCell& operator=(const SliderCell&) = delete;

    Sprite knobNormalImage;
    Sprite knobPressedImage;

    virtual QSizeF knobSize() const { return {0, 0}; }
    virtual void reloadSkin(const Skin& skin) { (void)skin; }
    // The knob's rectangle; at (0, 0) when the range is empty.
    virtual QRectF knobRect() const;
    QRectF barRect() const { return {QPointF(0, 0), trackSize_}; }
    virtual void drawBar(QPainter& painter) const;
    // The pressed knob while highlighted, else the normal one.
    virtual void drawKnob(QPainter& painter) const;
    void draw(QPainter& painter) const;
    // True when a change of value changes nothing outside the knob's old
    // and new rectangles (the bar doesn't show the value), so that a move
    // repaints only those.
    virtual bool showsValueOnlyInKnob() const { return false; }

    double minValue() const { return min_; }
    double maxValue() const { return max_; }
    double doubleValue() const { return value_; }
    // The value is kept inside the range.
    void setMinValue(double v);
    void setMaxValue(double v);
    void setDoubleValue(double v);
    // The value truncated toward zero (the playlist cell counts from the top).
    virtual int integerValue() const;
    virtual void setIntegerValue(int v) { setDoubleValue(v); }

    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on) { highlighted_ = on; }
    QSizeF trackSize() const { return trackSize_; }
    void setTrackSize(const QSizeF& size) { trackSize_ = size; }

protected:
    // Halves away from zero.
    static double roundHalfAway(double v);

private:
    double min_ = 0;
    double max_ = 1;
    double value_ = 0;
    bool highlighted_ = false;
    QSizeF trackSize_{0, 0};
};

} // namespace kavio
