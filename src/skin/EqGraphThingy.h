// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/Skinnable.h"
#include "skin/Sprite.h"
#include "skin/View.h"

#include <QImage>

#include <array>
#include <optional>

namespace kavio {

// The equalizer window's 113 x 19 preview of the ten bands as one smooth
// line (a cardinal spline), each pixel coloured by its row from the skin's
// colour strip, over the graph background with a line for the preamp. The
// curve is rendered once per change of values or skin; a paint is three
// image draws. Owners write eqValues and preampValue (slider values 0-63,
// 63 the highest boost), then call rebuildCurveImage. Main thread.
class EqGraphThingy : public View, public Skinnable {
    Q_OBJECT
public:
    explicit EqGraphThingy(QWidget* parent = nullptr);

    static constexpr int kWidth = 113;
    static constexpr int kHeight = 19;
    static constexpr int maxValue = 63;

    std::array<int, 10> eqValues{32, 32, 32, 32, 32, 32, 32, 32, 32, 32};
    int preampValue = 32;

    void loadSkin(const Skin& skin) override;
    void rebuildCurveImage();

    QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }

    // The curve's row for each column sample j = 0..108 (column j + 2).
    static std::array<int, 109> curveRows(const std::array<int, 10>& values);
    // The preamp line's row.
    static int preampRow(int value);

    const std::optional<QImage>& cachedCurveImage() const { return cachedCurveImage_; }

protected:
    void draw(QPainter& painter) override;

private:
    Sprite backgroundImage_;
    Sprite separator_;
    Sprite colors_;
    std::optional<QImage> cachedCurveImage_;
};

} // namespace kavio
