// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/PluginConfig.h"

#include "settings/JsonObjectReader.h"

namespace kavio::PluginConfig {

// Converts the nested plug-in records to and from JSON, one pair of functions per record type.
// Encoding starts from an empty object and adds keys in assignment order, which ordered_json
// keeps, so that order is the order in the settings file. The vectors are encoded and decoded
// element by element through the functions of the inner type.
void to_json(nlohmann::ordered_json& j, const Value& value)
{
    j = nlohmann::ordered_json::object();
    j["name"] = value.name;
    j["value"] = value.value;
}

void from_json(const nlohmann::json& j, Value& value)
{
    const JsonObjectReader o(j);
    value.name = o.string("name");
    value.value = o.string("value");
}

void to_json(nlohmann::ordered_json& j, const Entity& entity)
{
    j = nlohmann::ordered_json::object();
    j["uuid"] = entity.uuid;
    j["values"] = entity.values;
}

void from_json(const nlohmann::json& j, Entity& entity)
{
    const JsonObjectReader o(j);
    entity.uuid = o.string("uuid");
    entity.values = o.array<Value>("values");
}

void to_json(nlohmann::ordered_json& j, const Common& common)
{
    j = nlohmann::ordered_json::object();
    j["uuid"] = common.uuid;
    j["entities"] = common.entities;
    j["values"] = common.values;
}

void from_json(const nlohmann::json& j, Common& common)
{
    const JsonObjectReader o(j);
    // Fields are assigned one by one, so a throw from a later key leaves the earlier ones already
    // changed.
    common.uuid = o.string("uuid");
    common.entities = o.array<Entity>("entities");
    common.values = o.array<Value>("values");
}

} // namespace kavio::PluginConfig
