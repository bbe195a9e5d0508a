// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/JsonSupport.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <vector>

namespace kavio {

// A skin plug-in's settings inside the settings file: one Common record per
// plug-in (kept in Config::values), holding per-object Entity records (the
// classic skin keeps one per window) and plug-in-wide values. Every setting
// is text. Plain values: copies are independent. Encoded as JSON objects
// whose keys are the field names; decoding requires every key with a value
// of its type, and throws ConfigDecodeError otherwise.
namespace PluginConfig {

struct Value {
    QString name;
    QString value;

    bool operator==(const Value&) const = default;
};

struct Entity {
    QString uuid;
    std::vector<Value> values;

    bool operator==(const Entity&) const = default;
};

struct Common {
    QString uuid;
    std::vector<Entity> entities;
    std::vector<Value> values;

    bool operator==(const Common&) const = default;
};

void to_json(nlohmann::ordered_json& j, const Value& value);
void from_json(const nlohmann::json& j, Value& value);
void to_json(nlohmann::ordered_json& j, const Entity& entity);
void from_json(const nlohmann::json& j, Entity& entity);
void to_json(nlohmann::ordered_json& j, const Common& common);
void from_json(const nlohmann::json& j, Common& common);

} // namespace PluginConfig

} // namespace kavio
