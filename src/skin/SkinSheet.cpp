#include "skin/SkinSheet.h"

#include "platform/log/Logger.h"

#include <QBuffer>
#include <QImageReader>

namespace kavio {

SkinSheet::SkinSheet(const QImage& image)
    : pixels_(image.convertToFormat(QImage::Format_ARGB32))
    , drawable_(image.convertToFormat(QImage::Format_ARGB32_Premultiplied))
{
}

std::optional<QImage> SkinSheet::decode(const QByteArray& bytes)
{
    static const Logger log{"SkinSheet"};
    QByteArray copy = bytes; // QBuffer wants a non-const array; this is a shallow copy
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (format != "bmp" && format != "png" && format != "gif" && format != "jpeg" && format != "jpg") {
        log.error("Can't load skin image: %@", {std::string("unknown image format")});
        return std::nullopt;
    }
    const QSize size = reader.size();
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0) {
        log.error("Can't load skin image: %@", {std::string("no image size")});
        return std::nullopt;
    }
    if (size.width() > kMaxSide || size.height() > kMaxSide) {
        log.error("Can't load skin image: %@", {std::string("larger than 4096 pixels a side")});
        return std::nullopt;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        log.error("Can't load skin image: %@", {reader.errorString().toStdString()});
        return std::nullopt;
    }
    if (image.width() > kMaxSide || image.height() > kMaxSide)
        return std::nullopt;
    return image;
}

std::optional<QColor> SkinSheet::pixelColor(int x, int y) const
{
    if (x < 0 || y < 0 || x >= pixels_.width() || y >= pixels_.height())
        return std::nullopt;
    return QColor::fromRgba(pixels_.pixel(x, y));
}

} // namespace kavio
