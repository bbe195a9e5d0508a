#include "skin/SkinSheet.h"

#include <QBuffer>
#include <QImageReader>

namespace kavio {

SkinSheet::SkinSheet(const QImage& image)
    : pixels_(image.convertToFormat(QImage::Format_ARGB32))
    , drawable_(image.convertToFormat(QImage::Format_ARGB32_Premultiplied))
{
}

std::optional<QImage> SkinSheet::decode(const QByteArray& bytes, std::string* error)
{
    const auto fail = [error](std::string reason) -> std::optional<QImage> {
        if (error)
            *error = std::move(reason);
        return std::nullopt;
    };
    QByteArray copy = bytes; // QBuffer wants a non-const array; this is a shallow copy
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return fail("unreadable data");
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (format != "bmp" && format != "png" && format != "gif" && format != "jpeg" && format != "jpg")
        return fail("unknown image format");
    const QSize size = reader.size();
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0)
        return fail("no image size");
    if (size.width() > kMaxSide || size.height() > kMaxSide)
        return fail("larger than 4096 pixels a side");
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return fail(reader.errorString().toStdString());
    if (image.width() > kMaxSide || image.height() > kMaxSide)
        return fail("larger than 4096 pixels a side");
    return image;
}

std::optional<QColor> SkinSheet::pixelColor(int x, int y) const
{
    if (x < 0 || y < 0 || x >= pixels_.width() || y >= pixels_.height())
        return std::nullopt;
    return QColor::fromRgba(pixels_.pixel(x, y));
}

} // namespace kavio
