// SPDX-License-Identifier: GPL-3.0-or-later
#include "tageditor/LimitedImageDecoder.h"

#include "foundation/RegularFile.h"

#include <QBuffer>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

namespace kavio {

namespace {

// Turns picture bytes from memory, a local file or a drop into a QImage, with size checks ahead of
// the costly step. Encoded bytes end up in decode(), which checks their count, then the size the
// header gives, and only then decodes. decodeFile() adds a capped read in front of it, and
// fromMimeData() picks a source and uses one of the two, or takes pixels already in memory. No
// state is kept between calls.
QImage fail(QString* error, const QString& why)
{
    if (error) {
        *error = why;
    }
    return {};
}

bool pixelsAllowed(const QSize& size)
{
    // Widened before multiplying, since 65536 x 65536 would overflow an int. The limit is on the
    // product, not on each side: 16384 x 4096 is exactly 67108864 pixels and passes, 16384 x 4097
    // does not.
    return size.width() > 0 && size.height() > 0 &&
           static_cast<qint64>(size.width()) * size.height() <= LimitedImageDecoder::maxPixels;
}

} // namespace

QImage LimitedImageDecoder::decode(const QByteArray& bytes, QString* error)
{
    if (bytes.isEmpty()) {
        return fail(error, QStringLiteral("no image data"));
    }
    if (bytes.size() > maxEncodedBytes) {
        return fail(error, QStringLiteral("image data too large"));
    }
    QBuffer buffer;
    // The data must be set before the buffer is opened, as QBuffer ignores setData() while open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // Asks for the size before read(), so that a small file announcing huge dimensions is refused
    // before its pixels are allocated.
    const QSize size = reader.size();
    // A reader that can't tell the size up front would decide for itself how
    // much to allocate: such pictures are refused.
    if (!size.isValid()) {
        return fail(error, QStringLiteral("unknown image size"));
    }
    if (!pixelsAllowed(size)) {
        return fail(error, QStringLiteral("image too large"));
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        return fail(error, reader.errorString());
    }
    return image;
}

QImage LimitedImageDecoder::decodeFile(const QString& path, QString* error, QByteArray* encoded)
{
    // Only a regular file, opened without blocking and read up to the cap.
    QString why;
    const std::optional<QByteArray> bytes = RegularFile::read(path, maxEncodedBytes, why);
    if (!bytes) {
        return fail(error, why);
    }
    QImage image = decode(*bytes, error);
    if (encoded && !image.isNull()) {
        *encoded = *bytes;
    }
    return image;
}

QImage LimitedImageDecoder::fromMimeData(const QMimeData& mime, QString* error, QByteArray* encoded)
{
    if (encoded) {
        encoded->clear();
    }
    // A format that fails to decode doesn't end the search: the next image format is tried, then
    // the URLs.
    for (const QString& format : mime.formats()) {
        if (format.startsWith(QLatin1String("image/"))) {
            const QByteArray bytes = mime.data(format);
            const QImage image = decode(bytes, error);
            if (!image.isNull()) {
                if (encoded) {
                    *encoded = bytes;
                }
                return image;
            }
        }
    }
    if (mime.hasUrls()) {
        for (const QUrl& url : mime.urls()) {
            if (url.isLocalFile()) {
                // The first local file decides: if it can't be decoded, neither later URLs nor an
                // in-memory image is tried.
                return decodeFile(url.toLocalFile(), error, encoded);
            }
        }
    }
    if (mime.formats().contains(QStringLiteral("application/x-qt-image"))) {
        const QImage image = qvariant_cast<QImage>(mime.imageData());
        if (!image.isNull() && pixelsAllowed(image.size())) {
            return image;
        }
        return fail(error, QStringLiteral("image too large"));
    }
    return fail(error, QStringLiteral("no image"));
}

bool LimitedImageDecoder::mayHoldImage(const QMimeData& mime)
{
    if (mime.hasUrls()) {
        for (const QUrl& url : mime.urls()) {
            if (url.isLocalFile()) {
                return true;
            }
        }
    }
    for (const QString& format : mime.formats()) {
        if (format.startsWith(QLatin1String("image/")) || format == QLatin1String("application/x-qt-image")) {
            return true;
        }
    }
    return false;
}

} // namespace kavio
