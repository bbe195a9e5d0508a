// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLMigration.h"

namespace kavio {

// The search texts of every field a search matches: the folded path of each
// track (`pathSearch`, whose last part is the file's name) and the folded
// names of albums, genres and media types (`searchName`, as artists have).
// An untitled track's title key and search text become those of its file's
// name, the title the library shows for it. The stored collation is
// forgotten, so the library makes every key and search text again when it
// opens the file.
class MLMGSearchTexts : public MLMigration {
public:
    static constexpr std::int64_t schemaVersion = 20270108120000;

    std::int64_t version() const override { return schemaVersion; }
    void migrate(SQLite::Database& database) const override;
};

} // namespace kavio
