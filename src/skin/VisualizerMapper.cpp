// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/VisualizerMapper.h"

#include "skin/SkinTextLines.h"

namespace kavio {

namespace {

bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// A run of digits from `i`: its value (saturated just above 255) and where
// it ends; false when there is no digit at `i`.
bool digitRun(QStringView s, qsizetype& i, int& value)
{
    if (i >= s.size() || !isDigit(s[i]))
        return false;
    value = 0;
    while (i < s.size() && isDigit(s[i])) {
        if (value <= 255)
            value = value * 10 + (s[i].unicode() - u'0');
        ++i;
    }
    return true;
}

void skipSpaces(QStringView s, qsizetype& i)
{
    while (i < s.size() && s[i].isSpace())
        ++i;
}

// The match of "(\d+)\s*,\s*(\d+)\s*,\s*(\d+)" that starts at `start`: a
// shorter digit run can't be followed by a blank or a comma, so each group
// is the whole run.
bool matchAt(QStringView s, qsizetype start, std::array<int, 3>& groups)
{
    qsizetype i = start;
    for (int g = 0; g < 3; ++g) {
        if (g > 0) {
            skipSpaces(s, i);
            if (i >= s.size() || s[i] != u',')
                return false;
            ++i;
            skipSpaces(s, i);
        }
        if (!digitRun(s, i, groups[g]))
            return false;
    }
    return true;
}

} // namespace

const std::array<VisualizerMapper::Triple, 24>& VisualizerMapper::defaultColors()
{
    static const std::array<Triple, 24> colors{{
        {0, 0, 0},       {24, 24, 41},    {239, 49, 16},   {206, 41, 16},   {214, 90, 0},    {214, 102, 0},
        {214, 115, 0},   {198, 123, 8},   {222, 165, 24},  {214, 181, 33},  {189, 222, 41},  {148, 222, 33},
        {41, 206, 16},   {50, 190, 16},   {57, 181, 16},   {49, 156, 8},    {41, 148, 0},    {24, 132, 8},
        {255, 255, 255}, {214, 214, 222}, {181, 189, 189}, {160, 170, 175}, {148, 156, 165}, {150, 150, 150},
    }};
    return colors;
}

std::optional<VisualizerMapper::Triple> VisualizerMapper::matchColor(QStringView line)
{
    std::array<int, 3> groups{};
    for (qsizetype start = 0; start < line.size(); ++start) {
        if (!matchAt(line, start, groups))
            continue;
        // Only the first match counts, in range or not.
        for (int v : groups)
            if (v > 255)
                return std::nullopt;
        return Triple{std::uint8_t(groups[0]), std::uint8_t(groups[1]), std::uint8_t(groups[2])};
    }
    return std::nullopt;
}

std::array<VisualizerMapper::Triple, 24> VisualizerMapper::parse(const QString& text)
{
    std::array<Triple, 24> entries = defaultColors();
    std::size_t k = 0;
    for (QStringView line : SkinTextLines::split(text)) {
        if (line.isEmpty())
            continue;
        if (k >= entries.size())
            break;
        if (const auto color = matchColor(line))
            entries[k] = *color;
        ++k;
    }
    return entries;
}

VisualizerColors VisualizerMapper::makeColors(const std::array<Triple, 24>& e)
{
    const auto rgb = [](const Triple& t) { return VisualizerRGBColor{t[0], t[1], t[2]}; };
    VisualizerColors colors;
    colors.backgroundColor = rgb(e[0]);
    colors.dotColor = rgb(e[1]);
    for (std::size_t i = 0; i < 16; ++i)
        colors.barsColors[i] = rgb(e[2 + i]);
    for (std::size_t i = 0; i < 5; ++i)
        colors.oscilloscopeColors[i] = rgb(e[18 + i]);
    colors.peakColor = rgb(e[23]);
    return colors;
}

} // namespace kavio
