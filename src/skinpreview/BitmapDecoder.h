// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>

namespace kavio {

// Decodes a skin bitmap from memory. The bytes come from an untrusted
// archive, so the size the image's header claims is checked before any pixel
// memory is allocated.
class BitmapDecoder {
public:
    // A skin bitmap is a few hundred pixels on a side; anything beyond this
    // many pixels (64 MiB at four bytes a pixel) is refused undecoded.
    static constexpr std::int64_t kMaxPixels = 4096 * 4096;

    // The decoded image, or a null QImage when the bytes are no image Qt can
    // read or their header's width times height exceeds `maxPixels` (a
    // top-down bitmap, stored with a negative height, is read). Pure:
    // safe on any thread.
    static QImage decode(const QByteArray& bytes, std::int64_t maxPixels = kMaxPixels);
};

} // namespace kavio
