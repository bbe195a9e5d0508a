// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/TextCollator.h"

#include <SQLiteCpp/Database.h>

#include <functional>
#include <mutex>

namespace kavio {

// The library's one SQLite connection and the one lock that every repository
// call holds while it uses it. The connection is used from the main thread
// and from the import thread. It is opened in SQLite's multi-thread mode
// (SQLite itself locks nothing), and a second BEGIN would fail while another
// thread's transaction is open, so each repository call, and every
// transaction as a whole, runs under this lock: nothing touches the
// connection, or a statement made on it, without holding it.
// The lock is recursive: a repository call may call another one (a save
// looks names up, creating a playlist adds its entries).
class MLConnection {
public:
    // `collationLocale`: the locale whose order the library's sort keys
    // and search texts follow (see TextCollator).
    MLConnection(SQLite::Database database, const QString& collationLocale)
        : database_(std::move(database))
        , collator_(collationLocale)
    {
    }
    MLConnection(const MLConnection&) = delete;
    MLConnection& operator=(const MLConnection&) = delete;

    // Held for the whole of one repository call. Any thread.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> lock() { return std::unique_lock(mutex_); }

    // The connection; use it only while holding lock().
    SQLite::Database& database() { return database_; }
    // The collation of the sort keys; use it only while holding lock().
    const TextCollator& collator() const { return collator_; }

    // Gives back the memory of the pages SQLite keeps cached that no
    // statement uses: a fetch of the whole library reads its whole file,
    // which would stay held for nothing (the next read finds the pages in
    // the system's file cache). Call it holding lock().
    void releaseCache();

    // Runs `body` in one deferred transaction under the lock: commits when it
    // returns, rolls back and rethrows when it (or the commit) throws.
    void transaction(const std::function<void()>& body);

private:
    std::recursive_mutex mutex_;
    SQLite::Database database_;
    TextCollator collator_;
};

} // namespace kavio
