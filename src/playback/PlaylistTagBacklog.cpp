// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistTagBacklog.h"

#include "playback/PlaylistEntries.h"

#include <algorithm>

namespace kavio {

// Holds the waiting entries as half-open index ranges, oldest in front, and a running count of the
// indexes in them; the mutex guards changes to both, while size() reads the atomic count without
// it.
void PlaylistTagBacklog::add(size_t from, size_t to)
{
    if (to <= from)
        return;
    std::lock_guard lock(mutex_);
    if (!ranges_.empty() && ranges_.back().second == from)
        ranges_.back().second = to;
    else
        ranges_.emplace_back(from, to);
    size_ += to - from;
}

void PlaylistTagBacklog::reset(size_t count)
{
    std::lock_guard lock(mutex_);
    ranges_.clear();
    if (count > 0)
        ranges_.emplace_back(0, count);
    size_ = count;
}

void PlaylistTagBacklog::clear() { reset(0); }

std::vector<PlaylistTagReader::Request> PlaylistTagBacklog::take(const PlaylistEntries& entries, size_t max)
{
    std::vector<PlaylistTagReader::Request> requests;
    std::lock_guard lock(mutex_);
    while (!ranges_.empty() && requests.size() < max) {
        auto& [from, to] = ranges_.front();
        const size_t end = std::min(to, entries.size());
        size_t i = from;
        // An entry that needs no read uses up its index but not the limit. With the range 0 to
        // 500, all unread, and a limit of 128, the loop stops at 128 and the range becomes 128 to
        // 500.
        for (; i < end && requests.size() < max; ++i) {
            if (entries.isUnread(i))
                requests.push_back({static_cast<int>(i), entries.path(i)});
        }
        size_ -= i - from + (i == end ? to - end : 0);
        if (i == end)
            ranges_.pop_front();
        else
            from = i;
    }
    return requests;
}

} // namespace kavio
