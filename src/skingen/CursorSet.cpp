// SPDX-License-Identifier: GPL-3.0-or-later
#include "CursorSet.h"

#include "Palette.h"

#include <QPainter>

#include <functional>

namespace kavio::skingen {

namespace {

// Draws the cursor shapes in code and packs them into .cur data. Each shape starts as a test or
// mask saying which pixels are filled; outlined turns that into a 32x32 image with a dark rim, and
// the arrows get accent details on top. The finished shapes are collected by assets, and regions
// copies them under the region file names that assetFor maps to a shape. Turning an image and its
// hot spot into bytes is left to encode, which works on one image at a time.
constexpr QRgb kFill = 0xffe9eef4;
constexpr QRgb kOutline = 0xff0c0d10;

// A shape given by its filled pixels gets a one-pixel dark outline all round,
// so the cursor reads on light and dark windows alike.
QImage outlined(const std::function<bool(int, int)>& filled, QRgb fill = kFill)
{
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (filled(x, y))
                img.setPixel(x, y, fill);
    // The rim goes into a copy while the tests keep reading img; otherwise fresh rim pixels would
    // count as filled and the rim would spread.
    QImage out = img.copy();
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (qAlpha(img.pixel(x, y)) != 0)
                continue;
            // Any of the eight neighbours counts, so the rim also closes around diagonal steps. A
            // filled pixel on the image's border gets no rim on that side.
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = img.valid(x + dx, y + dy) && qAlpha(img.pixel(x + dx, y + dy)) != 0;
            if (near)
                out.setPixel(x, y, kOutline);
        }
    }
    return out;
}

QImage arrow()
{
    QImage mask(32, 32, QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The tip is at (1, 1), which leaves row 0 and column 0 free for the rim; the hot spot (0, 0)
    // in assets relies on this.
    const QPoint pts[] = {{1, 1}, {1, 16}, {5, 12}, {8, 18}, {10, 17}, {7, 11}, {12, 11}};
    p.drawPolygon(pts, 7);
    p.end();
    // Only the mask's alpha matters here; the visible fill colour comes from outlined.
    QImage img = outlined([&](int x, int y) { return qAlpha(mask.pixel(x, y)) != 0; });
    // An accent line along the left edge.
    for (int y = 3; y < 14; ++y)
        img.setPixel(2, y, palette::accent);
    return img;
}

QImage closeArrow()
{
    QImage img = arrow();
    // A red-free "no" badge in the accent colour with a dark cross.
    for (int y = 13; y < 22; ++y)
        for (int x = 12; x < 21; ++x)
            img.setPixel(x, y, (x == 12 || y == 13 || x == 20 || y == 21) ? kOutline : palette::accent);
    // Two diagonals of 5 pixels that cross at (16, 17), the middle of the 9x9 badge.
    for (int i = 0; i < 5; ++i) {
        img.setPixel(14 + i, 15 + i, kOutline);
        img.setPixel(18 - i, 15 + i, kOutline);
    }
    return img;
}

// Arrow heads: a triangle with its apex at (ax, ay) pointing along (dx, dy).
bool inHead(int x, int y, int ax, int ay, int dx, int dy)
{
    // The distance from the apex along the direction, and the distance sideways from that axis.
    // With the apex at (11, 1) pointing along (0, 1), the pixel (13, 3) gives 2 and 2 and is
    // inside, while (14, 3) gives 2 and 3 and is outside. The direction must be a unit step along
    // one axis, so that the head is 4 pixels long and 1, 3, 5 and 7 wide.
    const int along = (x - ax) * dx + (y - ay) * dy;
    const int across = std::abs((x - ax) * dy - (y - ay) * dx);
    return along >= 0 && along <= 3 && across <= along;
}

QImage move()
{
    // The heads reach from 1 to 4 and from 18 to 21 on each axis, and the shafts run from 4 to 18,
    // so they join without a hole. The cross is centred on (11, 11), its hot spot.
    return outlined([](int x, int y) {
        return inHead(x, y, 11, 1, 0, 1) || inHead(x, y, 11, 21, 0, -1) || inHead(x, y, 1, 11, 1, 0) ||
               inHead(x, y, 21, 11, -1, 0) || (x == 11 && y > 3 && y < 19) || (y == 11 && x > 3 && x < 19);
    });
}

QImage leftRight()
{
    return outlined([](int x, int y) {
        return inHead(x, y, 1, 11, 1, 0) || inHead(x, y, 21, 11, -1, 0) || (y == 11 && x > 3 && x < 19) ||
               (y == 10 && x > 3 && x < 19) || (y == 12 && x > 3 && x < 19);
    });
}

QImage upDown()
{
    return outlined([](int x, int y) {
        return inHead(x, y, 11, 1, 0, 1) || inHead(x, y, 11, 21, 0, -1) || (x == 11 && y > 3 && y < 19) ||
               (x == 10 && y > 3 && y < 19) || (x == 12 && y > 3 && y < 19);
    });
}

QImage diagonal()
{
    return outlined([](int x, int y) {
        const bool nw = x >= 2 && y >= 2 && x + y <= 10;
        const bool se = x <= 20 && y <= 20 && x + y >= 32;
        const bool shaft = x == y && x > 3 && x < 19;
        return nw || se || shaft;
    });
}

// The mixed case is only for reading, as both users lower it. The bound has to match the list,
// since missing names would leave null pointers for regions to read.
constexpr const char* kRegions[22] = {
    "Close",   "MainMenu", "Min",      "WinBut",  "Posbar",   "WSPosbar", "Normal",  "TitleBar",
    "VolBal",  "SongName", "WSNormal", "EQClose", "EQNormal", "EQSlid",   "EQTitle", "PClose",
    "PWinBut", "PSize",    "PNormal",  "PTBar",   "PVScroll", "PWSNorm",
};

} // namespace

std::vector<CursorSet::Cursor> CursorSet::assets()
{
    // The hot spots belong to the drawings: (0, 0) is the outer tip of the arrows and (11, 11)
    // lies on the shafts of the others. Moving a shape means changing its hot spot too.
    return {
        {QStringLiteral("danger.cur"), closeArrow(), {0, 0}}, {QStringLiteral("danger1.cur"), arrow(), {0, 0}},
        {QStringLiteral("move.cur"), move(), {11, 11}},       {QStringLiteral("lrscroll.cur"), leftRight(), {11, 11}},
        {QStringLiteral("cur00001.cur"), upDown(), {11, 11}}, {QStringLiteral("resize.cur"), diagonal(), {11, 11}},
    };
}

QString CursorSet::assetFor(const QString& regionName)
{
    const QString n = regionName.toLower();
    if (n == u"close" || n == u"pclose" || n == u"eqclose")
        return QStringLiteral("danger.cur");
    if (n == u"titlebar" || n == u"ptbar" || n == u"eqtitle")
        return QStringLiteral("move.cur");
    if (n == u"volbal" || n == u"posbar" || n == u"songname" || n == u"wsposbar" || n == u"pwssize")
        return QStringLiteral("lrscroll.cur");
    if (n == u"pvscroll" || n == u"eqslid")
        return QStringLiteral("cur00001.cur");
    if (n == u"psize")
        return QStringLiteral("resize.cur");
    // Every other name, known or not, gets the plain arrow, so the result is never empty.
    return QStringLiteral("danger1.cur");
}

std::vector<CursorSet::Cursor> CursorSet::regions()
{
    const std::vector<Cursor> shapes = assets();
    std::vector<Cursor> out;
    for (const char* region : kRegions) {
        const QString asset = assetFor(QString::fromLatin1(region));
        for (const Cursor& shape : shapes) {
            // Shapes are matched by file name. A name returned by assetFor but absent from assets
            // would silently drop the region, so the two must change together.
            if (shape.fileName == asset)
                out.push_back(
                    {QString::fromLatin1(region).toLower() + QStringLiteral(".cur"), shape.image, shape.hotSpot});
        }
    }
    return out;
}

QByteArray CursorSet::encode(const QImage& source, QPoint hotSpot)
{
    // The image is forced to 32x32, but the hot spot is written as given, so it must already be in
    // 32x32 coordinates.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32).scaled(32, 32);
    const int w = 32;
    const int h = 32;
    const int maskStride = 4; // 32 bits per row, already a multiple of 4 bytes
    const quint32 pixelBytes = w * h * 4;
    const quint32 maskBytes = maskStride * h;
    // 40 header bytes, 4096 colour bytes and 128 mask bytes make 4264.
    const quint32 imageBytes = 40 + pixelBytes + maskBytes;

    QByteArray out;
    auto u8 = [&](quint8 v) { out.append(static_cast<char>(v)); };
    // The low byte goes first whatever the host's byte order, as the format requires: 0x0102 is
    // written as 02 01.
    auto u16 = [&](quint16 v) {
        u8(v & 0xff);
        u8(v >> 8);
    };
    auto u32 = [&](quint32 v) {
        u16(v & 0xffff);
        u16(v >> 16);
    };
    // Directory: reserved, type 2 (cursor), one image.
    u16(0);
    u16(2);
    u16(1);
    // Entry: size, colours, reserved, hot spot, byte count, offset.
    u8(w);
    u8(h);
    u8(0);
    u8(0);
    // In a cursor these two fields hold the hot spot; an icon has its planes and bit count here.
    u16(static_cast<quint16>(hotSpot.x()));
    u16(static_cast<quint16>(hotSpot.y()));
    u32(imageBytes);
    // The bitmap starts after the 6-byte directory and the single 16-byte entry.
    u32(22);
    // Bitmap header: the height counts the colour and the mask halves.
    u32(40);
    u32(w);
    // 64 for a 32-row image.
    u32(h * 2);
    u16(1);
    u16(32);
    u32(0);
    u32(pixelBytes + maskBytes);
    u32(0);
    u32(0);
    u32(0);
    u32(0);
    // Colour rows, bottom-up, BGRA.
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const QRgb p = image.pixel(x, y);
            // Written byte by byte, so the order doesn't depend on how QRgb lies in memory.
            u8(qBlue(p));
            u8(qGreen(p));
            u8(qRed(p));
            u8(qAlpha(p));
        }
    }
    // Transparency mask rows, bottom-up: a set bit is a transparent pixel.
    for (int y = h - 1; y >= 0; --y) {
        for (int byte = 0; byte < maskStride; ++byte) {
            quint8 bits = 0;
            for (int b = 0; b < 8; ++b) {
                const int x = byte * 8 + b;
                // The leftmost pixel is the highest bit: x = 10 falls in byte 1 as bit 0x20.
                // Partly transparent pixels leave their bit clear.
                if (qAlpha(image.pixel(x, y)) == 0)
                    bits |= static_cast<quint8>(0x80 >> b);
            }
            u8(bits);
        }
    }
    return out;
}

} // namespace kavio::skingen
