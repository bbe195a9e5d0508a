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
};

} // namespace kavio::skingen
