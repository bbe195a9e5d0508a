// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/PlSongDisplay.h"

#include "platform/StringTable.h"
#include "skin/Skin.h"
#include "skin/SkinAccessibility.h"
#include "skin/SkinLoader.h"
#include "skin/TitleDisplayMapper.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kavio {

// Draws a song title with its length at the right edge. loadSkin sets the colours and font names,
// updateFont makes the font, and showSong sets the texts. The stored font keeps its full size;
// drawnFont shrinks a copy at each paint, so the text can grow back when the view gets taller.
PlSongDisplay::PlSongDisplay(QWidget* parent)
    : View(parent)
    , font(fontOf(QStringLiteral("Arial")))
{
}

QFont PlSongDisplay::fontOf(const QString& family)
{
    // "Arial" stays the name asked for when it is missing: fontconfig's alias stands in.
    QFont f(QFontDatabase::hasFamily(family) ? family : QStringLiteral("Arial"));
    f.setPixelSize(10);
    return f;
}

// Lowers the size one pixel at a time until the line fits. It stops at 1 even if that is still too
// tall, and a height of 0 or less leaves the font as it is.
QFont PlSongDisplay::fittedTo(QFont font, double height)
{
    if (height <= 0)
        return font;
    // Pixel sizes only: a point-sized font is measured at its pixel size first.
    int size = font.pixelSize() > 0 ? font.pixelSize() : int(std::ceil(QFontMetricsF(font).height()));
    // setPixelSize needs a size above 0.
    font.setPixelSize(std::max(size, 1));
    while (size > 1 && QFontMetricsF(font).height() > height)
        font.setPixelSize(--size);
    return font;
}

QFont PlSongDisplay::drawnFont() const
{
    QFont f = fittedTo(font.value_or(QFont()), bounds().height());
    f.setStyleStrategy(antialiasText ? QFont::PreferAntialias : QFont::NoAntialias);
    return f;
}

// Must be called after a change to useSkinFont or to either font name; the font is not rebuilt at
// paint.
void PlSongDisplay::updateFont()
{
    font = fontOf(useSkinFont ? skinFontName : fontName);
    update();
}

void PlSongDisplay::showPlaceholder()
{
    // Only a missing text is replaced; an empty title stays empty.
    if (!text)
        text = StringTable::text(StringTable::classicSkin, QStringLiteral("playlist.shaded.nofile"));
    update();
}

void PlSongDisplay::showSong(const std::optional<QString>& title, const std::optional<QString>& length)
{
    // The old text is taken before the fields change, and built only when a screen reader is
    // active.
    const QString before = SkinAccessibility::isActive() ? accessibleText() : QString();
    text = title;
    showPlaceholder();
    duration = length;
    update();
    // Compared once both title and duration are set, so a new song is announced once at most.
    if (SkinAccessibility::isActive() && accessibleText() != before)
        SkinAccessibility::nameChanged(this);
}

QString PlSongDisplay::accessibleText() const
{
    const QString title = text.value_or(QString());
    return duration ? title + QLatin1Char(' ') + *duration : title;
}

void PlSongDisplay::loadSkin(const Skin& skin)
{
    TitleDisplayMapper colors;
    colors.fontImage = skin.sheet(QStringLiteral("TEXT"));
    // The sheet must be set first, since the colours are taken from it.
    colors.updateColors();
    textColor = colors.textColor;
    // Over the built-in strip the line sits in a box of the TEXT sheet's
    // background, as the built-in sheets are drawn for; a skin's own PLEDIT
    // strip shows under the letters as its sheet has it.
    if (skin.sheet(QStringLiteral("PLEDIT")) == SkinLoader::builtIn()->sheet(QStringLiteral("PLEDIT")))
        backgroundColor = colors.backgroundColor;
    else
        backgroundColor.reset();
    skinFontName = skin.playlistParams().fontName;
    // This overwrites a font name set earlier, so loading a skin puts its font in use whatever
    // useSkinFont says.
    fontName = skinFontName;
    updateFont();
    update();
}

void PlSongDisplay::draw(QPainter& painter)
{
    const QFont f = drawnFont();
    painter.setFont(f);
    painter.setRenderHint(QPainter::TextAntialiasing, antialiasText);
    painter.setPen(textColor.value_or(QColor(0, 0, 0)));
    if (backgroundColor) {
        // Opaque mode fills the box behind the letters, not the whole view.
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(*backgroundColor);
    }
    const QFontMetricsF metrics(f);
    const QRectF bounds = this->bounds();
    const double th = text ? metrics.height() : 0;
    // Rounding keeps the line on whole pixels: a height of 14 and a line of 11 give 1.5, so y is
    // 2.
    const double y0 = std::round((bounds.height() - th) / 2);
    // Rounded up so that the last digit isn't cut off.
    const double dw = duration ? std::ceil(metrics.horizontalAdvance(*duration)) : 0;
    if (duration)
        painter.drawText(QRectF(bounds.width() - dw, bounds.y() + y0, dw, bounds.height()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, *duration);
    if (text) {
        // The title gets what the duration leaves: 123 of 150 pixels when that takes 27.
        const QRectF titleRect(bounds.x(), bounds.y() + y0, bounds.width() - dw, th);
        // Capitals are made before measuring, as they are mostly wider; the spoken text keeps the
        // title's own case.
        const QString shown = metrics.elidedText(text->toUpper(), Qt::ElideRight, titleRect.width());
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    }
}

} // namespace kavio
