// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/StatusIndicator.h"

#include "skin/Skin.h"

namespace kavio {

StatusIndicator::StatusIndicator(QWidget* parent)
    : View(parent)
{
}

void StatusIndicator::loadSkin(const Skin& skin)
{
    const SkinImage sheet = skin.sheet(QStringLiteral("PLAYPAUS"));
    statusImages.clear();
    for (int i = 0; i < 4; ++i)
        statusImages.push_back(Sprite::cut(sheet, 9 * i, 0, 9, 9));
    indicatorPlay = Sprite::cut(sheet, 36, 0, 3, 9);
    update();
}

void StatusIndicator::draw(QPainter& painter)
{
    if (statusImages.size() < 4)
        return;
    std::size_t index = 2;
    switch (state.kind) {
    case PlayState::Kind::playing:
        index = 0;
        break;
    case PlayState::Kind::paused:
        index = 1;
        break;
    case PlayState::Kind::stopped:
        index = 2;
        break;
    case PlayState::Kind::stalled:
        index = 3;
        break;
    }
    statusImages[index].draw(painter, QPointF(2, 0));
    if (state.kind == PlayState::Kind::playing)
        indicatorPlay.draw(painter, QPointF(0, 0));
}

} // namespace kavio
