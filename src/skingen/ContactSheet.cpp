// SPDX-License-Identifier: GPL-3.0-or-later
#include "ContactSheet.h"

#include "Canvas.h"
#include "CursorSet.h"
#include "PixelFont.h"
#include "SkinPackage.h"
#include "WindowMock.h"

#include <vector>

namespace kavio::skingen {

namespace {

// Gathers labelled images, arranges them in rows and paints them on one canvas, which is enlarged
// at the end. The images come from the window mocks, the sheets of SkinPackage and a strip of
// cursor tiles built here. Placement is a pass of its own because the canvas size is known only
// once every item has a position; items and placed therefore share their index.
constexpr QRgb kBackground = 0xff5d6470;
constexpr QRgb kLabel = 0xffffffff;

struct Item {
    QString label;
    QImage image;
};

} // namespace

QImage ContactSheet::render()
{
    std::vector<Item> items;
    items.push_back({QStringLiteral("MOCK: MAIN WINDOW"), WindowMock::mainWindow()});
    items.push_back({QStringLiteral("MOCK: EQUALIZER"), WindowMock::equalizer()});
    items.push_back({QStringLiteral("MOCK: PLAYLIST"), WindowMock::playlist()});
    items.push_back({QStringLiteral("MOCK: FRAMED WINDOW"), WindowMock::framedWindow()});
    items.push_back({QStringLiteral("MOCK: SHADE STRIPS"), WindowMock::shadeStrips()});
    for (const SkinPackage::Sheet& s : SkinPackage::sheets()) {
        QImage image = s.image;
        if (image.height() < 4) // GENEX is one pixel high: show it magnified
            image = image.scaled(image.width() * 4, image.height() * 8);
        items.push_back({s.fileName.toUpper(), image});
    }
    // Cursors on a light and a dark tile.
    QImage cursors(6 * 36, 2 * 36, QImage::Format_RGB32);
    cursors.fill(0xffc8ccd2);
    // The strip has 6 columns, one for each shape returned here; a seventh shape would need a
    // wider strip.
    const std::vector<CursorSet::Cursor> shapes = CursorSet::assets();
    for (int row = 0; row < 2; ++row) {
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            Canvas tile(36, 36, row ? 0xff2b2f37 : 0xffc8ccd2);
            QImage composed = tile.image();
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    const QRgb p = shapes[i].image.pixel(x, y);
                    // Visible pixels are copied without blending, and clear ones let the tile show
                    // through.
                    if (qAlpha(p) != 0)
                        composed.setPixel(x + 2, y + 2, p);
                }
            // Mark the hot spot.
            composed.setPixel(2 + shapes[i].hotSpot.x(), 2 + shapes[i].hotSpot.y(), 0xffff3060);
            for (int y = 0; y < 36; ++y)
                for (int x = 0; x < 36; ++x)
                    cursors.setPixel(static_cast<int>(i) * 36 + x, row * 36 + y, composed.pixel(x, y));
        }
    }
    items.push_back({QStringLiteral("CURSORS (HOT SPOT IN RED)"), cursors});

    // Shelf layout.
    const int maxWidth = 860;
    const int gap = 10;
    const int labelHeight = 9;
    struct Placed {
        int x, y;
    };
    std::vector<Placed> placed;
    int x = gap, y = gap, shelf = 0, width = 0;
    for (const Item& it : items) {
        // The label counts as well, so a long name over a narrow image can't run into the next
        // item.
        const int w = std::max(it.image.width(), PixelFont::text().width(it.label));
        // An item too wide for the limit stays on a row that is still empty, since x > gap fails
        // there, and widens the sheet instead.
        if (x + w > maxWidth && x > gap) {
            x = gap;
            y += shelf + gap;
            shelf = 0;
        }
        placed.push_back({x, y});
        x += w + gap;
        // x already includes the gap after the item, which becomes the right margin.
        width = std::max(width, x);
        shelf = std::max(shelf, it.image.height() + labelHeight);
    }
    const int height = y + shelf + gap;
    Canvas sheet(width, height, kBackground);
    for (std::size_t i = 0; i < items.size(); ++i) {
        sheet.text(PixelFont::text(), placed[i].x, placed[i].y, items[i].label, kLabel);
        sheet.blit(placed[i].x, placed[i].y + labelHeight, items[i].image, items[i].image.rect());
    }
    // The default fast transformation repeats pixels without smoothing, so the pixel art stays
    // sharp.
    return sheet.image().scaled(width * 2, height * 2);
}

} // namespace kavio::skingen
