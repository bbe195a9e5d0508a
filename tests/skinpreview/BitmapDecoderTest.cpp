// SPDX-License-Identifier: GPL-3.0-or-later
#include "SkinPeekTestSupport.h"

#include "skinpreview/BitmapDecoder.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <algorithm>

using kavio::BitmapDecoder;
using namespace kavio::test;

namespace {

// A BMP file header and info header for `width` by `height` at 24 bits,
// followed by `pixelBytes` bytes of data (which may be far too few).
QByteArray bmpHeader(qint32 width, qint32 height, int pixelBytes)
{
    QByteArray bytes(54, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    qToLittleEndian<quint32>(54 + pixelBytes, bytes.data() + 2);
    qToLittleEndian<quint32>(54, bytes.data() + 10);
    qToLittleEndian<quint32>(40, bytes.data() + 14);
    qToLittleEndian<qint32>(width, bytes.data() + 18);
    qToLittleEndian<qint32>(height, bytes.data() + 22);
    qToLittleEndian<quint16>(1, bytes.data() + 26);
    qToLittleEndian<quint16>(24, bytes.data() + 28);
    return bytes + QByteArray(pixelBytes, '\x7f');
}

// `image` as a 24-bit BMP stored top-down: a negative height, the top row first.
QByteArray topDownBytes(const QImage& image)
{
    const int stride = (image.width() * 3 + 3) & ~3;
    QByteArray bytes = bmpHeader(image.width(), -image.height(), stride * image.height());
    char* row = bytes.data() + 54;
    for (int y = 0; y < image.height(); ++y, row += stride) {
        std::fill(row, row + stride, '\0');
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            row[3 * x] = char(qBlue(c));
            row[3 * x + 1] = char(qGreen(c));
            row[3 * x + 2] = char(qRed(c));
        }
    }
    return bytes;
}

} // namespace

TEST(BitmapDecoder, ReadsATopDownBitmapTheRightWayUp)
{
    const QImage pattern = patternImage(275, 116, 5);
    const QImage decoded = BitmapDecoder::decode(topDownBytes(pattern));
    ASSERT_EQ(decoded.size(), pattern.size());
    EXPECT_TRUE(rowsMatch(decoded, [&](int x, int y) { return pattern.pixel(x, y); }));
    // The pixel cap counts the height's size, not its sign.
    EXPECT_TRUE(BitmapDecoder::decode(topDownBytes(pattern), 275 * 116 - 1).isNull());
}

TEST(BitmapDecoder, DecodesTrueColourAndPaletteBitmapsExactly)
{
    const QImage trueColour = patternImage(275, 116, 4);
    EXPECT_TRUE(
        rowsMatch(BitmapDecoder::decode(bmpBytes(trueColour)), [&](int x, int y) { return trueColour.pixel(x, y); }));
    const QImage palette = indexedPatternImage(275, 315, 9);
    const QImage decoded = BitmapDecoder::decode(bmpBytes(palette));
    ASSERT_EQ(decoded.size(), palette.size());
    EXPECT_TRUE(rowsMatch(decoded, [&](int x, int y) { return palette.pixel(x, y); }));
}

TEST(BitmapDecoder, RefusesWhatIsNoImageOrTooLarge)
{
    const QByteArray good = bmpBytes(patternImage(40, 30, 1));
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"text", "not a bitmap at all"},
        {"only the file header", good.left(14)},
        {"a header claiming 100000 by 100000", bmpHeader(100000, 100000, 64)},
        {"a header claiming 5000 by -5000 (top-down)", bmpHeader(5000, -5000, 64)},
        {"a header claiming zero width", bmpHeader(0, 10, 64)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(BitmapDecoder::decode(c.bytes).isNull()) << c.what;

    // The limit is the caller's: 40 by 30 is 1200 pixels.
    EXPECT_FALSE(BitmapDecoder::decode(good, 1200).isNull());
    EXPECT_TRUE(BitmapDecoder::decode(good, 1199).isNull());
}

TEST(BitmapDecoder, SurvivesEveryTruncation)
{
    const QByteArray good = bmpBytes(indexedPatternImage(33, 17, 2));
    for (qsizetype length = 0; length < good.size(); ++length) {
        const QImage image = BitmapDecoder::decode(good.left(length));
        if (!image.isNull()) { // Qt pads a short pixel array; the size stays the header's
            EXPECT_EQ(image.size(), QSize(33, 17)) << length;
        }
    }
}
