// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLMigration.h"

#include <memory>
#include <vector>

namespace SQLite {
class Database;
}

namespace kavio {

class Logger;

// Our schema-migration layer over SQLite. The table `schema_migrations`
// (one column `version` INTEGER NOT NULL UNIQUE) records every applied
// migration; pending ones are applied in ascending order of version, all of
// them and the bookkeeping table in one transaction together with the
// inserts of their versions, so a failed or refused migration leaves the
// file byte for byte as it was (no bookkeeping table added) and is tried
// again next time.
class MLDatabaseMigrations {
public:
    // The program's migrations, oldest first.
    static std::vector<std::shared_ptr<const MLMigration>> defaultMigrations();

    explicit MLDatabaseMigrations(SQLite::Database& database,
                                  std::vector<std::shared_ptr<const MLMigration>> migrations = defaultMigrations());

    // Brings the schema up to date, on the thread that opens the library.
    // Throws SQLite::Exception of the failing step, and MLOpenError when the
    // file records a version newer than every migration known here (a newer
    // program wrote it) or a migration refuses the file; either way the file
    // is untouched.
    void run();

private:
    bool hasMigrationTable() const;

    static const Logger logger_;
    SQLite::Database& database_;
    std::vector<std::shared_ptr<const MLMigration>> migrations_;
};

} // namespace kavio
