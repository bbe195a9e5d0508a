#include "medialibrary/MLMGTitleOrderIndex.h"

#include <SQLiteCpp/Database.h>

namespace kavio {

void MLMGTitleOrderIndex::migrate(SQLite::Database& database) const
{
    database.exec("CREATE INDEX IF NOT EXISTS idx_tracks_titleKey ON tracks(titleKey, disc, discs, track)");
}

} // namespace kavio
