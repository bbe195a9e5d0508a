// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/SkinSheet.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace kavio {

namespace {

// The colours met so far, at most 256, each given the next index.
struct Palette {
    static constexpr int kMostColours = 256;
    static constexpr std::uint32_t kSlots = 2 * kMostColours; // open addressing, half full at most
    std::array<QRgb, kSlots> keys{};
    std::array<std::int16_t, kSlots> index{};
    QList<QRgb> colours;

    Palette() { index.fill(-1); }
    // The index of `c`, added if it is new; -1 past the most colours.
    int indexOf(QRgb c)
    {
        std::uint32_t slot = (c * 0x9E3779B1u) >> 23; // the top 9 bits: kSlots
        while (index[slot] >= 0 && keys[slot] != c)
            slot = (slot + 1) % kSlots;
        if (index[slot] < 0) {
            if (colours.size() == kMostColours)
                return -1;
            keys[slot] = c;
            index[slot] = static_cast<std::int16_t>(colours.size());
            colours.append(c);
        }
        return index[slot];
    }
};

// An 8-bit picture whose colours are all opaque and whose every pixel has
// one (an index past a damaged palette draws transparent).
bool isOpaqueIndexed(const QImage& image)
{
    if (image.format() != QImage::Format_Indexed8)
        return false;
    const QList<QRgb> table = image.colorTable();
    if (table.isEmpty() || !std::all_of(table.begin(), table.end(), [](QRgb c) { return qAlpha(c) == 255; }))
        return false;
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* row = image.constScanLine(y);
        if (std::any_of(row, row + image.width(), [&](std::uint8_t i) { return i >= table.size(); }))
            return false;
    }
    return true;
}

// The sheet in the form it is kept: an opaque sheet of at most 256 colours
// (as a skin's sheets mostly are, the built-in ones too) a byte a pixel, an
// index into its colours, which draws the same pixels in a quarter of the
// memory; any other as ARGB32_Premultiplied, the form drawing wants.
QImage keptForm(const QImage& image)
{
    if (isOpaqueIndexed(image))
        return image; // a paletted BMP as decoded
    // A 32-bit picture without alpha is read as it is (each pixel opaque);
    // any other goes through Qt's conversion first.
    const bool opaqueWords = image.format() == QImage::Format_RGB32;
    const QImage words = opaqueWords ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (words.isNull())
        return words;
    const auto drawn = [&] { return opaqueWords ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied) : words; };
    const QRgb opaque = opaqueWords ? 0xff000000u : 0u;
    // One pass finds the colours (an opaque pixel premultiplied is itself),
    // the next writes the indexes; a run of one colour is looked up once.
    Palette palette;
    for (int y = 0; y < words.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(words.constScanLine(y));
        for (int x = 0; x < words.width(); ++x) {
            if (x > 0 && in[x] == in[x - 1])
                continue;
            const QRgb c = in[x] | opaque;
            if (qAlpha(c) != 255 || palette.indexOf(c) < 0)
                return drawn();
        }
    }
    QImage indexed(words.size(), QImage::Format_Indexed8);
    if (indexed.isNull())
        return drawn();
    for (int y = 0; y < words.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(words.constScanLine(y));
        std::uint8_t* out = indexed.scanLine(y);
        int at = 0;
        for (int x = 0; x < words.width(); ++x) {
            if (x == 0 || in[x] != in[x - 1])
                at = palette.indexOf(in[x] | opaque);
            out[x] = static_cast<std::uint8_t>(at);
        }
    }
    indexed.setColorTable(palette.colours);
    return indexed;
}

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

SkinSheet::SkinSheet(const QImage& image)
    : drawable_(keptForm(image))
{
}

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
