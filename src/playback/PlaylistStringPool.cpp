// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistStringPool.h"

namespace kavio {

// Stores each text once, with its number found through the index, its slot at that number minus
// one, and freed numbers reused last in, first out.
uint32_t PlaylistStringPool::acquire(const QString& text)
{
    const auto found = index_.constFind(text);
    if (found != index_.constEnd()) {
        ++slots_[found.value() - 1].users;
        return found.value();
    }
    uint32_t id = 0;
    if (!free_.empty()) {
        id = free_.back();
        free_.pop_back();
    } else {
        slots_.emplace_back();
        id = static_cast<uint32_t>(slots_.size());
    }
    slots_[id - 1] = {text, 1};
    index_.insert(text, id);
    return id;
}

void PlaylistStringPool::retain(uint32_t id)
{
    if (id != 0)
        ++slots_[id - 1].users;
}

void PlaylistStringPool::release(uint32_t id)
{
    if (id == 0)
        return;
    Slot& slot = slots_[id - 1];
    if (--slot.users > 0)
        return;
    // The slot's text is the key to remove, so the index entry has to go before the text is
    // emptied.
    index_.remove(slot.text);
    slot.text = QString();
    free_.push_back(id);
}

void PlaylistStringPool::clear()
{
    slots_.clear();
    free_.clear();
    index_.clear();
}

} // namespace kavio
