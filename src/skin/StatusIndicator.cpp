// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/StatusIndicator.h"

#include "platform/StringTable.h"
#include "skin/Skin.h"
#include "skin/SkinAccessibility.h"

namespace kavio {

// Shows one of four symbols cut from a skin sheet, chosen by the current play state. loadSkin
// fills the sprites, setState stores the state, and draw and accessibleText each read it when
// called. Until a skin has been loaded, draw paints nothing.
StatusIndicator::StatusIndicator(QWidget* parent)
    : View(parent)
{
}

void StatusIndicator::setState(const PlayState& newState)
{
    // Compared before the assignment below, which would make both sides equal. Only a new kind or
    // percentage is announced, while the redraw happens on each call.
    const bool changed = newState.kind != state.kind || newState.bufferingPercent != state.bufferingPercent;
    state = newState;
    update();
    if (changed)
        SkinAccessibility::nameChanged(this);
}

QString StatusIndicator::accessibleText() const
{
    const auto text = [](const char* key) {
        return StringTable::text(StringTable::classicSkin, QString::fromLatin1(key));
    };
    switch (state.kind) {
    case PlayState::Kind::playing:
        return text("Control.Playing");
    case PlayState::Kind::paused:
        return text("Control.Paused");
    case PlayState::Kind::stalled:
        return StringTable::format(StringTable::classicSkin, QStringLiteral("Control.Buffering"),
                                   state.bufferingPercent);
    case PlayState::Kind::stopped:
        break;
    }
    return text("Control.Stopped");
}

void StatusIndicator::loadSkin(const Skin& skin)
{
    const SkinImage sheet = skin.sheet(QStringLiteral("PLAYPAUS"));
    statusImages.clear();
    // The push order fixes the indices that draw uses: symbol i starts at x = 9 * i, so stalled
    // (3) is cut at x = 27.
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
    // Drawn after the symbol because the two share a column: the bar covers x 0-2 and the symbol
    // starts at x = 2.
    if (state.kind == PlayState::Kind::playing)
        indicatorPlay.draw(painter, QPointF(0, 0));
}

} // namespace kavio
