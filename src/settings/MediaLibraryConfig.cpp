// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/MediaLibraryConfig.h"

#include "settings/JsonObjectReader.h"

namespace kavio {

// Writes the media library settings as a JSON object in a fixed key order and reads them back
// through JsonObjectReader.
void to_json(nlohmann::ordered_json& j, const MediaLibraryConfig& m)
{
    j = nlohmann::ordered_json::object();
    if (m.path)
        j["path"] = *m.path;
    j["sortType"] = m.sortType;
    j["sortAscending"] = m.sortAscending;
    // The map iterates in sorted key order and ordered_json keeps insertion order, so equal
    // settings produce the same text each time.
    auto order = nlohmann::ordered_json::object();
    for (const auto& [column, position] : m.sortOrder)
        order[column.toStdString()] = position;
    j["sortOrder"] = std::move(order);
    if (!m.hiddenColumns.empty()) {
        auto hidden = nlohmann::ordered_json::array();
        for (const QString& column : m.hiddenColumns)
            hidden.push_back(column.toStdString());
        j["hiddenColumns"] = std::move(hidden);
    }
}

// Assigns field by field, so when a later key throws, the earlier fields of m have already been
// replaced.
void from_json(const nlohmann::json& j, MediaLibraryConfig& m)
{
    const JsonObjectReader o(j);
    m.path = o.optionalString("path");
    m.sortType = o.string("sortType");
    m.sortAscending = o.boolean("sortAscending");
    m.sortOrder = o.field("sortOrder", JsonObjectReader::toIntegerMap);
    // A missing or null list clears the field instead of leaving what m held before.
    m.hiddenColumns =
        o.optionalField("hiddenColumns", JsonObjectReader::toStringArray).value_or(std::vector<QString>());
}

} // namespace kavio
