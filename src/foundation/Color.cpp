// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/Color.h"

#include <limits>

namespace kavio {

namespace {

// Turns hex text into a colour: fromHex() trims the text and checks its length, scanHex() reads
// the digits into one number, and shifts cut the channels out of it. hexValue() answers -1 for
// anything but a hex digit, which is where scanHex() stops.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

quint64 Color::scanHex(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i + 2 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
        hexValue(text[i + 2]) >= 0)
        i += 2;
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexValue(text[i]);
        if (digit < 0)
            break;
        // One more digit would push the top bits out, so the value sticks at the maximum. Sixteen
        // F digits still fit; a seventeenth changes nothing.
        if (value > (std::numeric_limits<quint64>::max() >> 4))
            value = std::numeric_limits<quint64>::max();
        else
            value = (value << 4) | static_cast<quint64>(digit);
    }
    return value;
}

std::optional<QColor> Color::fromHex(const QString& text)
{
    QString hex = text.trimmed().toUpper();
    if (hex.startsWith(u'#'))
        hex.remove(0, 1);
    if (hex.size() != 6 && hex.size() != 8)
        return std::nullopt;
    const auto v = static_cast<quint32>(scanHex(hex) & 0xFFFFFFFFu);
    const double red = ((v >> 16) & 0xFF) / 255.0;
    const double green = ((v >> 8) & 0xFF) / 255.0;
    const double blue = (v & 0xFF) / 255.0;
    // Eight digits start with alpha: 80FF0000 is full red with alpha 128/255, about 0.5. Six
    // digits mean opaque.
    const double alpha = hex.size() == 6 ? 1.0 : ((v >> 24) & 0xFF) / 255.0;
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue),
                            static_cast<float>(alpha));
}

} // namespace kavio
