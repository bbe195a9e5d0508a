// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/CursorReader.h"

#include "skin/ByteReader.h"
#include "skin/SkinSheet.h"

#include <QByteArray>

#include <vector>

namespace kavio {

namespace {

// Turns cursor file bytes into a picture and hot spot. read takes the first entry of an icon
// directory and sends its data down one of two paths: smallImage for an embedded PNG, readIconDib
// for a bare bitmap. Bytes without a usable directory header go whole to smallImage. Both paths
// give ARGB32 pictures of at most kMaxSide a side, and a failed step on the way gives none.
constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// The length 8 leaves out the closing zero byte that the literal adds.
bool isPng(QByteArrayView bytes) { return bytes.startsWith(QByteArrayView(kPngSignature, 8)); }

std::optional<QImage> smallImage(QByteArrayView bytes)
{
    auto image = SkinSheet::decode(bytes.toByteArray());
    if (!image || image->width() > CursorReader::kMaxSide || image->height() > CursorReader::kMaxSide)
        return std::nullopt;
    return image->convertToFormat(QImage::Format_ARGB32);
}

// Bytes in a row, padded to whole 4-byte units: 17 pixels of 1 bit take 4 bytes, 33 take 8, and 3
// pixels of 24 bits take 12.
std::int64_t rowStride(std::int64_t width, std::int64_t bits) { return ((width * bits + 31) / 32) * 4; }

} // namespace

std::optional<QImage> CursorReader::readIconDib(QByteArrayView bytes)
{
    ByteReader in(bytes);
    const auto headerSize = in.u32();
    const auto width = in.i32();
    const auto doubleHeight = in.i32();
    const auto planes = in.u16();
    const auto bits = in.u16();
    const auto compression = in.u32();
    if (!headerSize || !width || !doubleHeight || !planes || !bits || !compression)
        return std::nullopt;
    if (!in.skip(12))
        return std::nullopt;
    const auto colorsUsed = in.u32();
    if (!colorsUsed || *headerSize < 40 || *compression != 0)
        return std::nullopt;
    const std::int64_t w = *width;
    // A stored 64 gives 32 rows. A negative height, or a 1 that halves to 0, fails the test below.
    const std::int64_t h = *doubleHeight / 2;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return std::nullopt;
    const int bpp = *bits;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        return std::nullopt;

    // 36 header bytes are read by now; the seek passes the rest, however long the header, to where
    // the palette or pixels begin.
    in.seek(*headerSize);
    if (in.offset() != std::int64_t(*headerSize))
        return std::nullopt;
    std::vector<QRgb> palette;
    if (bpp <= 8) {
        const std::int64_t maxColors = std::int64_t(1) << bpp;
        // A count of 0 means a full palette, and a larger one than the depth can index is cut to
        // it.
        const std::int64_t count = *colorsUsed == 0 || *colorsUsed > maxColors ? maxColors : *colorsUsed;
        for (std::int64_t i = 0; i < count; ++i) {
            const auto b = in.u8(), g = in.u8(), r = in.u8(), pad = in.u8();
            if (!pad)
                return std::nullopt;
            palette.push_back(qRgb(*r, *g, *b));
        }
        // Filling up with black keeps the lookups below in range: an 8-bit picture with 20 colours
        // may still hold index 200.
        palette.resize(std::size_t(maxColors), qRgb(0, 0, 0));
    }

    const std::int64_t xorStride = rowStride(w, bpp);
    const auto xorData = in.bytes(xorStride * h);
    if (!xorData)
        return std::nullopt;
    // Some writers leave the AND mask out of 32-bit pictures; it is then all opaque.
    const std::int64_t andStride = rowStride(w, 1);
    const auto andData = in.bytes(andStride * h);
    if (!andData && bpp != 32)
        return std::nullopt;

    QImage image(int(w), int(h), QImage::Format_ARGB32);
    bool anyAlpha = false;
    for (std::int64_t row = 0; row < h; ++row) {
        // Rows are stored bottom up: of 32 rows, image row 0 comes from stored row 31.
        const auto* src = reinterpret_cast<const unsigned char*>(xorData->data()) + (h - 1 - row) * xorStride;
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(int(row)));
        for (std::int64_t x = 0; x < w; ++x) {
            QRgb pixel = 0;
            switch (bpp) {
            case 1:
                // The leftmost pixel is the highest bit: x 10 is byte 1 shifted right by 5.
                pixel = palette[(src[x / 8] >> (7 - x % 8)) & 1];
                break;
            case 4:
                // An even x is the high half of its byte, an odd x the low half.
                pixel = palette[(src[x / 2] >> (x % 2 ? 0 : 4)) & 0xF];
                break;
            case 8:
                pixel = palette[src[x]];
                break;
            case 24:
                pixel = qRgb(src[x * 3 + 2], src[x * 3 + 1], src[x * 3]);
                break;
            case 32:
                pixel = qRgba(src[x * 4 + 2], src[x * 4 + 1], src[x * 4], src[x * 4 + 3]);
                // One non-zero alpha byte is enough to trust the picture's own alpha; if they are
                // all zero, the picture would otherwise be invisible.
                anyAlpha = anyAlpha || src[x * 4 + 3] != 0;
                break;
            }
            dst[x] = pixel;
        }
    }
    // The AND mask decides transparency, except for 32-bit pictures that
    // carry their own alpha.
    if (andData && !(bpp == 32 && anyAlpha)) {
        for (std::int64_t row = 0; row < h; ++row) {
            const auto* mask = reinterpret_cast<const unsigned char*>(andData->data()) + (h - 1 - row) * andStride;
            auto* dst = reinterpret_cast<QRgb*>(image.scanLine(int(row)));
            for (std::int64_t x = 0; x < w; ++x) {
                const bool transparent = (mask[x / 8] >> (7 - x % 8)) & 1;
                // A set mask bit clears the pixel whatever its colour; a clear bit forces it
                // opaque, which palette and 24-bit pixels already are.
                dst[x] = transparent ? qRgba(0, 0, 0, 0) : (dst[x] | 0xFF000000u);
            }
        }
    } else if (!andData) {
        for (std::int64_t row = 0; row < h && !anyAlpha; ++row) {
            auto* dst = reinterpret_cast<QRgb*>(image.scanLine(int(row)));
            for (std::int64_t x = 0; x < w; ++x)
                dst[x] |= 0xFF000000u;
        }
    }
    return image;
}

std::optional<CursorImage> CursorReader::read(QByteArrayView bytes)
{
    ByteReader in(bytes);
    const auto reserved = in.u16();
    const auto type = in.u16();
    const auto count = in.u16();
    // A PNG or BMP file lands here because its first two bytes aren't zero.
    if (!reserved || !type || !count || *reserved != 0 || (*type != 1 && *type != 2) || *count == 0) {
        // Not an icon directory: any small image will do, hot spot at the corner.
        if (auto image = smallImage(bytes))
            return CursorImage{*image, QPoint(0, 0)};
        return std::nullopt;
    }
    in.skip(4); // width, height, colour count, reserved
    const auto hotX = in.u16();
    const auto hotY = in.u16();
    const auto length = in.u32();
    const auto offset = in.u32();
    if (!hotX || !hotY || !length || !offset)
        return std::nullopt;
    ByteReader picture(bytes, *offset);
    if (std::int64_t(*offset) > picture.size())
        return std::nullopt;
    const std::int64_t available = picture.remaining();
    // A stated length past the end of the data is cut to what is there, so the picture's own
    // reader decides if enough is left.
    const auto data = picture.bytes(std::min<std::int64_t>(*length, available));
    if (!data)
        return std::nullopt;
    std::optional<QImage> image = isPng(*data) ? smallImage(*data) : readIconDib(*data);
    if (!image)
        return std::nullopt;
    // In an icon (type 1) these two fields hold planes and bit depth, so they count as a hot spot
    // for type 2 alone.
    const QPoint hot = *type == 2 ? QPoint(*hotX, *hotY) : QPoint(0, 0);
    return CursorImage{*image, hot};
}

} // namespace kavio
