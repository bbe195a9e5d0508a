// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QPoint>

#include <optional>

namespace kavio {

// One cursor picture with its hot spot (from the image's top-left corner).
struct CursorImage {
    QImage image;
    QPoint hotSpot;
};

// Reads a static cursor from the bytes of a CUR or ICO file (the first
// picture of its directory: a DIB of 1, 4, 8, 24 or 32 bits with its AND
// mask, or an embedded PNG), or from a plain PNG/BMP image (hot spot 0, 0).
// Pure and bounds-checked: damaged data gives none. Any thread.
class CursorReader {
public:
    static constexpr int kMaxSide = 256;

    static std::optional<CursorImage> read(QByteArrayView bytes);
    // A DIB as stored in icon and cursor files (height counts XOR and AND rows).
    static std::optional<QImage> readIconDib(QByteArrayView bytes);
};

} // namespace kavio
