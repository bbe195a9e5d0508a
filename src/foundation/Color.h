// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace kavio {

class Color {
public:
    // A colour from hexadecimal text as skins write it ("#RRGGBB" or
    // "#AARRGGBB"): blanks around it and one leading "#" are dropped, then
    // 6 characters read RRGGBB (opaque) and 8 read AARRGGBB. Any other
    // length gives none. The digits are scanned like a hex number scanner:
    // leading blanks and an optional "0X" are skipped, the longest run of
    // hex digits counts and the rest is ignored, so bad digits give a
    // colour (no digits at all: black). Pure; any thread.
    static std::optional<QColor> fromHex(const QString& text);

    // The number the scanner reads from the start of `text` (0 when no
    // digit), as described above. Saturates instead of overflowing.
    static quint64 scanHex(QStringView text);
};

} // namespace kavio
