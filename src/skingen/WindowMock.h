// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

namespace kavio::skingen {

// Windows composed from the sheets the way the player places the sprites,
// with sample content, to judge the skin as a whole.
class WindowMock {
public:
    static QImage mainWindow();
    static QImage equalizer();
    static QImage playlist();
    // A framed window (album art) cut from the GEN sheet.
    static QImage framedWindow();
    // The three shade strips, one under the other.
    static QImage shadeStrips();
};

} // namespace kavio::skingen
