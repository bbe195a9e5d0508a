// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace kavio::skingen {

// The skin's text files, written as a skin archive carries them: plain
// ASCII with CRLF line ends.
class SkinTextFiles {
public:
    // Playlist colours and font.
    static QByteArray plEdit();
    // The visualizer's 24 colours, one "r,g,b" line each.
    static QByteArray visColor();
};

} // namespace kavio::skingen
