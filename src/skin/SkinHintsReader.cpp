// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/SkinHintsReader.h"

#include "foundation/Color.h"
#include "foundation/DecimalNumber.h"
#include "skin/SkinTextLines.h"

#include <bitset>
#include <optional>

namespace kavio {

namespace {

using Place = SkinHints::Place;

// What a key sets besides the places; the order of the keys' seen-bits.
enum class Key : std::size_t {
    width,
    height,
    textWidth,
    // The six flags from here to menurowVisible must stay together and in this order, because
    // parse() turns their distance from visVisible into an index into its table of targets.
    visVisible,
    textVisible,
    othertextVisible,
    othertextIsStatus,
    streaminfoVisible,
    menurowVisible,
    textboxBackground,
    textboxText,
    // Not a key: it gives the number of keys, which sizes the name table and the seen-bits, so it
    // has to stay last.
    count
};
// Matched to Key by position alone. A new key needs its name at the same place here, or the names
// after it would set the wrong values.
constexpr std::array<const char*, std::size_t(Key::count)> kKeyNames = {"mainwinWidth",
                                                                        "mainwinHeight",
                                                                        "mainwinTextWidth",
                                                                        "mainwinVisVisible",
                                                                        "mainwinTextVisible",
                                                                        "mainwinOthertextVisible",
                                                                        "mainwinOthertextIsStatus",
                                                                        "mainwinStreaminfoVisible",
                                                                        "mainwinMenurowVisible",
                                                                        "textboxBGColor",
                                                                        "textboxFGColor"};

bool sameKey(QStringView key, const QString& name) { return key.compare(name, Qt::CaseInsensitive) == 0; }

// Both bounds are inclusive. The range is tested before the cast to int, so narrowing can't turn
// an outsized number into an acceptable one.
std::optional<int> integerIn(QStringView value, int low, int high)
{
    const auto v = DecimalNumber::parse(value);
    if (!v || *v < low || *v > high)
        return std::nullopt;
    return int(*v);
}

// Tries the words first, then a number, of which any but 0 means on: "Yes" and "2" give true, "0"
// gives false. Text that is neither gives none, which parse() takes as not read.
std::optional<bool> flag(QStringView value)
{
    for (const char* yes : {"true", "yes"})
        if (value.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
            return true;
    for (const char* no : {"false", "no"})
        if (value.compare(QLatin1String(no), Qt::CaseInsensitive) == 0)
            return false;
    if (const auto v = DecimalNumber::parse(value))
        return *v != 0;
    return std::nullopt;
}

// Names compared on every line, built once.
struct Names {
    std::array<QString, SkinHints::kPlaceCount> x;
    std::array<QString, SkinHints::kPlaceCount> y;
    std::array<QString, std::size_t(Key::count)> keys;
    Names()
    {
        for (std::size_t i = 0; i < SkinHints::kPlaceCount; ++i) {
            // The stem "Vis" gives "mainwinVisX" and "mainwinVisY". Slot i belongs to kPlaces[i],
            // and so to places[i] in the hints.
            x[i] = QStringLiteral("mainwin") + QLatin1String(SkinHints::kPlaces[i].stem) + QLatin1Char('X');
            y[i] = QStringLiteral("mainwin") + QLatin1String(SkinHints::kPlaces[i].stem) + QLatin1Char('Y');
        }
        for (std::size_t i = 0; i < keys.size(); ++i)
            keys[i] = QLatin1String(kKeyNames[i]);
    }
};

const Names& names()
{
    // Initialising a local static is thread-safe in C++, so parse() may run on several threads at
    // once, even for the first call.
    static const Names n;
    return n;
}

} // namespace

SkinHints SkinHintsReader::parse(const QString& text)
{
    SkinHints hints;
    const Names& n = names();
    // X and Y are tracked apart, so a skin may move an element along one axis and keep the classic
    // coordinate on the other.
    std::bitset<SkinHints::kPlaceCount> seenX;
    std::bitset<SkinHints::kPlaceCount> seenY;
    std::bitset<std::size_t(Key::count)> seen;
    // Starts true so that keys ahead of any section header count.
    bool inSkin = true;
    for (QStringView line : SkinTextLines::split(text)) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';') || line.startsWith(u"//"))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype end = line.indexOf(u']');
            // "[ Skin ]" has its bracket at 7, so the six characters between are trimmed and
            // match. A header without a closing bracket gives -1 and counts as another section, so
            // its lines are skipped until the next header.
            inSkin = end > 0 && line.mid(1, end - 1).trimmed().compare(u"skin", Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Drops lines with no equals sign as well as those with nothing before it. The first sign
        // splits the line; later ones stay in the value.
        if (!inSkin || eq <= 0)
            continue;
        const QStringView key = line.left(eq).trimmed();
        const QStringView value = line.mid(eq + 1).trimmed();

        bool matched = false;
        for (std::size_t i = 0; i < SkinHints::kPlaceCount && !matched; ++i) {
            for (const bool isX : {true, false}) {
                auto& seenBits = isX ? seenX : seenY;
                if (!sameKey(key, isX ? n.x[i] : n.y[i]))
                    continue;
                // Set even if the value turns out unusable: the key is known to be a place, so
                // there is no point in searching the other names.
                matched = true;
                if (seenBits[i])
                    break;
                if (const auto v = integerIn(value, -kMaxCoordinate, kMaxCoordinate)) {
                    // Marked only once a value has been read, so a bad line doesn't block a later
                    // good one: after "abc", 30 and 40 for the same key, 30 stays.
                    seenBits[i] = true;
                    (isX ? hints.places[i].rx() : hints.places[i].ry()) = *v;
                }
                break;
            }
        }
        if (matched)
            continue;
        for (std::size_t i = 0; i < n.keys.size(); ++i) {
            if (!sameKey(key, n.keys[i]))
                continue;
            if (seen[i])
                break;
            bool read = false;
            switch (Key(i)) {
            case Key::width:
            case Key::height:
                // Each side is checked and stored alone, so a width of 2049 is dropped while a
                // valid height still applies.
                if (const auto v = integerIn(value, kMinMainSide, kMaxMainSide)) {
                    (Key(i) == Key::width ? hints.mainWindowSize.rwidth() : hints.mainWindowSize.rheight()) = *v;
                    read = true;
                }
                break;
            case Key::textWidth:
                if (const auto v = integerIn(value, 1, kMaxMainSide)) {
                    hints.textWidth = *v;
                    read = true;
                }
                break;
            case Key::visVisible:
            case Key::textVisible:
            case Key::othertextVisible:
            case Key::othertextIsStatus:
            case Key::streaminfoVisible:
            case Key::menurowVisible:
                if (const auto v = flag(value)) {
                    // Listed in the order of the flags in Key: textVisible is 4 and visVisible 3,
                    // so index 1 picks hints.textVisible.
                    bool* const target[] = {&hints.visualizerVisible, &hints.textVisible,       &hints.othertextVisible,
                                            &hints.othertextIsStatus, &hints.streaminfoVisible, &hints.menurowVisible};
                    *target[i - std::size_t(Key::visVisible)] = *v;
                    read = true;
                }
                break;
            case Key::textboxBackground:
            case Key::textboxText:
                if (const auto colour = Color::fromHex(value.toString())) {
                    (Key(i) == Key::textboxBackground ? hints.textboxBackground : hints.textboxText) = *colour;
                    read = true;
                }
                break;
            // Never reached, since i stays below the number of names; it is there so that the
            // switch names each enumerator.
            case Key::count:
                break;
            }
            // Stays false after an unusable value, leaving the key open for a later line, as with
            // the places.
            seen[i] = read;
            break;
        }
    }
    return hints;
}

} // namespace kavio
