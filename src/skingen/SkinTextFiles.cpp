// SPDX-License-Identifier: GPL-3.0-or-later
#include "SkinTextFiles.h"

#include "Palette.h"
#include "SkinArt.h"

#include <QString>

namespace kavio::skingen {

// Produces the two text files as bytes ready to write: the playlist settings are a fixed literal,
// while the visualizer colours are computed from the palette and SkinArt::levelColour().
QByteArray SkinTextFiles::plEdit()
{
    // WindowMock::playlist() repeats the NormalBG and SelectedBG colours as its own constants, so
    // change them together.
    return QByteArrayLiteral("[Text]\r\n"
                             "Normal=#9FC7D4\r\n"
                             "Current=#5CF0D0\r\n"
                             "NormalBG=#0B1317\r\n"
                             "SelectedBG=#1E4A5E\r\n"
                             "Font=Arial\r\n"
                             "UseGenNums=1\r\n");
}

// The position of a line gives its meaning, so the order must stay: 2 + 16 + 5 + 1 makes 24.
QByteArray SkinTextFiles::visColor()
{
    QByteArray out;
    auto line = [&](QRgb c, const char* what) {
        out += QStringLiteral("%1,%2,%3, // %4\r\n")
                   .arg(qRed(c))
                   .arg(qGreen(c))
                   .arg(qBlue(c))
                   .arg(QString::fromLatin1(what))
                   .toLatin1();
    };
    line(palette::lcd, "background");
    line(palette::lcdGrid, "grid dots");
    for (int i = 0; i < 16; ++i) {
        const QByteArray what = "spectrum " + QByteArray::number(i) + (i == 0 ? " (top)" : i == 15 ? " (bottom)" : "");
        line(SkinArt::levelColour(1.0 - i / 15.0), what.constData());
    }
    for (int i = 0; i < 5; ++i) {
        const QByteArray what = "oscilloscope " + QByteArray::number(i);
        line(palette::mix(palette::ledBright, palette::ledDim, i / 4.0), what.constData());
    }
    line(0xffdcecf5, "peaks");
    return out;
}

} // namespace kavio::skingen
