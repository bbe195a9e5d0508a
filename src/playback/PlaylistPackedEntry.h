// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/PlaylistItem.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace kavio {

class PlaylistStringPool;

// One play queue entry as PlaylistEntries holds it: 40 bytes and one block
// of its own. The path's folder (everything up to its last "/"), the artist
// and the album are numbers in the entries' PlaylistStringPool, shared by
// every entry that has the same text; the block holds the rest of the path,
// the title (none when it is the path itself, as a stream's is) and the
// start inside the file, each text in the shortest of Latin-1, UTF-8 or
// UTF-16 that keeps it exactly. unpack() gives back the PlaylistItem that
// was packed, field for field.
//
// Moves only. Its pool texts are let go by release(), which the holder calls
// before the entry is dropped (the destructor frees only the block).
class PlaylistPackedEntry {
public:
    PlaylistPackedEntry() = default;
    PlaylistPackedEntry(PlaylistPackedEntry&&) noexcept = default;
    PlaylistPackedEntry& operator=(PlaylistPackedEntry&&) noexcept = default;

    // Takes a user of each pool text the entry names.
    static PlaylistPackedEntry pack(const PlaylistItem& item, PlaylistStringPool& pool);
    PlaylistItem unpack(const PlaylistStringPool& pool) const;
    // Lets go of the pool texts; the entry is empty after it.
    void release(PlaylistStringPool& pool);

    QString path(const PlaylistStringPool& pool) const;
    // Whether path(pool) == `path`, without making it.
    bool hasPath(QStringView path, const PlaylistStringPool& pool) const;

    bool selected() const { return (flags_ & selectedFlag) != 0; }
    void setSelected(bool on) { setFlag(selectedFlag, on); }
    bool active() const { return (flags_ & activeFlag) != 0; }
    void setActive(bool on) { setFlag(activeFlag, on); }
    // PlaylistTagLanding::needsRead of the packed item.
    bool unread() const { return (flags_ & unreadFlag) != 0; }
    std::optional<int64_t> duration() const
    {
        return (flags_ & durationFlag) != 0 ? std::optional<int64_t>(duration_) : std::nullopt;
    }

private:
    static constexpr uint8_t selectedFlag = 1;
    static constexpr uint8_t activeFlag = 2;
    static constexpr uint8_t unreadFlag = 4;
    static constexpr uint8_t durationFlag = 8;
    static constexpr uint8_t trackFlag = 16;
    static constexpr uint8_t tagsShift = 5; // two bits: PlaylistItem::Tags

    void setFlag(uint8_t flag, bool on) { flags_ = on ? uint8_t(flags_ | flag) : uint8_t(flags_ & ~flag); }

    std::unique_ptr<char[]> block_; // see PlaylistPackedEntry.cpp
    int64_t duration_ = 0;
    uint32_t folder_ = 0;
    uint32_t artist_ = 0;
    uint32_t album_ = 0;
    int32_t trackNumber_ = 0;
    uint8_t flags_ = 0;
};

} // namespace kavio
