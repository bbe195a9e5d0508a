#pragma once

// The plug-in settings records (uuid, entities, values; every value text).
// They belong to the settings library; until it is in the tree the same
// records are declared here.
#if __has_include("settings/PluginConfig.h")
#include "settings/PluginConfig.h"
#else
#include <string>
#include <vector>

namespace kavio::PluginConfig {

struct Value {
    std::string name;
    std::string value;
    friend bool operator==(const Value&, const Value&) = default;
};

struct Entity {
    std::string uuid;
    std::vector<Value> values;
    friend bool operator==(const Entity&, const Entity&) = default;
};

struct Common {
    std::string uuid;
    std::vector<Entity> entities;
    std::vector<Value> values;
    friend bool operator==(const Common&, const Common&) = default;
};

} // namespace kavio::PluginConfig
#endif
