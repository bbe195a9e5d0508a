// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <vector>

namespace kavio {

// Texts that many play queue entries share (the folders of their paths,
// artists, albums), each kept once with a count of its users. A text is
// named by a number from 1 up; 0 names no text. A number stays the same
// while its text has users; once the last one lets it go, the number is
// given to the next new text.
//
// Not thread-safe: the entries that hold the numbers guard it.
class PlaylistStringPool {
public:
    // The number of `text` with one more user (a new number for a text not
    // held yet).
    uint32_t acquire(const QString& text);
    // One user more of a held number; 0 stays 0.
    void retain(uint32_t id);
    // One user less; the text goes with its last user. 0 does nothing.
    void release(uint32_t id);
    // The text of a held number (a shared copy is free).
    const QString& text(uint32_t id) const { return slots_[id - 1].text; }
    // Texts held.
    size_t size() const { return index_.size(); }
    void clear();

private:
    struct Slot {
        QString text;
        uint32_t users = 0;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    QHash<QString, uint32_t> index_;
};

} // namespace kavio
