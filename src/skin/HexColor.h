#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace kavio {

// A colour from hex text: blanks and line breaks trimmed at both ends, case
// ignored, one leading "#" dropped, then exactly six digits (RRGGBB, opaque)
// or eight (AARRGGBB). Anything else gives none. Pure; any thread.
class HexColor {
public:
    static std::optional<QColor> parse(const QString& text);
};

} // namespace kavio
