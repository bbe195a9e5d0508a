// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/SkinTextLines.h"

namespace kavio {

bool SkinTextLines::isNewline(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// The lines are views into the caller's text, which must outlive them.
std::vector<QStringView> SkinTextLines::split(QStringView text)
{
    std::vector<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isNewline(text[i])) {
            lines.push_back(text.mid(start, i - start));
            start = i + 1;
        }
    }
    // Added even when empty: "a" followed by LF gives "a" and "", and an empty text gives one
    // empty line.
    lines.push_back(text.mid(start));
    return lines;
}

} // namespace kavio
