// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/UpdateChannelConfig.h"

#include "settings/RawValueEnum.h"

namespace kavio {

// Maps the update channel to and from its stored string. Both ways of reading compare the text
// with the raw value of each listed case; the lookup returns none for unknown text, while JSON
// decoding throws.
QString rawValue(UpdateChannelConfig channel)
{
    switch (channel) {
    case UpdateChannelConfig::stable:
        return QStringLiteral("Stable");
    case UpdateChannelConfig::beta:
        return QStringLiteral("Beta");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

std::optional<UpdateChannelConfig> updateChannelConfigFromRawValue(const QString& raw)
{
    return caseWithRawValue(allUpdateChannelConfigs, raw);
}

void to_json(nlohmann::ordered_json& j, UpdateChannelConfig channel) { j = rawValue(channel); }

void from_json(const nlohmann::json& j, UpdateChannelConfig& channel)
{
    channel = decodeRawValue(j, allUpdateChannelConfigs, "an update channel");
}

} // namespace kavio
