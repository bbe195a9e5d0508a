// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLMigration.h"

namespace kavio {

// Sort keys and search texts beside the texts the library sorts and
// searches: `tracks.titleKey` and `tracks.titleSearch`, `sortKey` on each
// name table and `artists.searchName` (see TextCollator), and the table
// `sortKeys` whose one row names the collation they were made with
// (none yet: the keys are made when the library is opened). Three indexes
// that no statement uses go, as every insert of an import paid for keeping
// them: the titles' (titles sort by their keys, in memory) and the genre
// and media type ids' (a library holds a few of each, and their rows are
// never deleted).
class MLMGSortKeys : public MLMigration {
public:
    static constexpr std::int64_t schemaVersion = 20261219140000;

    std::int64_t version() const override { return schemaVersion; }
    void migrate(SQLite::Database& database) const override;
};

} // namespace kavio
