// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QString>

namespace kavio::skingen {

class PixelFont;

// A sheet being drawn: crisp pixel primitives over an opaque QImage. Every
// operation is clipped to the image, so a sprite drawn near an edge can never
// write outside its sheet.
class Canvas {
public:
    Canvas(int width, int height, QRgb background);

    const QImage& image() const { return image_; }
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }

    void pixel(int x, int y, QRgb colour);
    QRgb pixelAt(int x, int y) const;
    void fill(const QRect& r, QRgb colour);
    void hline(int x, int y, int length, QRgb colour);
    void vline(int x, int y, int length, QRgb colour);
    // Top-to-bottom colour ramp.
    void verticalGradient(const QRect& r, QRgb top, QRgb bottom);
    // A one-pixel frame: light on the top and left edges, dark on the others.
    void bevel(const QRect& r, QRgb light, QRgb dark);
    // Outer ring of r in one colour.
    void frame(const QRect& r, QRgb colour);
    // A raised (pressed false) or inset (pressed true) control face.
    void button(const QRect& r, bool pressed);
    // A sunken LED window.
    void lcdPanel(const QRect& r);
    // A filled polygon without antialiasing, offset by origin.
    void polygon(const QPolygon& points, QRgb colour, QPoint origin = {});
    // One-bit pattern rows ('#' set, anything else clear) at (x, y).
    void pattern(int x, int y, const char* const* rows, int rowCount, QRgb colour);
    void text(const PixelFont& font, int x, int y, const QString& text, QRgb colour);
    // Text centred horizontally in r, top at y.
    void textCentred(const PixelFont& font, const QRect& r, int y, const QString& text, QRgb colour);
    // Copies a block of another sheet.
    void blit(int x, int y, const QImage& source, const QRect& from);

private:
    QImage image_;
};

} // namespace kavio::skingen
