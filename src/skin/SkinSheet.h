#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>

#include <memory>
#include <optional>
#include <string>

namespace kavio {

// One decoded skin sheet: kept as ARGB32 for exact pixel reads and once more
// as ARGB32_Premultiplied for drawing. Immutable once made; shared by the
// sprites cut from it.
class SkinSheet {
public:
    explicit SkinSheet(const QImage& image);

    // Largest sheet side accepted; a bigger one is refused before decoding.
    static constexpr int kMaxSide = 4096;

    // Decodes the bytes of a skin sheet (BMP, or a PNG/GIF/JPEG saved under
    // a .bmp name). Pure; any thread. None for damaged data, an unknown
    // format or a side over kMaxSide, with the reason in `error`.
    static std::optional<QImage> decode(const QByteArray& bytes, std::string* error = nullptr);

    const QImage& drawable() const { return drawable_; }
    const QImage& pixels() const { return pixels_; }
    int width() const { return pixels_.width(); }
    int height() const { return pixels_.height(); }

    // The colour of the pixel at column x, row y from the top-left corner;
    // none outside the sheet.
    std::optional<QColor> pixelColor(int x, int y) const;

private:
    QImage pixels_;
    QImage drawable_;
};

using SkinImage = std::shared_ptr<const SkinSheet>;

} // namespace kavio
