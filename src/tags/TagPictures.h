// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace TagLib {
class File;
}

namespace kavio {

// The cover pictures of an open TagLib file, through each format's own
// picture API (TagLib 1.13 has no format-independent one). Dispatches on the
// file's type; a format without pictures has none to read and refuses
// writes. Works on the caller's thread on a file the caller owns.
class TagPictures {
public:
    // The largest picture any read hands out (and the tag editor takes).
    static constexpr qint64 kMaxPictureBytes = 32 * 1024 * 1024;

    // The bytes of the first picture of the file in the order of
    // pictureSources() below, or nullopt when it has none or that picture is
    // larger than kMaxPictureBytes. This first picture is what the program
    // shows as the cover.
    static std::optional<QByteArray> readFirst(TagLib::File* file);

    // Removes every picture of the file (in memory; the caller saves).
    // Embedded objects that are not pictures (ID3v2 GEOB) stay. Returns
    // false when the format can't hold pictures.
    static bool removeAll(TagLib::File* file);

    // Makes `data` the one front cover of the file (description empty,
    // MIME type `mimeType`): every other picture is removed. Returns false
    // when the format can't hold pictures.
    static bool setFrontCover(TagLib::File* file, const QByteArray& data, const QString& mimeType);

    // "image/jpeg" for bytes starting FF D8 FF, "image/png" for the PNG
    // signature, an empty text for anything else (and anything under 8 bytes).
    static QString mimeTypeOf(const QByteArray& data);
};

} // namespace kavio
