// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QString>

#include <array>
#include <cstdint>

namespace kavio::skingen {

// A small bitmap font of our own: each glyph is up to 5 columns by 6 rows,
// stored as row bit masks (bit 4 = leftmost column).
class PixelFont {
public:
    struct Glyph {
        int width = 0;
        std::array<std::uint8_t, 6> rows{};
    };

    // The 4x5 font of the text cells (letters, digits, punctuation).
    static const PixelFont& text();
    // The 3x5 font of the labels printed on the body.
    static const PixelFont& label();

    // The glyph of c; a blank of the usual width when the font has none.
    Glyph glyph(QChar c) const;
    bool has(QChar c) const;
    // Pixels from one glyph's left edge to the next one's.
    int advance(QChar c) const { return glyph(c).width + 1; }
    // Width of a line of text (no spacing after the last glyph).
    int width(const QString& text) const;
    int height() const { return height_; }

private:
    explicit PixelFont(int height)
        : height_(height)
    {
    }
    void add(QChar c, std::initializer_list<const char*> rows);

    int height_;
    std::array<Glyph, 0x100> glyphs_{};
    std::array<bool, 0x100> present_{};
};

} // namespace kavio::skingen
