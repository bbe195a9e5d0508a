// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/VolumeCell.h"

#include "skin/Skin.h"

#include <algorithm>
#include <cmath>

namespace kavio {

// Cuts a sheet into bar frames and two knob images, then draws the frame that matches the slider's
// value. Here reloadSkin fills the images through cutSprites, and drawBar picks one with
// frameIndex. While no frames have been cut, drawBar paints nothing.
void VolumeCell::reloadSkin(const Skin& skin)
{
    cutSprites(
        skin.sheet(QStringLiteral("VOLUME")), [](int i) { return QPoint(0, 15 * i); }, QRect(15, 422, 14, 11),
        QRect(0, 422, 14, 11));
}

void VolumeCell::cutSprites(const SkinImage& sheet, const std::function<QPoint(int)>& origin, const QRect& knobNormal,
                            const QRect& knobPressed)
{
    const QSize track(static_cast<int>(trackSize().width()), static_cast<int>(trackSize().height()));
    // Cleared first, so a second reload leaves 28 frames and not 56.
    backgroundImages.clear();
    for (int i = 0; i < kFrameCount; ++i)
        backgroundImages.push_back(Sprite::cut(sheet, QRect(origin(i), track)));
    knobNormalImage = Sprite::cut(sheet, knobNormal);
    knobPressedImage = Sprite::cut(sheet, knobPressed);
}

int VolumeCell::frameIndex() const
{
    if (maxValue() == 0)
        return 0;
    // With a maximum of 100, the value 40 gives 10.8 and so frame 11; -40 gives frame 11 too.
    const double index = std::abs(roundHalfAway(doubleValue() / maxValue() * 27));
    return static_cast<int>(std::clamp(index, 0.0, double(kFrameCount - 1)));
}

void VolumeCell::drawBar(QPainter& painter) const
{
    if (backgroundImages.empty())
        return;
    backgroundImages[static_cast<std::size_t>(frameIndex())].draw(painter, QPointF(0, 0));
}

} // namespace kavio
