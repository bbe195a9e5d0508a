// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLMGTitleOrderIndex.h"

#include <SQLiteCpp/Database.h>

namespace kavio {

// Fills the missing keys of untitled tracks before indexing them; titleKey comes from
// MLMGSortKeys, which must have run earlier.
void MLMGTitleOrderIndex::migrate(SQLite::Database& database) const
{
    database.exec(R"(UPDATE tracks SET titleKey = x'' WHERE title IS NULL AND titleKey IS NULL;
CREATE INDEX IF NOT EXISTS idx_tracks_titleKey ON tracks(titleKey, disc, discs, track);)");
}

} // namespace kavio
