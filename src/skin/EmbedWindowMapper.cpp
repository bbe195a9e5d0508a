// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/EmbedWindowMapper.h"

#include "skin/Skin.h"

#include <QChar>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <cmath>

namespace kavio {

// Cuts the window frame and title glyphs from the GEN sheet and writes titles with them. loadSkin
// fills the sprites and glyph lists; makeTitleImages then renders `title` twice through
// renderTitle and drawTitleText, which looks up its characters with glyph. The title images are
// copies of the pixels, so after a change of skin, title or maxWidth they stay as they were until
// makeTitleImages runs again.
void EmbedWindowMapper::loadSkin(const Skin& skin)
{
    // cutGlyphs appends, so old glyphs must go first; with no new sheet the lists then stay empty.
    charsActive.clear();
    charsInactive.clear();
    numsActive.clear();
    numsInactive.clear();
    const bool hasNumbersImages = skin.playlistParams().hasNumbersImages;
    const SkinImage sheet = skin.sheet(QStringLiteral("GEN"));
    const auto cut = [&sheet](int x, int y, int w, int h) { return Sprite::cut(sheet, x, y, w, h); };

    // Both arrays follow the sheet's order from left to right, since the loop below takes the
    // position from the index.
    Sprite* active[] = {&leftTitleBarImage,      &leftMiddleTitleBarImage,  &textBgTitleBarImage,
                        &rightLeftTitleBarImage, &rightMiddleTitleBarImage, &rightTitleBarImage};
    Sprite* inactive[] = {&leftInactiveTitleBarImage,        &leftMiddleInactiveTitleBarImage,
                          &textBgInactiveTitleBarImage,      &rightLeftInactiveTitleBarImage,
                          &rightMiddleInactiveTitleBarImage, &rightInactiveTitleBarImage};
    // Pieces are 25 x 20 with a gap of one pixel: piece 2 starts at x 52, and its inactive twin 21
    // rows lower.
    for (int i = 0; i < 6; ++i) {
        *active[i] = cut(26 * i, 0, 25, 20);
        *inactive[i] = cut(26 * i, 21, 25, 20);
    }
    leftMiddleBigImage = cut(127, 42, 11, 29);
    rightMiddleBigImage = cut(139, 42, 8, 29);
    leftMiddleSmallImage = cut(158, 42, 11, 24);
    rightMiddleSmallImage = cut(170, 42, 8, 24);
    bottomLeftImage = cut(0, 42, 125, 14);
    bottomRightImage = cut(0, 57, 125, 14);
    bottomMiddleImage = cut(127, 72, 25, 14);
    notResizableWindowRightBox = cut(118, 72, 7, 7);
    closeButtonPressed = cut(148, 42, 9, 9);
    if (!sheet)
        return;
    cutLetterGlyphs(sheet);
    if (hasNumbersImages)
        cutDigitGlyphs(sheet);
}

void EmbedWindowMapper::cutLetterGlyphs(const SkinImage& sheet)
{
    // The scan row is the third row of the active letters; the inactive ones are cut at the same
    // columns.
    cutGlyphs(sheet, 26, 90, 88, 96, charsActive, charsInactive);
}

void EmbedWindowMapper::cutDigitGlyphs(const SkinImage& sheet)
{
    // Twelve glyphs: the ten digits, then "-" and ":", the order that glyph counts on.
    cutGlyphs(sheet, 12, 74, 72, 80, numsActive, numsInactive);
}

// Glyph widths differ from skin to skin, so they are measured along scanRow between columns of the
// separator colour, which is that of the row's first pixel.
void EmbedWindowMapper::cutGlyphs(const SkinImage& sheet, int count, int scanRow, int activeRow, int inactiveRow,
                                  std::vector<Sprite>& active, std::vector<Sprite>& inactive)
{
    if (!sheet)
        return;
    const std::optional<QColor> separator = sheet->pixelColor(0, scanRow);
    if (!separator)
        return;
    // An unreadable pixel is no separator, so the width loop below must test readable too or it
    // would run on past the edge without end.
    const auto isSeparator = [&](int x) {
        const std::optional<QColor> c = sheet->pixelColor(x, scanRow);
        return c && *c == *separator;
    };
    const auto readable = [&](int x) { return sheet->pixelColor(x, scanRow).has_value(); };
    int x = 0;
    for (int i = 0; i < count; ++i) {
        // With separators at x 0 and 6, the glyph starts at 1, is 5 wide, and the next search
        // begins at 7.
        while (readable(x) && isSeparator(x))
            ++x;
        const int start = x;
        int w = 0;
        while (readable(start + w) && !isSeparator(start + w))
            ++w;
        // A glyph that runs off the sheet's edge isn't complete; nor is any after it.
        if (!readable(start + w))
            return;
        // Pushing to both lists together keeps an index on the same character in each.
        active.push_back(Sprite::cut(sheet, start, activeRow, w, kGlyphHeight));
        inactive.push_back(Sprite::cut(sheet, start, inactiveRow, w, kGlyphHeight));
        x = start + w + 1;
    }
}

// The pointer is into a glyph list and holds until the next loadSkin. Small letters share the
// capitals' glyphs.
const Sprite* EmbedWindowMapper::glyph(char32_t c, bool inactive) const
{
    if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) {
        const auto index = static_cast<size_t>(c >= U'a' ? c - U'a' : c - U'A');
        const auto& list = inactive ? charsInactive : charsActive;
        return index < list.size() ? &list[index] : nullptr;
    }
    if (numsActive.empty())
        return nullptr;
    // digitValue gives -1 for a character that is no digit, which the range test below turns into
    // no glyph.
    int index = -1;
    if (c == U'-')
        index = 10;
    else if (c == U':')
        index = 11;
    else
        index = QChar::digitValue(c);
    const auto& list = inactive ? numsInactive : numsActive;
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return nullptr;
    return &list[static_cast<size_t>(index)];
}

int EmbedWindowMapper::drawTitleText(QPainter* painter, bool inactive) const
{
    // An incomplete alphabet writes nothing at all, where a short digit list just leaves blanks.
    if (!title || charsActive.size() != 26)
        return 0;
    int x = 0;
    // Character by character as a reader sees them: a base with its
    // combining marks, or an emoji sequence, is one character. Only a
    // character of a single code point can have a glyph.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, *title);
    for (qsizetype start = 0; start < title->size();) {
        // If no further boundary is found, the rest of the title is taken as one character, so the
        // loop is sure to end.
        qsizetype end = characters.toNextBoundary();
        if (end <= start)
            end = title->size();
        const QList<uint> points = QStringView(*title).mid(start, end - start).toUcs4();
        start = end;
        const Sprite* g = points.size() == 1 ? glyph(points.front(), inactive) : nullptr;
        const int advance = g && !g->isNull() ? g->size().width() : kBlankAdvance;
        // With maxWidth 40 and glyphs 5 wide, seven are written; the eighth would reach 40 exactly
        // and is left out.
        if (x + advance >= maxWidth)
            return x;
        if (painter && g)
            g->draw(*painter, QPointF(x, 0));
        x += advance;
    }
    return x;
}

QImage EmbedWindowMapper::renderTitle(bool inactive) const
{
    const int canvasWidth = static_cast<int>(std::ceil(maxWidth));
    if (canvasWidth <= 0)
        return {};
    QImage canvas(canvasWidth, kGlyphHeight, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    int width = 0;
    {
        // The inner block ends the painter before the canvas is copied.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        width = drawTitleText(&painter, inactive);
    }
    // The width is below maxWidth, so the crop lies inside the canvas.
    return width > 0 ? canvas.copy(0, 0, width, kGlyphHeight) : QImage();
}

void EmbedWindowMapper::makeTitleImages()
{
    activeTitle = renderTitle(false);
    inactiveTitle = renderTitle(true);
}

} // namespace kavio
