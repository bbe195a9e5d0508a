// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>

namespace kavio {

// One playlist as the sidebar lists it.
struct MLPlaylistName {
    std::int64_t playlistId = 0;
    QString name;

    bool operator==(const MLPlaylistName&) const = default;
};

} // namespace kavio
