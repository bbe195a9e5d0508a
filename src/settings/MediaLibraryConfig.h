// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/JsonSupport.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <vector>
#include <optional>

namespace kavio {

// Media-library settings of the settings tree (see Config), in file order.
// Changed on the main thread only.
struct MediaLibraryConfig {
    // The library database the user chose; none is the default file in the
    // application folder.
    std::optional<QString> path;
    // Raw value of the library's sort column; the library reads an unknown
    // value as "title", this record keeps it as it is.
    QString sortType = QStringLiteral("title");
    bool sortAscending = true;
    // Position of each track-table column, keyed by column identifier.
    std::map<QString, std::int64_t> sortOrder;
    // Identifiers of the track-table columns the user hid.
    std::vector<QString> hiddenColumns;

    bool operator==(const MediaLibraryConfig&) const = default;
};

// `path` is left out when none, `hiddenColumns` when empty (missing, it
// reads as empty). Decoding throws ConfigDecodeError when a
// required key is missing, null or of another type (`sortOrder` must be an
// object of integers); keys it does not know are ignored.
void to_json(nlohmann::ordered_json& j, const MediaLibraryConfig& library);
void from_json(const nlohmann::json& j, MediaLibraryConfig& library);

} // namespace kavio
