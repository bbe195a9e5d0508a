// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/ConfigDecodeError.h"
#include "settings/JsonSupport.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace kavio {

// Strict reading of the settings files' JSON: a value must have exactly the
// JSON type its field asks for (no number for a Bool, no string or fraction
// for an integer), and every failure is a ConfigDecodeError that names the
// path of the faulty value. Used by the decoders of the settings records;
// pure functions, callable from any thread.
class JsonObjectReader {
public:
    using Json = nlohmann::json;

    // Throws unless `value` is a JSON object.
    explicit JsonObjectReader(const Json& value);

    // Required fields: a missing key or a null value fails.
    bool boolean(const char* key) const { return field(key, toBool); }
    std::int64_t integer(const char* key) const { return field(key, toInteger); }
    double number(const char* key) const { return field(key, toNumber); }
    float floatNumber(const char* key) const { return field(key, toFloat); }
    QString string(const char* key) const { return field(key, toString); }

    // Optional fields: a missing key or a null value gives none; a value of
    // the wrong type still fails.
    std::optional<QString> optionalString(const char* key) const { return optionalField(key, toString); }
    std::optional<std::int64_t> optionalInteger(const char* key) const { return optionalField(key, toInteger); }

    // A record or enumeration that has its own strict from_json.
    template <typename T>
    T get(const char* key) const
    {
        return field(key, [](const Json& v) { return v.get<T>(); });
    }
    // The same, optional: none for a missing key or a null value.
    template <typename T>
    std::optional<T> optionalGet(const char* key) const
    {
        return optionalField(key, [](const Json& v) { return v.get<T>(); });
    }

    // An array of records or enumerations that have their own from_json.
    template <typename T>
    std::vector<T> array(const char* key) const
    {
        return field(key, [](const Json& v) { return toArray(v, [](const Json& e) { return e.get<T>(); }); });
    }

    // Decodes the value of `key` with `decode`; the key joins the error path.
    template <typename Decode>
    auto field(const char* key, Decode&& decode) const -> std::decay_t<std::invoke_result_t<Decode, const Json&>>
    {
        const Json* value = find(key);
        try {
            if (!value)
                throw ConfigDecodeError("key not found");
            if (value->is_null())
                throw ConfigDecodeError("value is null");
            return decode(*value);
        } catch (ConfigDecodeError& e) {
            e.prependKey(key);
            throw;
        }
    }

    template <typename Decode>
    auto optionalField(const char* key, Decode&& decode) const
        -> std::optional<std::decay_t<std::invoke_result_t<Decode, const Json&>>>
    {
        const Json* value = find(key);
        if (!value || value->is_null())
            return std::nullopt;
        try {
            return decode(*value);
        } catch (ConfigDecodeError& e) {
            e.prependKey(key);
            throw;
        }
    }

    // Scalars.
    static bool toBool(const Json& value);
    // A JSON integer in the signed 64-bit range; a number written with a
    // fraction part or an exponent counts only when its value is a whole
    // number in that range (50.0 is 50, 50.5 fails).
    static std::int64_t toInteger(const Json& value);
    static double toNumber(const Json& value);
    // A number read as a 32-bit float; one beyond the float range fails.
    static float toFloat(const Json& value);
    static QString toString(const Json& value);

    // Containers.
    template <typename Decode>
    static auto toArray(const Json& value, Decode&& decode)
        -> std::vector<std::decay_t<decltype(decode(std::declval<const Json&>()))>>
    {
        requireArray(value);
        std::vector<std::decay_t<decltype(decode(std::declval<const Json&>()))>> result;
        result.reserve(value.size());
        std::size_t index = 0;
        for (const auto& element : value) {
            try {
                result.push_back(decode(element));
            } catch (ConfigDecodeError& e) {
                e.prependIndex(index);
                throw;
            }
            ++index;
        }
        return result;
    }
    static std::vector<QString> toStringArray(const Json& value) { return toArray(value, toString); }
    static std::map<QString, std::int64_t> toIntegerMap(const Json& value);

    static void requireArray(const Json& value);
    // "a string", "the number 50.5", ... for error texts.
    static std::string describe(const Json& value);
    // Outside text for an error text: quoted, long text cut short.
    static std::string quoted(const QString& text);

private:
    const Json* find(const char* key) const;

    const Json& object_;
};

} // namespace kavio
