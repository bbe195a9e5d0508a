// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/StationLogo.h"

#include <QBuffer>
#include <QImageReader>

namespace kavio {

// Checks a logo's address and decodes its bytes, each with its own limits, without fetching
// anything.
std::optional<QUrl> StationLogo::url(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}

std::optional<QImage> StationLogo::decode(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > maxBytes)
        return std::nullopt;
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Set before read(), which then refuses large images however small their data: 4000 x 4000
    // pixels at 4 bytes each need about 61 MiB, over the 32 allowed.
    reader.setAllocationLimit(allocationLimitMiB);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace kavio
