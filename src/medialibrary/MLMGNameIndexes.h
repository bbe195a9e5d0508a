// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLMigration.h"

namespace kavio {

// The indexes on the names of artists and albums go: each repeated the
// index SQLite keeps for the names' UNIQUE constraint, which serves every
// lookup by name as well, so each new name was stored in two indexes.
class MLMGNameIndexes : public MLMigration {
public:
    static constexpr std::int64_t schemaVersion = 20261219200000;

    std::int64_t version() const override { return schemaVersion; }
    void migrate(SQLite::Database& database) const override;
};

} // namespace kavio
