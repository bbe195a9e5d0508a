// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/MLMapper.h"

namespace kavio {

// Builds the library style in two steps: colors starts from builtInStyle and then overwrites the
// fields whose pixel can be read.
MLStyle MLMapper::builtInStyle()
{
    MLStyle style;
    style.backgroundColor = QColor(0, 0, 0);
    style.textColor = QColor(117, 251, 76);
    style.windowBackgroundColor = QColor(54, 54, 82);
    style.dividerColor = QColor(117, 116, 137);
    style.selectedColor = QColor(0, 0, 190);
    style.listviewHeaderBackgroundColor = QColor(72, 72, 117);
    style.listviewHeaderTextColor = QColor(255, 255, 255);
    return style;
}

MLStyle MLMapper::colors(const SkinImage& sheet)
{
    MLStyle style = builtInStyle();
    if (!sheet)
        return style;
    // The field is left alone when the pixel is missing, so a sheet 60 pixels wide gives the first
    // four colours and keeps the last three built in.
    const auto read = [&](QColor& field, int x) {
        if (const auto c = sheet->pixelColor(x, 0))
            field = *c;
    };
    read(style.backgroundColor, 48);
    read(style.textColor, 50);
    read(style.windowBackgroundColor, 52);
    read(style.dividerColor, 58);
    read(style.selectedColor, 60);
    read(style.listviewHeaderBackgroundColor, 62);
    read(style.listviewHeaderTextColor, 64);
    return style;
}

} // namespace kavio
