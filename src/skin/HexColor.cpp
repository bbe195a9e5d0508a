/*
 * Reads the digits by hand into one ARGB number, so signs, inner blanks or a second "#" give none.
 */
#include "skin/HexColor.h"

namespace kavio {

std::optional<QColor> HexColor::parse(const QString& text)
{
    QString hex = text.trimmed();
    if (hex.startsWith(u'#'))
        hex.remove(0, 1);
    if (hex.size() != 6 && hex.size() != 8)
        return std::nullopt;
    quint32 value = 0;
    for (const QChar c : hex) {
        const char16_t u = c.unicode();
        int digit = -1;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = (value << 4) | quint32(digit);
    }
    // Six digits leave the alpha byte zero, which would be fully transparent: FF8000 becomes
    // FFFF8000.
    if (hex.size() == 6)
        value |= 0xFF000000u;
    return QColor::fromRgba(value);
}

} // namespace kavio
