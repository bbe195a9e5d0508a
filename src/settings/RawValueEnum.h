// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/ConfigDecodeError.h"
#include "settings/JsonObjectReader.h"

#include <QString>

#include <array>
#include <optional>

namespace kavio {

// Shared by the settings enumerations that are stored as raw strings; each
// one provides `rawValue(E)` and the list of its cases.

// The case whose raw value equals `raw` exactly (case-sensitive), else none.
template <typename E, std::size_t N>
std::optional<E> caseWithRawValue(const std::array<E, N>& cases, const QString& raw)
{
    for (const auto c : cases)
        if (rawValue(c) == raw)
            return c;
    return std::nullopt;
}

// Throws ConfigDecodeError for a non-string or an unknown raw value.
template <typename E, std::size_t N>
E decodeRawValue(const nlohmann::json& j, const std::array<E, N>& cases, const char* kind)
{
    const QString raw = JsonObjectReader::toString(j);
    const auto value = caseWithRawValue(cases, raw);
    if (!value)
        throw ConfigDecodeError(JsonObjectReader::quoted(raw) + " is not " + kind);
    return *value;
}

} // namespace kavio
