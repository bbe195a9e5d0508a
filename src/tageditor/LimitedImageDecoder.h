// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tags/TagPictures.h"

#include <QByteArray>
#include <QImage>
#include <QString>

class QMimeData;

namespace kavio {

// Turns outside bytes (a dropped or pasted picture, a dropped file) into an
// image without letting them decide how much memory is taken: the encoded
// bytes, and the pixels the header announces, are checked against fixed
// limits before anything is decoded. Pure functions; any thread. A refused
// or broken picture gives a null image and the reason in `error`.
class LimitedImageDecoder {
public:
    static constexpr qint64 maxEncodedBytes = TagPictures::kMaxPictureBytes;
    static constexpr qint64 maxPixels = 8192LL * 8192LL;

    static QImage decode(const QByteArray& bytes, QString* error = nullptr);

    // Reads a local file of at most maxEncodedBytes and decodes it.
    // `encoded` (when given) gets the file's bytes of a decoded picture.
    static QImage decodeFile(const QString& path, QString* error = nullptr, QByteArray* encoded = nullptr);

    // The picture a drop or a paste carries: encoded image bytes of any
    // "image/..." type first, then the first local file among its URLs,
    // then an image that is already in memory (from this process).
    // `encoded` (when given) gets the bytes the picture was decoded from,
    // none for an image that was in memory.
    static QImage fromMimeData(const QMimeData& mime, QString* error = nullptr, QByteArray* encoded = nullptr);

    // Whether `mime` carries anything fromMimeData would look at.
    static bool mayHoldImage(const QMimeData& mime);
};

} // namespace kavio
