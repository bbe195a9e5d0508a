// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/EqualizerPreset.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace kavio {

namespace {

using Json = nlohmann::ordered_json;

// Turns the equalizer settings into JSON text and back, and supplies the built-in presets.
// decode() parses the text, then fetches each required key through member() and passes it to
// decodeValues() or decodeItems(), which check types before converting. Each of these helpers
// throws DecodeError, so a caller of decode() has one exception type to handle for bad content.
// encode() mirrors this through encodeItems(), and the key names on both sides must stay the same.
const Json& member(const Json& object, const char* key)
{
    // Uses find() because the const operator[] of the JSON library has undefined behaviour for an
    // absent key. The reference returned below points into `object` and must not outlive it.
    const auto it = object.find(key);
    if (it == object.end())
        throw EqualizerPreset::DecodeError(std::string("the key \"") + key + "\" is missing");
    return *it;
}

std::vector<int> decodeValues(const Json& j, const char* what)
{
    if (!j.is_array())
        throw EqualizerPreset::DecodeError(std::string("\"") + what + "\" is not a list of integers");
    std::vector<int> values;
    values.reserve(j.size());
    for (const Json& v : j) {
        bool fits = false;
        // Unsigned has to be tested first: is_number_integer() is also true for unsigned numbers,
        // and reading a huge one as int64_t could wrap into the accepted range. The parser stores
        // 3000000000 as unsigned, so it is compared with 2147483647 here and refused; -5 takes the
        // second branch. 31.0 is a floating-point number, matches neither and is refused too. Only
        // the int range is checked, not 0..63.
        if (v.is_number_unsigned())
            fits = v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max());
        else if (v.is_number_integer())
            fits = v.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                   v.get<std::int64_t>() <= std::numeric_limits<int>::max();
        if (!fits)
            throw EqualizerPreset::DecodeError(std::string("\"") + what + "\" holds a value that is not an integer");
        values.push_back(static_cast<int>(v.get<std::int64_t>()));
    }
    return EqualizerPreset::padded(std::move(values));
}

// `what` is the key of the outer list and is passed on to decodeValues(), so an error in a
// preset's values names "list" or "autoload", not the preset.
std::vector<EqualizerPresetItem> decodeItems(const Json& j, const char* what)
{
    if (!j.is_array())
        throw EqualizerPreset::DecodeError(std::string("\"") + what + "\" is not a list of presets");
    std::vector<EqualizerPresetItem> items;
    items.reserve(j.size());
    for (const Json& item : j) {
        if (!item.is_object())
            throw EqualizerPreset::DecodeError(std::string("\"") + what + "\" holds an entry that is not a preset");
        const Json& name = member(item, "name");
        if (!name.is_string())
            throw EqualizerPreset::DecodeError(std::string("a name in \"") + what + "\" is not a text");
        items.push_back({QString::fromStdString(name.get<std::string>()), decodeValues(member(item, "values"), what)});
    }
    return items;
}

Json encodeItems(const std::vector<EqualizerPresetItem>& items)
{
    Json out = Json::array();
    // The braces become a JSON object, not an array, because each element is a pair that starts
    // with a string. The ordered JSON type keeps the keys in the order written.
    for (const auto& item : items)
        out.push_back(Json{{"name", item.name.toStdString()}, {"values", item.values}});
    return out;
}

} // namespace

std::vector<int> EqualizerPreset::padded(std::vector<int> values)
{
    // The size test matters because resize() would cut a longer list down to eleven. A list {31,
    // 40} gains nine values of 31.
    if (values.size() < valueCount)
        values.resize(valueCount, flat);
    return values;
}

std::vector<EqualizerPresetItem> EqualizerPreset::builtInPresets()
{
    // Takes a list of any length without padding it, so a new row must itself hold eleven numbers,
    // preamp first.
    const auto item = [](const char* name, std::vector<int> values) {
        return EqualizerPresetItem{QString::fromUtf8(name), std::move(values)};
    };
    return {
        item("Classical", {31, 31, 31, 31, 31, 31, 31, 44, 44, 44, 48}),
        item("Club", {31, 31, 31, 26, 22, 22, 22, 26, 31, 31, 31}),
        item("Dance", {31, 16, 20, 28, 32, 32, 42, 44, 44, 32, 32}),
        item("Flat", {31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31}),
        item("Laptop speakers/headphones", {31, 24, 14, 23, 38, 36, 29, 24, 16, 11, 8}),
        item("Large hall", {31, 15, 15, 22, 22, 31, 40, 40, 40, 31, 31}),
        item("Party", {31, 20, 20, 31, 31, 31, 31, 31, 31, 20, 20}),
        item("Pop", {31, 35, 24, 20, 19, 23, 34, 36, 36, 35, 35}),
        item("Reggae", {31, 31, 31, 33, 42, 31, 21, 21, 31, 31, 31}),
        item("Rock", {31, 19, 24, 41, 45, 38, 25, 17, 14, 14, 14}),
        item("Soft", {31, 24, 29, 34, 36, 34, 25, 18, 16, 14, 12}),
        item("Ska", {31, 36, 40, 39, 33, 25, 22, 17, 16, 14, 16}),
        item("Full Bass", {31, 16, 16, 16, 22, 29, 39, 46, 49, 50, 50}),
        item("Soft Rock", {31, 25, 25, 28, 33, 39, 41, 38, 33, 27, 17}),
        item("Full Treble", {31, 48, 48, 48, 39, 27, 14, 6, 6, 6, 4}),
        item("Full Bass & Treble", {31, 20, 22, 31, 44, 40, 29, 18, 14, 12, 12}),
        item("Live", {31, 40, 31, 25, 23, 22, 22, 25, 27, 27, 28}),
        item("Techno", {31, 19, 22, 31, 41, 40, 31, 19, 16, 16, 17}),
    };
}

EqualizerPreset EqualizerPreset::defaults()
{
    EqualizerPreset p;
    p.current.assign(valueCount, flat);
    p.defaultValues.assign(valueCount, flat);
    p.list = builtInPresets();
    return p;
}

std::string EqualizerPreset::encode() const
{
    const Json j{{"current", current},
                 {"default", defaultValues},
                 {"autoload", encodeItems(autoload)},
                 {"list", encodeItems(list)}};
    // Names are Qt texts, so always valid UTF-8; replace guards the rest.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

EqualizerPreset EqualizerPreset::decode(std::string_view text)
{
    Json j;
    // Only parsing needs the translation to DecodeError; the code after it checks each JSON type
    // before reading a value.
    try {
        j = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        throw DecodeError(e.what());
    }
    // find() on a non-object just reports nothing found, so without this test a top-level array
    // would be described as lacking the key "current".
    if (!j.is_object())
        throw DecodeError("the file does not hold an object");
    EqualizerPreset p;
    p.current = decodeValues(member(j, "current"), "current");
    p.defaultValues = decodeValues(member(j, "default"), "default");
    p.autoload = decodeItems(member(j, "autoload"), "autoload");
    p.list = decodeItems(member(j, "list"), "list");
    return p;
}

} // namespace kavio
