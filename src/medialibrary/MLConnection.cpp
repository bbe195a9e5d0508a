// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLConnection.h"

#include <SQLiteCpp/Transaction.h>

#include <sqlite3.h>

#include <malloc.h>

namespace kavio {

void MLConnection::releaseCache()
{
    sqlite3_db_release_memory(database_.getHandle());
    // The pages were many small blocks of this thread's heap: handed back
    // to the system, not kept in the heap for later.
    malloc_trim(0);
}

void MLConnection::transaction(const std::function<void()>& body)
{
    auto held = lock();
    SQLite::Transaction transaction(database_); // rolls back unless committed
    body();
    transaction.commit();
}

} // namespace kavio
