// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLMGSortKeys.h"

#include <SQLiteCpp/Database.h>

namespace kavio {

// Adds the key and search columns, NULL in existing rows, then drops three indexes. ADD COLUMN has
// no IF NOT EXISTS form, so a second run on the same file would fail at the first statement.
void MLMGSortKeys::migrate(SQLite::Database& database) const
{
    database.exec(R"(ALTER TABLE tracks ADD COLUMN titleKey BLOB;
ALTER TABLE tracks ADD COLUMN titleSearch TEXT;
ALTER TABLE artists ADD COLUMN sortKey BLOB;
ALTER TABLE artists ADD COLUMN searchName TEXT;
ALTER TABLE albums ADD COLUMN sortKey BLOB;
ALTER TABLE genres ADD COLUMN sortKey BLOB;
ALTER TABLE mediaTypes ADD COLUMN sortKey BLOB;
CREATE TABLE IF NOT EXISTS sortKeys (collation TEXT NOT NULL);
DROP INDEX IF EXISTS idx_tracks_title;
DROP INDEX IF EXISTS idx_tracks_genreId;
DROP INDEX IF EXISTS idx_tracks_mediaTypeId;)");
}

} // namespace kavio
