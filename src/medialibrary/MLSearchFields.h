// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLSortType.h"

#include <cstdint>
#include <initializer_list>

namespace kavio {

// The fields of a track a search of the library looks in, named by their
// sort types (the columns of the songs list), besides the file's name, which
// every search matches. A plain value.
class MLSearchFields {
public:
    MLSearchFields() = default; // none but the file's name
    MLSearchFields(std::initializer_list<MLSortType> fields);
    // Every field the songs list can show.
    static MLSearchFields songsColumns();

    void add(MLSortType field) { bits_ |= bit(field); }
    void remove(MLSortType field) { bits_ &= ~bit(field); }
    bool has(MLSortType field) const { return (bits_ & bit(field)) != 0; }
    bool operator==(const MLSearchFields&) const = default;

private:
    static std::uint32_t bit(MLSortType field) { return std::uint32_t(1) << static_cast<unsigned>(field); }
    std::uint32_t bits_ = 0;
};

} // namespace kavio
