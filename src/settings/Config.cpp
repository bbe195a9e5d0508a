// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Config.h"

#include "settings/JsonObjectReader.h"

namespace kavio {

// Converts the whole settings tree to and from JSON, leaving each part to its own record's
// conversion.
void to_json(nlohmann::ordered_json& j, const Config& c)
{
    j = nlohmann::ordered_json::object();
    j["common"] = c.common;
    j["sound"] = c.sound;
    j["values"] = c.values;
    j["mediaLibrary"] = c.mediaLibrary;
    // An empty list is still written, as [], and so stays distinct from none.
    if (c.urlRecentItems) {
        auto items = nlohmann::ordered_json::array();
        for (const auto& item : *c.urlRecentItems)
            items.push_back(item);
        j["urlRecentItems"] = std::move(items);
    }
}

// Parts are assigned as they decode, so a throw midway leaves `c` partly changed;
// ConfigCodec::decode fills a new tree, which is then discarded.
void from_json(const nlohmann::json& j, Config& c)
{
    const JsonObjectReader o(j);
    c.common = o.get<CommonConfig>("common");
    c.sound = o.get<SoundConfig>("sound");
    c.values = o.array<PluginConfig::Common>("values");
    c.mediaLibrary = o.get<MediaLibraryConfig>("mediaLibrary");
    const auto items = o.optionalField("urlRecentItems", JsonObjectReader::toStringArray);
    if (items)
        c.urlRecentItems = QStringList(items->begin(), items->end());
    else
        c.urlRecentItems.reset();
}

} // namespace kavio
