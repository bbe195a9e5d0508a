// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/MonoStereoView.h"

#include "skin/Skin.h"

namespace kavio {

MonoStereoView::MonoStereoView(QWidget* parent)
    : View(parent)
{
}

void MonoStereoView::loadSkin(const Skin& skin)
{
    const SkinImage sheet = skin.sheet(QStringLiteral("MONOSTER"));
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
    mono.draw(painter, QPointF(0, 0));
    stereo.draw(painter, stereoPosition);
}

} // namespace kavio
