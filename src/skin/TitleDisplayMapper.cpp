// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/TitleDisplayMapper.h"

#include "skin/SkinLoader.h"
#include "skin/Sprite.h"

#include <QTextBoundaryFinder>

#include <array>
#include <map>
#include <optional>

namespace kavio {

namespace {

// Turns text into cell positions on a bitmap font sheet and reads two colours from that sheet.
// symbols splits the text into graphemes, folds each through this table to a character the sheet
// can show, and looks up its cell. The tables are built once, at first use, and shared by all
// mappers. Positions don't depend on the loaded sheet; only drawing and the colours do.
const std::map<char32_t, char32_t>& foldTable()
{
    static const std::map<char32_t, char32_t> table = [] {
        std::map<char32_t, char32_t> t;
        // The case of a target letter makes no difference to the result, since glyphPosition puts
        // both cases in the same cell.
        const std::pair<char32_t, std::u32string> rows[] = {
            {U'0', U"\u00B0"},
            {U'A', U"\u00C6\u0416"},
            {U'C', U"\u00C7\u0417"},
            {U'E', U"\u00C9\u0419"},
            {U'U', U"\u00DC\u042C"},
            {U'a', U"\u00E0\u00E1\u00E2\u00E6\u0431\u0432\u0436"},
            {U'c', U"\u00E7\u0437"},
            {U'e', U"\u00E8\u00E9\u00EA\u00EB\u0438\u0439\u043A\u043B"},
            {U'f', U"\u0192\u0453"},
            {U'i', U"\u00EC\u00ED\u00EE\u00EF\u043C\u043D\u043E\u043F"},
            {U'n', U"\u00D1\u00F1\u0421\u0441"},
            {U'o', U"\u00F2\u00F3\u00F4\u0442\u0443\u0444"},
            {U'u', U"\u00F9\u00FA\u00FB\u00FC\u0449\u044A\u044B\u044C"},
            {U'y', U"\u00FF\u044F"},
        };
        for (const auto& [to, from] : rows)
            for (char32_t c : from)
                t[c] = to;
        return t;
    }();
    return table;
}

// The one code point of a single-scalar character; none for longer ones.
std::optional<char32_t> singleScalar(const QString& character)
{
    // Surrogate pairs are joined first, so a character beyond U+FFFF counts as one although it
    // takes two QChars. A letter whose combining mark has no composed form still gives two and is
    // refused.
    const QList<uint> ucs4 = character.toUcs4();
    if (ucs4.size() != 1)
        return std::nullopt;
    return char32_t(ucs4.front());
}

std::optional<int> findIn(const std::vector<TitleDisplayMapper::Symbol>& table, char32_t c)
{
    for (const auto& symbol : table)
        for (char32_t s : symbol.symbols)
            if (s == c)
                return symbol.code;
    return std::nullopt;
}

} // namespace

// Only the sheet is taken here; the colours keep their defaults until updateColors is called.
TitleDisplayMapper::TitleDisplayMapper()
    : fontImage(SkinLoader::builtIn()->sheet(QStringLiteral("TEXT")))
{
}

const std::vector<TitleDisplayMapper::Symbol>& TitleDisplayMapper::firstRowSymbols()
{
    // Columns 0-25 of this row are the letters, which glyphPosition computes without a table.
    static const std::vector<Symbol> row = {{26, {U'"'}}, {27, {U'@'}}};
    return row;
}

const std::vector<TitleDisplayMapper::Symbol>& TitleDisplayMapper::secondRowSymbols()
{
    // Starts at column 11 because glyphPosition handles 0-9 as digits and 10 as U+0001. A full
    // stop, column 11, gives the position (55, 6).
    static const std::vector<Symbol> row = {
        {11, {U'.'}},
        {12, {U':'}},
        {13, {U'('}},
        {14, {U')'}},
        {15, {U'-'}},
        {16, {U'\'', U'`'}},
        {17, {U'!'}},
        {18, {U'_'}},
        {19, {U'+'}},
        {20, {U'\\'}},
        {21, {U'/'}},
        {22, {U'[', U'{', U'<'}},
        {23, {U']', U'}', U'>'}},
        {24, {U'~', U'^'}},
        {25, {U'&'}},
        {26, {U'%'}},
        {27, {U','}},
        {28, {U'='}},
        {29, {U'$'}},
        {30, {U'#'}},
    };
    return row;
}

const std::vector<TitleDisplayMapper::Symbol>& TitleDisplayMapper::thirdRowSymbols()
{
    // Both cases are listed because findIn compares exactly. A character added here must not be in
    // foldTable, or it would be replaced before the lookup.
    static const std::vector<Symbol> row = {
        {0, {U'\u00C5', U'\u00E5', U'\u0415', U'\u0435'}},
        {1, {U'\u00D6', U'\u00F6', U'\u0426', U'\u0446'}},
        {2, {U'\u00C4', U'\u00E4', U'\u0414', U'\u0434'}},
        {3, {U'?'}},
        {4, {U'*'}},
    };
    return row;
}

std::vector<QString> TitleDisplayMapper::characters(const QString& text)
{
    std::vector<QString> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() >= 0) {
        const qsizetype end = finder.position();
        // Each piece runs from the previous boundary to this one; the check keeps empty pieces
        // out.
        if (end > start)
            out.push_back(text.mid(start, end - start));
        start = end;
    }
    return out;
}

QString TitleDisplayMapper::foldCharacter(const QString& character)
{
    // Composing first lets one table entry serve both spellings: e followed by U+0301 becomes
    // U+00E9, which is then folded to e.
    const QString nfc = character.normalized(QString::NormalizationForm_C);
    if (const auto c = singleScalar(nfc)) {
        const auto& table = foldTable();
        if (auto it = table.find(*c); it != table.end())
            return QString::fromUcs4(&it->second, 1);
    }
    return nfc;
}

// The tests run from letters through digits to the symbol tables, and the first match wins. What
// matches nothing, or is still several code points after composing, gets column 30 of row 0, the
// cell whose pixel (150, 4) updateColors reads as background.
QPoint TitleDisplayMapper::glyphPosition(const QString& character)
{
    const auto cell = [](int column, int row) { return QPoint(5 * column, 6 * row); };
    const auto scalar = singleScalar(character.normalized(QString::NormalizationForm_C));
    if (!scalar)
        return cell(30, 0);
    const char32_t c = *scalar;
    if (c >= U'A' && c <= U'Z')
        return cell(int(c - U'A'), 0);
    if (c >= U'a' && c <= U'z')
        return cell(int(c - U'a'), 0);
    if (c == 0x0001)
        return cell(10, 1);
    if (c <= 0xFFFF) {
        // Accepts decimal digits of other scripts too: the Arabic-Indic three, U+0663, gives
        // column 3.
        if (const int value = QChar(char16_t(c)).digitValue(); value >= 0)
            return cell(value, 1);
    } else if (const int value = QChar::digitValue(c); value >= 0) {
        return cell(value, 1);
    }
    if (const auto code = findIn(secondRowSymbols(), c))
        return cell(*code, 1);
    if (const auto code = findIn(thirdRowSymbols(), c))
        return cell(*code, 2);
    if (const auto code = findIn(firstRowSymbols(), c))
        return cell(*code, 0);
    return cell(30, 0);
}

std::vector<QPoint> TitleDisplayMapper::symbols(const QString& text) const
{
    std::vector<QPoint> out;
    // Folding must come before the lookup, because glyphPosition doesn't know the folded letters
    // and would give them the blank cell.
    for (const QString& character : characters(text))
        out.push_back(glyphPosition(foldCharacter(character)));
    return out;
}

bool TitleDisplayMapper::drawSymbols(QPainter& painter, const std::vector<QPoint>& positions) const
{
    if (!fontImage)
        return false;
    // The position in the list sets the place on screen: cell 3 is drawn at x = 15, wherever it
    // was cut from.
    for (std::size_t i = 0; i < positions.size(); ++i)
        Sprite::cut(fontImage, QRect(positions[i], charSize)).draw(painter, QPointF(5.0 * double(i), 0));
    return true;
}

void TitleDisplayMapper::updateColors()
{
    QColor background(0, 0, 0);
    if (fontImage)
        background = fontImage->pixelColor(150, 4).value_or(QColor(0, 0, 0));
    const auto components = [](const QColor& c) {
        // Alpha is left out, so the distance compares red, green and blue only.
        const QRgb rgb = c.rgb();
        return std::array<int, 3>{qRed(rgb), qGreen(rgb), qBlue(rgb)};
    };
    const auto bg = components(background);
    long best = 0;
    for (int y = 0; y <= 5; ++y) {
        for (int x = 0; x <= 19; ++x) {
            const QColor pixel = fontImage ? fontImage->pixelColor(x, y).value_or(QColor(0, 0, 0)) : QColor(0, 0, 0);
            const auto p = components(pixel);
            const long distance = long(p[0] - bg[0]) * (p[0] - bg[0]) + long(p[1] - bg[1]) * (p[1] - bg[1]) +
                                  long(p[2] - bg[2]) * (p[2] - bg[2]);
            // The strict comparison keeps the first of equal pixels, going row by row from the
            // top. On black, (0, 255, 0) with 65025 beats (0, 200, 0) with 40000. A pixel equal to
            // the background has distance 0 and is never taken.
            if (distance > best) {
                best = distance;
                textColor = pixel;
            }
        }
    }
    backgroundColor = background;
}

} // namespace kavio
