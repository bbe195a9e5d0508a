// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLConnection.h"

#include <SQLiteCpp/Transaction.h>

namespace kavio {

void MLConnection::transaction(const std::function<void()>& body)
{
    auto held = lock();
    SQLite::Transaction transaction(database_); // rolls back unless committed
    body();
    transaction.commit();
}

} // namespace kavio
