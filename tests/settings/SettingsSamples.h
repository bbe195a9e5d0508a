// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Settings trees and files shared by the settings tests.

#include "settings/Config.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace kavio::test {

// A tree in which every field differs from its default, every optional is
// set, and texts carry quotes, slashes and non-ASCII letters.
Config fullConfig();
// fullConfig() exactly as the settings file holds it.
extern const std::string fullConfigJson;
// Config{} exactly as the settings file holds it.
extern const std::string defaultConfigJson;

// `json` with the value at `pointer` (a JSON pointer such as
// "/sound/volume") replaced, or removed when `value` is discarded.
std::string changed(const std::string& json, const std::string& pointer, const nlohmann::json& value);
inline const nlohmann::json removed = nlohmann::json(nlohmann::json::value_t::discarded);

// A valid file of the previous settings format: every one of its 44 keys,
// with the given keys replaced.
nlohmann::json oldConfig(const nlohmann::json& overrides = nlohmann::json::object());

std::string readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::string& bytes);

} // namespace kavio::test
