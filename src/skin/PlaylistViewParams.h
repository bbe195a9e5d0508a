// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QString>

namespace kavio {

// The playlist's colours and font as the skin's pledit.txt gives them.
struct PlaylistViewParams {
    QColor textColor = QColor(0, 255, 0); // "Normal"
    QColor backgroundColor = QColor(0, 0, 0); // "NormalBG"
    QColor currentTextColor = QColor(255, 255, 255); // "Current"
    QColor selectedBackgroundColor = QColor(0, 0, 198); // "SelectedBG"
    QString fontName = QStringLiteral("Arial"); // "Font"
    // "UseGenNums": the GEN sheet carries digit glyphs. True when the skin
    // has no pledit.txt at all, false when the file lacks the key.
    bool hasNumbersImages = false;
    friend bool operator==(const PlaylistViewParams&, const PlaylistViewParams&) = default;
};

} // namespace kavio
