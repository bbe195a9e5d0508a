// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace SQLite {
class Database;
}

namespace kavio {

// One step of the library file's schema. The migration layer applies every
// step whose version is not yet recorded in `schema_migrations`, in
// ascending order of version, in one transaction together with the records
// of their versions.
class MLMigration {
public:
    virtual ~MLMigration() = default;
    virtual std::int64_t version() const = 0;
    // Changes the schema; throws SQLite::Exception on the first failing
    // statement, or MLOpenError when the file holds tables of another
    // program (the caller's transaction then rolls it back).
    virtual void migrate(SQLite::Database& database) const = 0;
};

} // namespace kavio
