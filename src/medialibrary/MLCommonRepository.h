// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLCommonItemType.h"

#include <QString>

#include <cstdint>
#include <array>
#include <memory>

#include <SQLiteCpp/Statement.h>

namespace kavio {

class MLConnection;

// Name-to-id lookups on the four name tables (artists, albums, genres,
// mediaTypes). Any thread; every call holds the connection's lock.
class MLCommonRepository {
public:
    explicit MLCommonRepository(std::shared_ptr<MLConnection> connection);
    ~MLCommonRepository();

    // The id of the row named exactly `name` (no case folding: Queen and
    // queen are two artists), creating the row when there is none. Throws
    // SQLite::Exception. A new row gets its sort key (and an artist its
    // search text) in the connection's collation.
    std::int64_t getOrCreateId(MLCommonItemType type, const QString& name);

    // Makes the sort keys and search texts of every name row again, in the
    // connection's collation (after it changed). The caller holds the lock
    // and a transaction. Throws SQLite::Exception.
    void refreshSortKeys();

private:
    struct Statements {
        std::unique_ptr<SQLite::Statement> select;
        std::unique_ptr<SQLite::Statement> insert;
    };
    std::shared_ptr<MLConnection> connection_;
    // By item type; made on first use, used under the connection's lock.
    std::array<Statements, 4> statements_;
};

} // namespace kavio
