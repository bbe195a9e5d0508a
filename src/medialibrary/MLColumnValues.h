// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <SQLiteCpp/Column.h>

#include <cstdint>
#include <optional>

namespace kavio::MLColumnValues {

// The text of a column, bytes as stored (embedded NULs included).
inline QString text(const SQLite::Column& column)
{
    return QString::fromUtf8(static_cast<const char*>(column.getBlob()), column.getBytes());
}

// A text column's value; nothing when NULL or of another type.
inline std::optional<QString> optionalText(const SQLite::Column& column)
{
    if (!column.isText())
        return std::nullopt;
    return text(column);
}

// An integer column's value; nothing when NULL or of another type.
inline std::optional<std::int64_t> optionalInt(const SQLite::Column& column)
{
    if (!column.isInteger())
        return std::nullopt;
    return column.getInt64();
}

} // namespace kavio::MLColumnValues
