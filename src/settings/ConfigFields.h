// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/AtomicValue.h"
#include "settings/JsonObjectReader.h"
#include "settings/JsonSupport.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace kavio {

// Whether a file without the key is still read. The keys the settings files
// have always held are required (a file without one is rejected as a whole);
// a key added later must be optional, or every older file would be rejected
// and its user would lose all settings. A missing optional key leaves the
// field at its default.
enum class FieldPresence { optional, required };

// Whether the field is written when it holds its default. A std::optional
// field that is none is never written (never as null).
enum class FieldWriting { always, unlessDefault };

// The JSON form of one settings record as one table of rows, in the order
// the keys are written: the key, the member it fills, whether a file must
// hold it, and whether its default is written. A field's default is the
// value a default-constructed Record gives it. Values are read strictly
// (JsonObjectReader): a present key with a value of the wrong type fails
// even when the key is optional; keys no row names are ignored. Built once;
// encode and decode are then callable from any thread.
template <typename Record>
class ConfigFields {
public:
    using Json = nlohmann::json;
    using OrderedJson = nlohmann::ordered_json;

    // One row. The member is a bool, std::int64_t, double, QString, an
    // enumeration or record with its own strict from_json, an AtomicValue
    // of one of those, or a std::optional of one of those (always optional
    // and left out when none, whatever `presence` and `writing` say).
    template <typename Member>
    ConfigFields&& add(const char* key, Member Record::*member, FieldPresence presence = FieldPresence::optional,
                       FieldWriting writing = FieldWriting::always) &&
    {
        append(key, member, presence, writing);
        return std::move(*this);
    }
    template <typename Member>
    ConfigFields& add(const char* key, Member Record::*member, FieldPresence presence = FieldPresence::optional,
                      FieldWriting writing = FieldWriting::always) &
    {
        append(key, member, presence, writing);
        return *this;
    }

    // The rows of a base record's table, for a record that extends it; rows
    // added afterwards follow them.
    template <typename Base>
    static ConfigFields extending(const ConfigFields<Base>& base)
    {
        ConfigFields fields;
        for (const auto& row : base.rows_) {
            fields.rows_.push_back({row.key, [encode = row.encode](OrderedJson& j, const Record& r) { encode(j, r); },
                                    [decode = row.decode](const JsonObjectReader& o, Record& r) { decode(o, r); }});
        }
        return fields;
    }

    void encode(OrderedJson& j, const Record& record) const
    {
        j = OrderedJson::object();
        for (const auto& row : rows_)
            row.encode(j, record);
    }

    // Throws ConfigDecodeError (naming the key) for a value that is not an
    // object, a missing or null required key, or a value of the wrong type;
    // `record` is then left as it was.
    void decode(const Json& j, Record& record) const
    {
        const JsonObjectReader reader(j);
        Record decoded;
        for (const auto& row : rows_)
            row.decode(reader, decoded);
        record = std::move(decoded);
    }

private:
    template <typename>
    friend class ConfigFields;

    struct Row {
        const char* key;
        std::function<void(OrderedJson&, const Record&)> encode;
        std::function<void(const JsonObjectReader&, Record&)> decode;
    };

    template <typename T>
    struct IsOptional : std::false_type {
    };
    template <typename T>
    struct IsOptional<std::optional<T>> : std::true_type {
    };
    template <typename T>
    struct IsAtomic : std::false_type {
    };
    template <typename T>
    struct IsAtomic<AtomicValue<T>> : std::true_type {
    };

    // The value a member of type T holds, as the file holds it.
    template <typename T>
    static auto decodeValue(const Json& v)
    {
        if constexpr (IsAtomic<T>::value)
            return decodeValue<decltype(std::declval<T>().load())>(v);
        else if constexpr (std::is_same_v<T, bool>)
            return JsonObjectReader::toBool(v);
        else if constexpr (std::is_same_v<T, std::int64_t>)
            return JsonObjectReader::toInteger(v);
        else if constexpr (std::is_same_v<T, double>)
            return JsonObjectReader::toNumber(v);
        else if constexpr (std::is_same_v<T, QString>)
            return JsonObjectReader::toString(v);
        else
            return v.get<T>();
    }
    template <typename T>
    static void encodeValue(OrderedJson& slot, const T& value)
    {
        if constexpr (IsAtomic<T>::value)
            slot = value.load();
        else
            slot = value;
    }

    static const Record& defaults()
    {
        static const Record record;
        return record;
    }

    template <typename Member>
    void append(const char* key, Member Record::*member, FieldPresence presence, FieldWriting writing)
    {
        Row row{key, {}, {}};
        if constexpr (IsOptional<Member>::value) {
            // None is left out when writing; missing or null reads as none.
            using Inner = typename Member::value_type;
            row.encode = [key, member](OrderedJson& j, const Record& r) {
                if (const Member& value = r.*member)
                    encodeValue(j[key], *value);
            };
            row.decode = [key, member](const JsonObjectReader& o, Record& r) {
                r.*member = o.optionalField(key, decodeValue<Inner>);
            };
        } else {
            row.encode = [key, member, writing](OrderedJson& j, const Record& r) {
                const Member& value = r.*member;
                if (writing == FieldWriting::unlessDefault && value == defaults().*member)
                    return;
                encodeValue(j[key], value);
            };
            row.decode = [key, member, presence](const JsonObjectReader& o, Record& r) {
                if (presence == FieldPresence::required)
                    r.*member = o.field(key, decodeValue<Member>);
                else if (auto value = o.optionalField(key, decodeValue<Member>))
                    r.*member = std::move(*value);
            };
        }
        rows_.push_back(std::move(row));
    }

    std::vector<Row> rows_;
};

} // namespace kavio
