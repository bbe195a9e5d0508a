// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/SkinSheet.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>

namespace kavio {

SkinSheet::SkinSheet(const QImage& image)
    : drawable_(image.convertToFormat(QImage::Format_ARGB32_Premultiplied))
{
}

namespace {

// The name of the reader for the image that the bytes begin, of the formats a
// skin may draw with; empty for any other.
QByteArray sniffFormat(const QByteArray& bytes)
{
    if (bytes.startsWith("BM"))
        return QByteArrayLiteral("bmp");
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    if (bytes.startsWith("\xff\xd8"))
        return QByteArrayLiteral("jpeg");
    return {};
}

} // namespace

const QList<QByteArray>& SkinSheet::fileExtensions()
{
    static const QList<QByteArray> extensions = [] {
        QList<QByteArray> list{QByteArrayLiteral("bmp"), QByteArrayLiteral("png")};
        QList<QByteArray> others;
        for (const QByteArray& format : QImageReader::supportedImageFormats()) {
            const QByteArray lower = format.toLower();
            if (!list.contains(lower) && !others.contains(lower))
                others.append(lower);
        }
        std::sort(others.begin(), others.end());
        return list + others;
    }();
    return extensions;
}

std::optional<QImage> SkinSheet::decode(const QByteArray& bytes, std::string* error, std::int64_t maxDecodedBytes,
                                        const QByteArray& formatHint)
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
    // The format is told from the leading bytes here: left to Qt, finding it
    // would load every image plug-in there is, on the first sheet of a launch.
    // Only a picture of none of those formats takes its file's word for it.
    QByteArray format = sniffFormat(bytes);
    const bool hinted = format.isEmpty();
    if (hinted)
        format = formatHint.toLower();
    if (format.isEmpty() || bytes.isEmpty())
        return fail("unknown image format");
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    if (hinted && !reader.canRead())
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
