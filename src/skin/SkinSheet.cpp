#include "skin/SkinSheet.h"

#include <QBuffer>
#include <QImageReader>

#include <cstdlib>

namespace kavio {

SkinSheet::SkinSheet(const QImage& image)
    : drawable_(image.convertToFormat(QImage::Format_ARGB32_Premultiplied))
{
}

std::optional<QImage> SkinSheet::decode(const QByteArray& bytes, std::string* error, std::int64_t maxDecodedBytes)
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
    // A top-down BMP states its height as a negative number; Qt reports it
    // so before reading, and decodes it the right way up.
    const QSize stated = reader.size();
    const QSize size(stated.width(), std::abs(stated.height()));
    if (size.width() <= 0 || size.height() <= 0)
        return fail("no image size");
    if (size.width() > kMaxSide || size.height() > kMaxSide)
        return fail("larger than 4096 pixels a side");
    if (std::int64_t(size.width()) * size.height() * 4 > maxDecodedBytes)
        return fail(kOverBudget);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return fail(reader.errorString().toStdString());
    if (image.width() > kMaxSide || image.height() > kMaxSide)
        return fail("larger than 4096 pixels a side");
    return image;
}

std::optional<QColor> SkinSheet::pixelColor(int x, int y) const
{
    if (x < 0 || y < 0 || x >= drawable_.width() || y >= drawable_.height())
        return std::nullopt;
    return QColor::fromRgba(qUnpremultiply(drawable_.pixel(x, y)));
}

} // namespace kavio
