// SPDX-License-Identifier: GPL-3.0-or-later
#include "Canvas.h"

#include "Palette.h"
#include "PixelFont.h"

#include <QPainter>

namespace kavio::skingen {

// Draws a sheet pixel by pixel into one RGB32 image. Lines and gradients end in fill, which clips
// a whole rectangle; patterns, text and copied blocks end in pixel, which checks each point;
// polygon leaves the clipping to QPainter. Bevels, buttons and panels are layered from these, so
// the order of the calls decides which colour stays on top.
Canvas::Canvas(int width, int height, QRgb background)
    : image_(width, height, QImage::Format_RGB32)
{
    image_.fill(background);
}

void Canvas::pixel(int x, int y, QRgb colour)
{
    if (x >= 0 && y >= 0 && x < image_.width() && y < image_.height())
        image_.setPixel(x, y, colour);
}

// Outside the image the result has alpha 0, while a pixel of the RGB32 image reads with alpha 255,
// so a caller can tell the two apart.
QRgb Canvas::pixelAt(int x, int y) const { return image_.valid(x, y) ? image_.pixel(x, y) : 0; }

void Canvas::fill(const QRect& r, QRgb colour)
{
    // A rectangle wholly outside the image gives an empty intersection of height 0, and the loops
    // don't run.
    const QRect clipped = r.intersected(image_.rect());
    for (int y = clipped.top(); y < clipped.top() + clipped.height(); ++y)
        for (int x = clipped.left(); x < clipped.left() + clipped.width(); ++x)
            image_.setPixel(x, y, colour);
}

void Canvas::hline(int x, int y, int length, QRgb colour) { fill(QRect(x, y, length, 1), colour); }

void Canvas::vline(int x, int y, int length, QRgb colour) { fill(QRect(x, y, 1, length), colour); }

void Canvas::verticalGradient(const QRect& r, QRgb top, QRgb bottom)
{
    for (int i = 0; i < r.height(); ++i) {
        // t runs from 0 on the first row to 1 on the last; a single row takes 0, which avoids a
        // division by zero.
        const double t = r.height() > 1 ? double(i) / (r.height() - 1) : 0.0;
        hline(r.x(), r.y() + i, r.width(), palette::mix(top, bottom, t));
    }
}

void Canvas::bevel(const QRect& r, QRgb light, QRgb dark)
{
    const int w = r.width();
    const int h = r.height();
    hline(r.x(), r.y(), w, light);
    vline(r.x(), r.y(), h, light);
    // Drawn after the light edges, so dark wins the bottom-left and top-right corners.
    hline(r.x(), r.y() + h - 1, w, dark);
    vline(r.x() + w - 1, r.y(), h, dark);
}

void Canvas::frame(const QRect& r, QRgb colour) { bevel(r, colour, colour); }

void Canvas::button(const QRect& r, bool pressed)
{
    using namespace palette;
    frame(r, shadow);
    const QRect inner = r.adjusted(1, 1, -1, -1);
    if (pressed) {
        verticalGradient(inner, pressedTop, pressedBottom);
        bevel(inner, bodyDeep, bodyLight);
        // The two corners where light meets dark get a third colour, so this must follow the
        // bevel.
        pixel(inner.x(), inner.y() + inner.height() - 1, bodyDark);
        pixel(inner.x() + inner.width() - 1, inner.y(), bodyDark);
    } else {
        verticalGradient(inner, faceTop, faceBottom);
        bevel(inner, bevelLight, bodyDeep);
        pixel(inner.x(), inner.y() + inner.height() - 1, body);
        pixel(inner.x() + inner.width() - 1, inner.y(), body);
    }
}

void Canvas::lcdPanel(const QRect& r)
{
    using namespace palette;
    bevel(r, shadow, bevelLight);
    const QRect inner = r.adjusted(1, 1, -1, -1);
    fill(inner, lcd);
    bevel(inner, lcdEdge, lcd);
}

void Canvas::polygon(const QPolygon& points, QRgb colour, QPoint origin)
{
    QPainter p(&image_);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Without a pen only the interior is painted, and no outline widens the shape.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(colour));
    p.drawPolygon(points.translated(origin));
}

void Canvas::pattern(int x, int y, const char* const* rows, int rowCount, QRgb colour)
{
    for (int j = 0; j < rowCount; ++j)
        for (int i = 0; rows[j][i] != '\0'; ++i)
            if (rows[j][i] == '#')
                pixel(x + i, y + j, colour);
}

void Canvas::text(const PixelFont& font, int x, int y, const QString& text, QRgb colour)
{
    for (QChar c : text) {
        const PixelFont::Glyph g = font.glyph(c);
        // Bit 0x10 is the leftmost column: in a glyph 5 wide, a row of 0x11 sets columns 0 and 4.
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < g.width; ++i)
                if (g.rows[static_cast<std::size_t>(j)] & (0x10 >> i))
                    pixel(x + i, y + j, colour);
        x += g.width + 1;
    }
}

void Canvas::textCentred(const PixelFont& font, const QRect& r, int y, const QString& text, QRgb colour)
{
    // Only the x and width of r count. Text 20 wide in a width of 26 starts 3 pixels in; text
    // wider than r starts to the left of it.
    this->text(font, r.x() + (r.width() - font.width(text)) / 2, y, text, colour);
}

void Canvas::blit(int x, int y, const QImage& source, const QRect& from)
{
    // Points outside the source are skipped and leave the canvas as it was.
    for (int j = 0; j < from.height(); ++j)
        for (int i = 0; i < from.width(); ++i)
            if (source.valid(from.x() + i, from.y() + j))
                pixel(x + i, y + j, source.pixel(from.x() + i, from.y() + j));
}

} // namespace kavio::skingen
