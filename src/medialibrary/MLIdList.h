// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavio {

// An id list as the one JSON-array parameter that statements read with
// `IN (SELECT value FROM json_each(?))`: one statement for any length, no
// limit on host parameters.
std::string idListJson(const std::vector<std::int64_t>& ids);

} // namespace kavio
