// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLIdList.h"

namespace kavio {

// Writes the ids as a JSON array in their given order, such as [3,17,42]; an empty list gives [].
std::string idListJson(const std::vector<std::int64_t>& ids)
{
    std::string json = "[";
    json.reserve(ids.size() * 8 + 2);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i)
            json += ',';
        json += std::to_string(ids[i]);
    }
    json += ']';
    return json;
}

} // namespace kavio
