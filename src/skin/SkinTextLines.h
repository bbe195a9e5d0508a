// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace kavio {

// Small pure helpers shared by the readers of the skin's text files
// (region.txt, viscolor.txt). Any thread.
class SkinTextLines {
public:
    // True for every character of the Unicode newline set (LF, VT, FF, CR,
    // NEL, LINE SEPARATOR, PARAGRAPH SEPARATOR).
    static bool isNewline(QChar c);
    // The text split at every newline character, each one a separator (a
    // CR LF pair leaves an empty line between its two characters).
    static std::vector<QStringView> split(QStringView text);
};

} // namespace kavio
