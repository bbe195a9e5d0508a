// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/OldConfigEqPresetModel.h"

#include "settings/JsonObjectReader.h"

namespace kavio {

// Reads the three preset keys strictly; a bad entry in the presets array is reported with its
// index below the "presets" key.
void from_json(const nlohmann::json& j, OldConfigEqPresetModel& p)
{
    const JsonObjectReader o(j);
    p.name = o.string("name");
    p.preamp = o.floatNumber("preamp");
    p.presets = o.field(
        "presets", [](const nlohmann::json& v) { return JsonObjectReader::toArray(v, JsonObjectReader::toFloat); });
}

} // namespace kavio
