// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/PlaylistInfoDisplay.h"

#include "skin/Skin.h"
#include "skin/SkinAccessibility.h"

#include <QPainter>

namespace kavio {

PlaylistInfoDisplay::PlaylistInfoDisplay(QWidget* parent)
    : View(parent)
{
}

void PlaylistInfoDisplay::setText(const std::optional<QString>& newText)
{
    // Compared before the assignment below, which would make the two texts equal and silence the
    // announcement.
    const bool changed = SkinAccessibility::isActive() && newText != text;
    text = newText;
    if (changed)
        SkinAccessibility::nameChanged(this);
    // Leaves the glyphs and size of the last text in place, since render dereferences the
    // optional.
    if (!text)
        return;
    render();
}

void PlaylistInfoDisplay::render()
{
    glyphs_ = mapper.symbols(*text);
    // Five glyphs give a 25 x 6 picture; draw clips to this size.
    textImageSize_ = QSize(int(glyphs_.size()) * 5, 6);
    update();
}

void PlaylistInfoDisplay::loadSkin(const Skin& skin)
{
    mapper.fontImage = skin.sheet(QStringLiteral("TEXT"));
    mapper.updateColors();
    // The glyph positions came from the previous sheet's mapper state, so they are looked up again
    // once the new sheet and colours are set.
    if (text)
        render();
    update();
}

void PlaylistInfoDisplay::draw(QPainter& painter)
{
    // The picture is drawn from the glyphs each time, so it always shows
    // the current sheet.
    painter.save();
    painter.setClipRect(QRect(QPoint(0, 0), textImageSize_));
    mapper.drawSymbols(painter, glyphs_);
    painter.restore();
}

} // namespace kavio
