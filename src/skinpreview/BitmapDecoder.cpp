// SPDX-License-Identifier: GPL-3.0-or-later
#include "skinpreview/BitmapDecoder.h"

#include <QBuffer>
#include <QImageReader>

#include <cstdlib>

namespace kavio {

QImage BitmapDecoder::decode(const QByteArray& bytes, std::int64_t maxPixels)
{
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Reads only the header. Every reader built into Qt (BMP among them)
        // knows the size up front; a format that can't tell is refused. A
        // top-down BMP states a negative height, which Qt reports as it is.
        const QSize stated = reader.size();
        const QSize size(stated.width(), std::abs(stated.height()));
        if (size.isEmpty())
            return {};
        if (static_cast<std::int64_t>(size.width()) * size.height() > maxPixels)
            return {};
    }
    QImage image;
    if (!image.loadFromData(bytes))
        return {};
    // The header can understate what the decoder makes of the data.
    if (static_cast<std::int64_t>(image.width()) * image.height() > maxPixels)
        return {};
    return image;
}

} // namespace kavio
