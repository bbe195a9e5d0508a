// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kavio {

// One decoded skin sheet, kept once: an opaque sheet of at most 256 colours
// as Indexed8 (a byte a pixel), any other as ARGB32_Premultiplied; either
// draws the same pixels. Pixel reads give the colour back unpremultiplied.
// Immutable once made; shared by the sprites cut from it.
class SkinSheet {
public:
    explicit SkinSheet(const QImage& image);

    // Largest sheet side accepted; a bigger one is refused before decoding.
    static constexpr int kMaxSide = 4096;
    // The reason decode gives for a picture over its budget.
    static constexpr const char* kOverBudget = "over the budget of decoded pixels";

    // Decodes the bytes of a skin sheet: BMP (top-down too), PNG, GIF or
    // JPEG, told from the leading bytes whatever the file's name; failing
    // that, the format `formatHint` names (a file's extension, such as
    // "tga"), when Qt has a reader for it. Pure; any thread. None for damaged
    // data, an unknown format, a picture that doesn't state its size, a side
    // over kMaxSide or a picture whose decoded pixels (4 bytes each) would
    // take more than `maxDecodedBytes`, with the reason in `error`; nothing
    // is decoded then.
    static std::optional<QImage> decode(const QByteArray& bytes, std::string* error = nullptr,
                                        std::int64_t maxDecodedBytes = std::int64_t(kMaxSide) * kMaxSide * 4,
                                        const QByteArray& formatHint = {});

    // The file extensions a sheet is looked for under, in the order they are
    // tried: "bmp", then "png", then every other format Qt reads (the list of
    // readers is made on the first call).
    static const QList<QByteArray>& fileExtensions();

    const QImage& drawable() const { return drawable_; }
    int width() const { return drawable_.width(); }
    int height() const { return drawable_.height(); }
    // The bytes the pixels take decoded for drawing, 4 each: what a skin's
    // budget of decoded pixels counts (a decode makes them so, whatever form
    // the sheet is kept in).
    std::int64_t decodedBytes() const { return std::int64_t(drawable_.width()) * drawable_.height() * 4; }

    // The colour of the pixel at column x, row y from the top-left corner;
    // none outside the sheet.
    std::optional<QColor> pixelColor(int x, int y) const;

private:
    QImage drawable_;
};

using SkinImage = std::shared_ptr<const SkinSheet>;

} // namespace kavio
