// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLMGSearchTexts.h"

#include <SQLiteCpp/Database.h>

namespace kavio {

// Adds the columns as NULL in existing rows, then empties sortKeys, a table MLMGSortKeys creates,
// so that step must come first.
void MLMGSearchTexts::migrate(SQLite::Database& database) const
{
    database.exec(R"(ALTER TABLE tracks ADD COLUMN pathSearch TEXT;
ALTER TABLE albums ADD COLUMN searchName TEXT;
ALTER TABLE genres ADD COLUMN searchName TEXT;
ALTER TABLE mediaTypes ADD COLUMN searchName TEXT;
DELETE FROM sortKeys;)");
}

} // namespace kavio
