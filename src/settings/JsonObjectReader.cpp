// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/JsonObjectReader.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace kavio {

namespace {

// Checks JSON values against the type a caller asks for and converts them, reporting each mismatch
// as a ConfigDecodeError. The member readers look a key up with find and pass the value to one of
// the static converters. A converter knows only the value, so its error starts without a path; the
// enclosing containers and fields catch it, put their key or index in front and rethrow it. The
// path therefore grows from the inside out as the exception travels up.
[[noreturn]] void mismatch(const char* expected, const nlohmann::json& value)
{
    throw ConfigDecodeError(std::string("expected ") + expected + ", found " + JsonObjectReader::describe(value));
}

} // namespace

// Keeps a reference, not a copy, so the JSON value must outlive the reader.
JsonObjectReader::JsonObjectReader(const Json& value)
    : object_(value)
{
    if (!value.is_object())
        mismatch("an object", value);
}

// Returns a pointer into the object, or null when the key is absent. A JSON null is returned as a
// normal value; field and optionalField decide what it means.
const JsonObjectReader::Json* JsonObjectReader::find(const char* key) const
{
    const auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
}

bool JsonObjectReader::toBool(const Json& value)
{
    // Testing the type before get matters: nlohmann's own type_error would slip past the handlers
    // that catch ConfigDecodeError and add the path.
    if (!value.is_boolean())
        mismatch("a Bool", value);
    return value.get<bool>();
}

std::int64_t JsonObjectReader::toInteger(const Json& value)
{
    // Must come before the is_number_integer test, which is also true for unsigned values. Without
    // the range check, 9223372036854775808 would wrap to a negative number.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw ConfigDecodeError("the number " + value.dump() + " does not fit a 64-bit integer");
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float()) {
        // 2^63 is exact as a double; the range is [-2^63, 2^63).
        constexpr double limit = 9223372036854775808.0;
        const double d = value.get<double>();
        // Fractions are reported as a wrong type. NaN is caught here as well, since it never
        // equals itself; infinity passes this test and is stopped by the range check below.
        if (std::trunc(d) != d)
            mismatch("an integer", value);
        if (d < -limit || d >= limit)
            throw ConfigDecodeError("the number " + value.dump() + " does not fit a 64-bit integer");
        return static_cast<std::int64_t>(d);
    }
    // mismatch does not return, so no return statement is needed at the end.
    mismatch("an integer", value);
}

double JsonObjectReader::toNumber(const Json& value)
{
    if (!value.is_number())
        mismatch("a number", value);
    // Integers are accepted too; beyond 2^53 they may be rounded to the nearest double.
    return value.get<double>();
}

float JsonObjectReader::toFloat(const Json& value)
{
    const double d = toNumber(value);
    // Compared as a double, before narrowing, because converting an out-of-range double to float
    // is undefined behaviour.
    if (std::fabs(d) > static_cast<double>(FLT_MAX))
        throw ConfigDecodeError("the number " + value.dump() + " does not fit a 32-bit float");
    return static_cast<float>(d);
}

QString JsonObjectReader::toString(const Json& value)
{
    if (!value.is_string())
        mismatch("a string", value);
    return QString::fromStdString(value.get_ref<const std::string&>());
}

std::map<QString, std::int64_t> JsonObjectReader::toIntegerMap(const Json& value)
{
    if (!value.is_object())
        mismatch("an object", value);
    std::map<QString, std::int64_t> result;
    for (const auto& [key, element] : value.items()) {
        try {
            result[QString::fromStdString(key)] = toInteger(element);
        } catch (ConfigDecodeError& e) {
            // Names the faulty entry, then rethrows the same exception object so that a
            // surrounding field can put its own key in front. One bad entry fails the whole map.
            e.prependKey(key);
            throw;
        }
    }
    return result;
}

void JsonObjectReader::requireArray(const Json& value)
{
    if (!value.is_array())
        mismatch("an array", value);
}

std::string JsonObjectReader::describe(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "a Bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return "the number " + value.dump();
    case Json::value_t::string:
        return "a string";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::object:
        return "an object";
    case Json::value_t::binary:
    case Json::value_t::discarded:
        break;
    }
    return "an unusable value";
}

// Built by appending: GCC 12 warns wrongly of overlapping copies (-Wrestrict)
// in the operator+ chains at -O3.
std::string JsonObjectReader::quoted(const QString& text)
{
    // Counts UTF-16 units of the QString, not UTF-8 bytes. A text of exactly 40 is shown whole;
    // one of 41 is cut to 40 and followed by dots.
    constexpr qsizetype maxLength = 40;
    std::string out = "\"";
    out.append(text.left(maxLength).toStdString());
    if (text.size() > maxLength)
        out.append("...");
    out.push_back('"');
    return out;
}

} // namespace kavio
