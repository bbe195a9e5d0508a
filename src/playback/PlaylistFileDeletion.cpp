// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistFileDeletion.h"

namespace kavio {

// Maps the indexes the service answers back to paths; being a set, the result holds a path once
// even when several indexes share it.
std::set<QString> PlaylistFileDeletion::deleteFiles(const std::map<int, QString>& files) const
{
    const std::vector<int> removed = service_ ? service_(files) : std::vector<int>{};
    std::set<QString> gone;
    for (int index : removed) {
        if (const auto it = files.find(index); it != files.end())
            gone.insert(it->second);
    }
    return gone;
}

} // namespace kavio
