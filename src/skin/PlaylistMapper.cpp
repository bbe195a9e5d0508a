// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/PlaylistMapper.h"

#include "foundation/Color.h"

#include <optional>

namespace kavio {

namespace {

// Covers LF, VT, FF, CR, NEL and the Unicode line and paragraph separators. A CR LF pair counts as
// two breaks, and the empty line between them is dropped by lines() for having no "=".
bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

// Returns a pointer into the vector, valid only while the vector lives unchanged. Scanning from
// the front is what makes the first of several equal keys win.
const QString* lookUp(const std::vector<PlaylistMapper::Values>& values, const QString& key)
{
    for (const auto& v : values)
        if (v.key == key)
            return &v.value;
    return nullptr;
}

QColor colorOf(const std::vector<PlaylistMapper::Values>& values, const QString& key, const QColor& fallback)
{
    const QString* value = lookUp(values, key);
    if (!value)
        return fallback;
    return Color::fromHex(*value).value_or(fallback);
}

} // namespace

std::vector<PlaylistMapper::Values> PlaylistMapper::lines(const QString& text)
{
    std::vector<Values> out;
    qsizetype start = 0;
    // Runs one step past the last character so that a final line without a break is still taken.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text[i]))
            continue;
        const QStringView line = QStringView(text).mid(start, i - start);
        start = i + 1;
        const qsizetype eq = line.indexOf(u'=');
        // "Font=A=B" is dropped whole, while "Font=" is kept with an empty value.
        if (eq < 0 || line.indexOf(u'=', eq + 1) >= 0)
            continue;
        out.push_back(Values{line.left(eq).toString(), line.mid(eq + 1).toString()});
    }
    return out;
}

bool PlaylistMapper::isOne(const QString& value)
{
    QStringView digits(value);
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-')) {
        negative = digits.front() == u'-';
        digits = digits.mid(1);
    }
    if (digits.isEmpty())
        return false;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return false;
    // Keeps the last digit, so "000" becomes "0". "+001" is reduced to "1" and accepted; "-1" is
    // refused by its sign. Comparing text instead of converting means a long run of digits can't
    // overflow.
    while (digits.size() > 1 && digits.front() == u'0')
        digits = digits.mid(1);
    return !negative && digits == u"1";
}

PlaylistViewParams PlaylistMapper::parse(const QString& text)
{
    const std::vector<Values> values = lines(text);
    // Starts with the defaults, and each colour passes its own current value as the fallback.
    PlaylistViewParams params;
    params.textColor = colorOf(values, QStringLiteral("Normal"), params.textColor);
    params.backgroundColor = colorOf(values, QStringLiteral("NormalBG"), params.backgroundColor);
    params.currentTextColor = colorOf(values, QStringLiteral("Current"), params.currentTextColor);
    params.selectedBackgroundColor = colorOf(values, QStringLiteral("SelectedBG"), params.selectedBackgroundColor);
    const QString* genNums = lookUp(values, QStringLiteral("UseGenNums"));
    params.hasNumbersImages = genNums && isOne(*genNums);
    if (const QString* font = lookUp(values, QStringLiteral("Font")))
        params.fontName = *font;
    return params;
}

} // namespace kavio
