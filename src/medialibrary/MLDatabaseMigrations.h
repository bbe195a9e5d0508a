#pragma once

#include "medialibrary/MLMigration.h"
#include "platform/log/Logger.h"

#include <memory>
#include <vector>

namespace SQLite {
class Database;
}

namespace kavio {

// Our schema-migration layer over SQLite. The table `schema_migrations`
// (one column `version` INTEGER NOT NULL UNIQUE) records every applied
// migration; pending ones are applied in ascending order of version, each in
// its own deferred transaction together with the insert of its version, so
// a failed migration leaves the file as it was and is tried again next time.
class MLDatabaseMigrations {
public:
    // The program's migrations (the initial schema alone).
    static std::vector<std::shared_ptr<const MLMigration>> defaultMigrations();

    explicit MLDatabaseMigrations(SQLite::Database& database,
                                  std::vector<std::shared_ptr<const MLMigration>> migrations = defaultMigrations());

    // Brings the schema up to date, on the thread that opens the library.
    // Throws SQLite::Exception of the failing step, and MLOpenError (touching
    // nothing) when the file records a version newer than every migration
    // known here: a newer program wrote it.
    void run();

private:
    bool hasMigrationTable() const;

    Logger logger_{"MLDatabaseMigrations"};
    SQLite::Database& database_;
    std::vector<std::shared_ptr<const MLMigration>> migrations_;
};

} // namespace kavio
