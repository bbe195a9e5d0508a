// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLMigration.h"

namespace kavio {

// The library file's schema: the name tables, tracks, playlists and their
// entries, with their indexes.
class MLMGInitialSchema : public MLMigration {
public:
    static constexpr std::int64_t schemaVersion = 20252012230000;

    std::int64_t version() const override { return schemaVersion; }
    // Runs the seven schema texts in order (artists, albums, genres,
    // mediaTypes, tracks, playlists, playlistItem); throws on the first
    // failing statement. A table of one of these names that lacks one of
    // our columns (another program's) refuses the file with MLOpenError
    // before anything runs.
    void migrate(SQLite::Database& database) const override;
};

} // namespace kavio
