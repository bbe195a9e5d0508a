// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLMGNameIndexes.h"

#include <SQLiteCpp/Database.h>

namespace kavio {

// Drops both indexes by name; IF EXISTS lets a file that lacks them pass without an error.
void MLMGNameIndexes::migrate(SQLite::Database& database) const
{
    database.exec(R"(DROP INDEX IF EXISTS idx_artists_name;
DROP INDEX IF EXISTS idx_albums_name;)");
}

} // namespace kavio
