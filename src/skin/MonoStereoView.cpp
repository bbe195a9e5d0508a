// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/MonoStereoView.h"

#include "platform/StringTable.h"
#include "skin/Skin.h"
#include "skin/SkinAccessibility.h"

namespace kavio {

// Keeps a channel count and derives both the lit labels and the spoken text from it. setChannels
// redraws and tells a screen reader; writing `channels` directly does neither.
MonoStereoView::MonoStereoView(QWidget* parent)
    : View(parent)
{
}

void MonoStereoView::setChannels(std::optional<int> count)
{
    // The old state must be taken before the count is replaced.
    const bool wasStereo = channels.value_or(0) >= 2;
    const bool wasMono = channels.value_or(0) == 1;
    channels = count;
    update();
    // The name changes only with the lit label, so going from 2 to 6 channels is not announced.
    if (wasStereo != (channels.value_or(0) >= 2) || wasMono != (channels.value_or(0) == 1))
        SkinAccessibility::nameChanged(this);
}

QString MonoStereoView::accessibleText() const
{
    const int count = channels.value_or(0);
    if (count <= 0)
        return {};
    return StringTable::text(StringTable::classicSkin,
                             count == 1 ? QStringLiteral("Control.Mono") : QStringLiteral("Control.Stereo"));
}

void MonoStereoView::loadSkin(const Skin& skin)
{
    const SkinImage sheet = skin.sheet(QStringLiteral("MONOSTER"));
    // The lit labels are in the sheet's upper 12 rows, the unlit ones right below.
    monoImage = Sprite::cut(sheet, 29, 0, 28, 12);
    monoImageInactive = Sprite::cut(sheet, 29, 12, 28, 12);
    stereoImage = Sprite::cut(sheet, 0, 0, 29, 12);
    stereoImageInactive = Sprite::cut(sheet, 0, 12, 29, 12);
    update();
}

void MonoStereoView::draw(QPainter& painter)
{
    const int count = channels.value_or(0);
    const Sprite& mono = count == 1 ? monoImage : monoImageInactive;
    const Sprite& stereo = count >= 2 ? stereoImage : stereoImageInactive;
    // The stereo label must come second, as the two overlap by one column.
    mono.draw(painter, QPointF(0, 0));
    stereo.draw(painter, stereoPosition);
}

} // namespace kavio
