// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/SkinSheet.h"
#include "skin/SliderCell.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <vector>

namespace kavio {

// The main window's volume slider (VOLUME sheet): one of 28 bar frames by
// value, a 14 x 11 knob. The base of the balance and equalizer cells, which
// pick the frame the same way.
class VolumeCell : public SliderCell {
public:
    static constexpr int kFrameCount = 28;

    // The 28 frames, cut at the track size; empty until the first reloadSkin.
    std::vector<Sprite> backgroundImages;

    QSizeF knobSize() const override { return {14, 11}; }
    void reloadSkin(const Skin& skin) override;
    // The frame of value / maximum x 27, rounded, by its magnitude; frame 0
    // when the maximum is 0.
    int frameIndex() const;
    void drawBar(QPainter& painter) const override;

protected:
    // Cuts the frames (frame i's top-left corner from `origin`) at the track
    // size and the two knobs from `sheet`.
    void cutSprites(const SkinImage& sheet, const std::function<QPoint(int)>& origin, const QRect& knobNormal,
                    const QRect& knobPressed);
};

} // namespace kavio
