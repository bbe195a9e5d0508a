// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLMigration.h"

namespace kavio {

// An index on the tracks in the order of their titles (the title's sort
// key, then disc, discs and track number; the track id is the index's last
// part): the first rows of the songs list and of a search are the start of
// a walk of it instead of a pass over every row. A track without a title
// gets an empty key, which sorts before every title's as NULL does, so a
// key that is missing or not a key tells a row this program didn't write.
class MLMGTitleOrderIndex : public MLMigration {
public:
    static constexpr std::int64_t schemaVersion = 20261219170000;

    std::int64_t version() const override { return schemaVersion; }
    void migrate(SQLite::Database& database) const override;
};

} // namespace kavio
