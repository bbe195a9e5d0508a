// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/SkinSheet.h"
#include "skin/Sprite.h"

#include <QImage>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace kavio {

class Skin;

// The pieces of the skin's generic-window sheet GEN that frame the album-art
// and media-library windows: title-bar pieces (active and inactive), side
// and bottom borders, the pressed close button, the box over the resize grip
// of a window that can't be resized, and the letter and digit glyphs of
// which the window's title is written. One per framed window view. Main
// thread. Never fails: without a GEN sheet every piece is none and no title
// is written.
class EmbedWindowMapper {
public:
    // Glyphs come in pairs: charsActive[i] and charsInactive[i] are the same
    // letter (A..Z), numsActive[i] and numsInactive[i] the same digit (0..9,
    // then "-" and ":").
    std::vector<Sprite> charsActive;
    std::vector<Sprite> charsInactive;
    std::vector<Sprite> numsActive;
    std::vector<Sprite> numsInactive;

    // The title written with each glyph set, 7 pixels high; a null image
    // (width 0) when nothing was written.
    QImage activeTitle;
    QImage inactiveTitle;

    Sprite leftTitleBarImage, leftMiddleTitleBarImage, textBgTitleBarImage, rightLeftTitleBarImage,
        rightMiddleTitleBarImage, rightTitleBarImage;
    Sprite leftInactiveTitleBarImage, leftMiddleInactiveTitleBarImage, textBgInactiveTitleBarImage,
        rightLeftInactiveTitleBarImage, rightMiddleInactiveTitleBarImage, rightInactiveTitleBarImage;
    Sprite bottomLeftImage, bottomMiddleImage, bottomRightImage;
    Sprite leftMiddleBigImage, leftMiddleSmallImage, rightMiddleBigImage, rightMiddleSmallImage;
    Sprite notResizableWindowRightBox;
    Sprite closeButtonPressed;

    std::optional<QString> title;
    // The widest title image in pixels; the owner sets its width minus 100.
    double maxWidth = 40;

    static constexpr int kGlyphHeight = 7;
    // The advance of a character that has no glyph.
    static constexpr int kBlankAdvance = 5;

    // Cuts every piece and glyph from the skin's GEN sheet; the digits only
    // when the skin's pledit.txt sets UseGenNums=1. The title images are
    // left alone (the owner rebuilds them next).
    void loadSkin(const Skin& skin);
    // Writes `title` into activeTitle and inactiveTitle.
    void makeTitleImages();
    // Writes `title` from x 0 with one glyph set (painter may be null: then
    // it only measures); gives the width used. Stops before the character
    // that would reach maxWidth.
    int drawTitleText(QPainter* painter, bool inactive) const;

    void cutLetterGlyphs(const SkinImage& sheet);
    void cutDigitGlyphs(const SkinImage& sheet);

private:
    void cutGlyphs(const SkinImage& sheet, int count, int scanRow, int activeRow, int inactiveRow,
                   std::vector<Sprite>& active, std::vector<Sprite>& inactive);
    const Sprite* glyph(char32_t c, bool inactive) const;
    QImage renderTitle(bool inactive) const;
};

} // namespace kavio
