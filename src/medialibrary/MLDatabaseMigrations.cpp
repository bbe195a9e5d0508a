// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLDatabaseMigrations.h"

#include "platform/log/Logger.h"
#include "medialibrary/MLMGInitialSchema.h"
#include "medialibrary/MLMGNameIndexes.h"
#include "medialibrary/MLMGSearchTexts.h"
#include "medialibrary/MLMGSortKeys.h"
#include "medialibrary/MLMGTitleOrderIndex.h"
#include "medialibrary/MLOpenError.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <set>

namespace kavio {

// Compares the versions stored in schema_migrations with a list of migrations that the constructor
// sorts once, then applies those not yet recorded. run() relies on that order twice: the last
// element gives the newest known version, and pending migrations keep the list's order. The
// database is held by reference, so it must outlive this object.
const Logger MLDatabaseMigrations::logger_{"MLDatabaseMigrations"};

std::vector<std::shared_ptr<const MLMigration>> MLDatabaseMigrations::defaultMigrations()
{
    return {std::make_shared<MLMGInitialSchema>(), std::make_shared<MLMGSortKeys>(),
            std::make_shared<MLMGTitleOrderIndex>(), std::make_shared<MLMGNameIndexes>(),
            std::make_shared<MLMGSearchTexts>()};
}

MLDatabaseMigrations::MLDatabaseMigrations(SQLite::Database& database,
                                           std::vector<std::shared_ptr<const MLMigration>> migrations)
    : database_(database)
    , migrations_(std::move(migrations))
{
    // The list may arrive in any order: versions 3, 1, 2 become 1, 2, 3. The comparison
    // dereferences the pointers, so none may be null.
    std::sort(migrations_.begin(), migrations_.end(),
              [](const auto& a, const auto& b) { return a->version() < b->version(); });
}

bool MLDatabaseMigrations::hasMigrationTable() const
{
    try {
        SQLite::Statement query(database_, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?");
        query.bind(1, "schema_migrations");
        return query.executeStep();
    } catch (const SQLite::Exception&) {
        return false; // a failing query counts as a missing table
    }
}

void MLDatabaseMigrations::run()
{
    // One transaction for the bookkeeping table and every pending migration:
    // a file that is refused on the way (a foreign table of the same name, a
    // newer version) is left exactly as it was, without a bookkeeping table.
    SQLite::Transaction transaction(database_, SQLite::TransactionBehavior::IMMEDIATE);
    // The IMMEDIATE transaction already holds the write lock, so no other connection can add the
    // table or a version between this check and the inserts below.
    if (!hasMigrationTable())
        database_.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER NOT NULL UNIQUE)");

    std::set<std::int64_t> applied;
    {
        SQLite::Statement query(database_, "SELECT version FROM schema_migrations");
        while (query.executeStep()) {
            // INTEGER is only an affinity in SQLite, so a row can still hold text such as 'abc';
            // such a row is ignored.
            if (query.getColumn(0).isInteger())
                applied.insert(query.getColumn(0).getInt64());
        }
    }

    const std::int64_t newestKnown = migrations_.empty() ? 0 : migrations_.back()->version();
    // The set is ordered, so rbegin() is the highest version. With 5 the newest known, a recorded
    // 6 throws, and the transaction's destructor rolls back.
    if (!applied.empty() && *applied.rbegin() > newestKnown) {
        throw MLOpenError("The library file was written by a newer version of the program (schema version " +
                          std::to_string(*applied.rbegin()) + "; this version knows up to " +
                          std::to_string(newestKnown) + ")");
    }

    std::vector<std::shared_ptr<const MLMigration>> pending;
    for (const auto& migration : migrations_) {
        if (!applied.count(migration->version()))
            pending.push_back(migration);
    }
    if (pending.empty()) {
        transaction.commit(); // nothing was written
        return;
    }

    logger_.debug("Begin migrations");
    for (const auto& migration : pending) {
        // Runs inside the open transaction, so a migration must not issue its own BEGIN, which
        // SQLite doesn't nest.
        migration->migrate(database_);
        SQLite::Statement insert(database_, "INSERT INTO schema_migrations (version) VALUES (?)");
        insert.bind(1, migration->version());
        insert.exec();
    }
    transaction.commit();
    logger_.debug("All migrations completed");
}

} // namespace kavio
