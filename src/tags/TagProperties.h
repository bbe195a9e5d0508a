// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tags/TagLibItem.h"

#include <QString>

#include <taglib/tpropertymap.h>
#include <taglib/tstring.h>

#include <optional>
#include <string_view>
#include <vector>

namespace kavio {

// Pure conversions between a TagLib property map and TagLibItem's fields.
// No file access; safe on any thread.
class TagProperties {
public:
    // The integer value of a text as the tag fields use it: leading white
    // space skipped, an optional sign, then decimal digits up to the first
    // other character; 0 when there are none. Values beyond int are clamped.
    static int intValueOfText(const QString& text);

    // One key as text: the key's values joined by a single space; nullopt
    // when the map lacks the key; an empty list reads as the empty text.
    static std::optional<QString> stringFromPropertyMap(const TagLib::PropertyMap& map, std::string_view key);

    // One key as a non-zero integer (intValueOfText); nullopt for an absent
    // key, a non-numeric text and 0.
    static std::optional<int> numberFromPropertyMap(const TagLib::PropertyMap& map, std::string_view key);

    // "TRACKNUMBER" and "DISCNUMBER" into the item's numbers and totals: the
    // part before the first "/" is the number; the total is read only when
    // the text has exactly two parts. Zeros stay empty.
    static void getTracksAndDisksNumber(const TagLib::PropertyMap& map, TagLibItem& item);

    // The short read's keys: artist, title, album, track and disc numbers.
    static void readShortFields(const TagLib::PropertyMap& map, TagLibItem& item);

    // Every tag field of TagLibItem.
    static void readAllFields(const TagLib::PropertyMap& map, TagLibItem& item);

    // Sets one key to exactly one value built from the text, or erases the
    // key for nullopt.
    static void setString(const std::optional<QString>& value, TagLib::PropertyMap& map, std::string_view key);

    // Like setString, with the number's decimal text.
    static void setNumber(const std::optional<int>& value, TagLib::PropertyMap& map, std::string_view key);

    // "TRACKNUMBER" and "DISCNUMBER" from number and total: "3/12", "3",
    // "/12", or the empty text when neither is set (always written).
    static void setTracksAndDisksNumberFromItem(const TagLibItem& item, TagLib::PropertyMap& map);

    // Puts every tag field of the item into `map`, which starts as the
    // file's own properties: keys TagLibItem does not carry are left alone,
    // and a key whose file values join to the item's unchanged text keeps
    // its separate values.
    static void mergeItemInto(const TagLibItem& item, TagLib::PropertyMap& map);

    // The keys TagLibItem carries, in the order the bridge writes them.
    static const std::vector<std::string_view>& keys();

    // TagLib text <-> Qt text, through UTF-8.
    static QString getStringForTag(const TagLib::String& s);
    static TagLib::String tagString(const QString& s);

    // An integer as a number; 0 becomes nullopt.
    static std::optional<int> getNumberForTag(int value);
};

} // namespace kavio
