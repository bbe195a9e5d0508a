// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/TagProperties.h"

#include <QStringList>

#include <climits>

namespace kavio {

namespace {

using TextField = std::optional<QString> TagLibItem::*;

// Moves tag values between a TagLib property map and the optional fields of a TagLibItem. The
// tables pair each text key with a pointer to its field, and readAllFields(), mergeItemInto() and
// keys() walk the same tables, so a text key added to one of them is handled by all three. Number
// and total share one text such as "3/12" and take their own path through NumberPair.
// mergeItemInto() compares the item with what the map already reads as, so the map must hold the
// file's properties before the call.
struct TextKey {
    std::string_view key;
    TextField field;
};

// The text keys in the order they are read and written, split where the
// track and disc numbers and the BPM go between them.
const TextKey kLeadingTextKeys[] = {
    {"TITLE", &TagLibItem::title},
    {"ALBUM", &TagLibItem::album},
    {"ARTIST", &TagLibItem::artist},
    {"ALBUMARTIST", &TagLibItem::albumArtist},
    {"SUBTITLE", &TagLibItem::subtitle},
    {"DATE", &TagLibItem::date},
    {"ORIGINALDATE", &TagLibItem::originalDate},
    {"GENRE", &TagLibItem::genre},
    {"COMMENT", &TagLibItem::comment},
};
const TextKey kMiddleTextKeys[] = {
    {"TITLESORT", &TagLibItem::titleSort},
    {"ALBUMSORT", &TagLibItem::albumSort},
    {"ARTISTSORT", &TagLibItem::artistSort},
    {"ALBUMARTISTSORT", &TagLibItem::albumArtistSort},
    {"COMPOSERSORT", &TagLibItem::composerSort},
    {"COMPOSER", &TagLibItem::composer},
    {"LYRICIST", &TagLibItem::lyricist},
    {"CONDUCTOR", &TagLibItem::conductor},
    {"REMIXER", &TagLibItem::remixer},
    {"ISRC", &TagLibItem::isrc},
    {"ASIN", &TagLibItem::asin},
};
const TextKey kTrailingTextKeys[] = {
    {"COPYRIGHT", &TagLibItem::copyright},
    {"ENCODEDBY", &TagLibItem::encodedBy},
    {"MOOD", &TagLibItem::mood},
    {"MEDIA", &TagLibItem::media},
    {"LABEL", &TagLibItem::label},
    {"CATALOGNUMBER", &TagLibItem::catalogNumber},
    {"BARCODE", &TagLibItem::barcode},
    {"RELEASECOUNTRY", &TagLibItem::releaseCountry},
    {"RELEASESTATUS", &TagLibItem::releaseStatus},
    {"RELEASETYPE", &TagLibItem::releaseType},
    {"COMPILATION", &TagLibItem::isCompilation},
};

constexpr std::string_view kTrackKey = "TRACKNUMBER";
constexpr std::string_view kDiscKey = "DISCNUMBER";
constexpr std::string_view kBpmKey = "BPM";

TagLib::String keyString(std::string_view key) { return TagLib::String(std::string(key), TagLib::String::Latin1); }

struct NumberPair {
    std::optional<int> number;
    std::optional<int> total;
    bool operator==(const NumberPair&) const = default;
};

// An empty half reads as 0 and so as no number: "/12" gives only the total 12, and so does
// "A1/12". "3/12/20" splits into three parts and gives just the number 3.
NumberPair parseNumberPair(const QString& text)
{
    NumberPair pair;
    const QStringList parts = text.split(QLatin1Char('/'));
    if (!parts.isEmpty())
        pair.number = TagProperties::getNumberForTag(TagProperties::intValueOfText(parts[0]));
    if (parts.size() == 2)
        pair.total = TagProperties::getNumberForTag(TagProperties::intValueOfText(parts[1]));
    return pair;
}

// Keeps two cases apart: nullopt for an absent key, and a pair with both halves empty for a text
// like "A1".
std::optional<NumberPair> numberPairFromMap(const TagLib::PropertyMap& map, std::string_view key)
{
    const auto text = TagProperties::stringFromPropertyMap(map, key);
    if (!text)
        return std::nullopt;
    return parseNumberPair(*text);
}

QString numberPairText(const NumberPair& pair)
{
    QString text;
    if (pair.number)
        text += QString::number(*pair.number);
    if (pair.total)
        text += QLatin1Char('/') + QString::number(*pair.total);
    return text;
}

// Writes a computed text unless the file's own text already reads as the
// same value (" 7" stays " 7", "A1" stays "A1" when the item has no track):
// a save that changes nothing there must not rewrite what the user typed.
template <typename Same>
void putUnlessSame(TagLib::PropertyMap& map, std::string_view key, const QString& text, Same sameAsFile)
{
    // A missing key is written even when the text is empty. replace() puts one value in place of
    // all the old ones, so the test has to come first to keep a list of several values.
    const TagLib::String k = keyString(key);
    if (map.contains(k) && sameAsFile())
        return;
    map.replace(k, TagLib::StringList(TagProperties::tagString(text)));
}

// Values "Rock" and "Pop" read as "Rock Pop"; an item still holding that text leaves both in
// place, while "Rock" alone replaces them with one value. No value erases the key.
void mergeText(const std::optional<QString>& value, TagLib::PropertyMap& map, std::string_view key)
{
    if (!value) {
        map.erase(keyString(key));
        return;
    }
    putUnlessSame(map, key, *value, [&] { return TagProperties::stringFromPropertyMap(map, key) == *value; });
}

// Assigns every field of the table, so a key absent from the map clears what the item held before.
template <std::size_t N>
void readTexts(const TextKey (&keys)[N], const TagLib::PropertyMap& map, TagLibItem& item)
{
    for (const auto& k : keys)
        item.*(k.field) = TagProperties::stringFromPropertyMap(map, k.key);
}

template <std::size_t N>
void mergeTexts(const TextKey (&keys)[N], const TagLibItem& item, TagLib::PropertyMap& map)
{
    for (const auto& k : keys)
        mergeText(item.*(k.field), map, k.key);
}

// Never erases the key: when the item has neither number, "3/12" is replaced by an empty text,
// while "A1" stays because it too reads as an empty pair.
void mergeNumberPair(const NumberPair& pair, TagLib::PropertyMap& map, std::string_view key)
{
    putUnlessSame(map, key, numberPairText(pair), [&] { return numberPairFromMap(map, key) == pair; });
}

} // namespace

int TagProperties::intValueOfText(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    bool negative = false;
    // One sign at most, directly before the digits: "-5" gives -5, but "- 5" and "+-5" stop at
    // once and give 0.
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    long long value = 0;
    for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        // The cap is 2147483648, one above INT_MAX, so that "-2147483648" still comes out exact
        // after the sign is applied. From the cap one more digit gives at most 21474836489, far
        // inside long long.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1; // clamped below; keeps the sum bounded
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

std::optional<QString> TagProperties::stringFromPropertyMap(const TagLib::PropertyMap& map, std::string_view key)
{
    const auto it = map.find(keyString(key));
    if (it == map.end())
        return std::nullopt;
    return getStringForTag(it->second.toString(" "));
}

std::optional<int> TagProperties::numberFromPropertyMap(const TagLib::PropertyMap& map, std::string_view key)
{
    const auto text = stringFromPropertyMap(map, key);
    if (!text)
        return std::nullopt;
    return getNumberForTag(intValueOfText(*text));
}

// A present key sets both fields, so "3" clears the total; an absent key leaves both as they were,
// unlike the text fields, which are then cleared.
void TagProperties::getTracksAndDisksNumber(const TagLib::PropertyMap& map, TagLibItem& item)
{
    if (const auto track = numberPairFromMap(map, kTrackKey)) {
        item.trackNumber = track->number;
        item.totalTracksNumber = track->total;
    }
    if (const auto disc = numberPairFromMap(map, kDiscKey)) {
        item.discNumber = disc->number;
        item.totalDiscsNumber = disc->total;
    }
}

void TagProperties::readShortFields(const TagLib::PropertyMap& map, TagLibItem& item)
{
    item.artist = stringFromPropertyMap(map, "ARTIST");
    item.title = stringFromPropertyMap(map, "TITLE");
    item.album = stringFromPropertyMap(map, "ALBUM");
    getTracksAndDisksNumber(map, item);
}

void TagProperties::readAllFields(const TagLib::PropertyMap& map, TagLibItem& item)
{
    readTexts(kLeadingTextKeys, map, item);
    getTracksAndDisksNumber(map, item);
    readTexts(kMiddleTextKeys, map, item);
    item.bpm = numberFromPropertyMap(map, kBpmKey);
    readTexts(kTrailingTextKeys, map, item);
}

// Writes without comparing, so several values become one even when the text is the same;
// mergeText() is the variant that spares them.
void TagProperties::setString(const std::optional<QString>& value, TagLib::PropertyMap& map, std::string_view key)
{
    if (!value) {
        map.erase(keyString(key));
        return;
    }
    map.replace(keyString(key), TagLib::StringList(tagString(*value)));
}

void TagProperties::setNumber(const std::optional<int>& value, TagLib::PropertyMap& map, std::string_view key)
{
    setString(value ? std::optional<QString>(QString::number(*value)) : std::nullopt, map, key);
}

void TagProperties::setTracksAndDisksNumberFromItem(const TagLibItem& item, TagLib::PropertyMap& map)
{
    setString(numberPairText({item.trackNumber, item.totalTracksNumber}), map, kTrackKey);
    setString(numberPairText({item.discNumber, item.totalDiscsNumber}), map, kDiscKey);
}

void TagProperties::mergeItemInto(const TagLibItem& item, TagLib::PropertyMap& map)
{
    mergeTexts(kLeadingTextKeys, item, map);
    mergeNumberPair({item.trackNumber, item.totalTracksNumber}, map, kTrackKey);
    mergeNumberPair({item.discNumber, item.totalDiscsNumber}, map, kDiscKey);
    mergeTexts(kMiddleTextKeys, item, map);
    // A BPM text that reads as no number ("0", "abc") is kept while the item has none.
    const bool bpmSame = numberFromPropertyMap(map, kBpmKey) == item.bpm;
    // With 120 in the item, a file text "120.5" reads as 120 and stays; "128" is replaced by
    // "120". With no BPM in the item, "128" is erased and an absent key stays absent.
    if (!item.bpm && !bpmSame)
        map.erase(keyString(kBpmKey));
    else if (item.bpm)
        putUnlessSame(map, kBpmKey, QString::number(*item.bpm), [&] { return bpmSame; });
    mergeTexts(kTrailingTextKeys, item, map);
}

// Built once on first use; the order has to match the one mergeItemInto() writes in. The views
// point at string literals, so they stay valid for the whole run.
const std::vector<std::string_view>& TagProperties::keys()
{
    static const std::vector<std::string_view> all = [] {
        std::vector<std::string_view> v;
        for (const auto& k : kLeadingTextKeys)
            v.push_back(k.key);
        v.push_back(kTrackKey);
        v.push_back(kDiscKey);
        for (const auto& k : kMiddleTextKeys)
            v.push_back(k.key);
        v.push_back(kBpmKey);
        for (const auto& k : kTrailingTextKeys)
            v.push_back(k.key);
        return v;
    }();
    return all;
}

QString TagProperties::getStringForTag(const TagLib::String& s)
{
    const std::string utf8 = s.to8Bit(true);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

TagLib::String TagProperties::tagString(const QString& s)
{
    return TagLib::String(s.toUtf8().toStdString(), TagLib::String::UTF8);
}

// 0 stands for no number because intValueOfText() also returns it for text without digits;
// negative values pass through.
std::optional<int> TagProperties::getNumberForTag(int value)
{
    if (value == 0)
        return std::nullopt;
    return value;
}

} // namespace kavio
