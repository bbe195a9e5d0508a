// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLCommonRepository.h"

#include "foundation/TextCollator.h"
#include "medialibrary/MLConnection.h"

#include <SQLiteCpp/Statement.h>

#include <string>
#include <memory>

namespace kavio {

namespace {

// Turns names into row ids in four tables that differ only in their table and key names, so one
// code path builds the SQL for all of them from a NameTable. getOrCreateId looks a name up and
// inserts it when it is missing, through statements kept per table; refreshSortKeys rewrites the
// derived columns of the existing rows with the connection's collator. Both work under the
// connection's recursive lock, and so does the destructor.
struct NameTable {
    const char* table;
    const char* key;
};

// Table and key names come from this enumeration only, never from outside text.
NameTable nameTable(MLCommonItemType type)
{
    switch (type) {
    case MLCommonItemType::artist:
        return {"artists", "artistId"};
    case MLCommonItemType::album:
        return {"albums", "albumId"};
    case MLCommonItemType::mediaType:
        return {"mediaTypes", "mediaTypeId"};
    case MLCommonItemType::genre:
        return {"genres", "genreId"};
    }
    // Reached only by a value outside the enumeration, since its four members return above.
    return {"artists", "artistId"};
}

} // namespace

MLCommonRepository::MLCommonRepository(std::shared_ptr<MLConnection> connection)
    : connection_(std::move(connection))
{
}

MLCommonRepository::~MLCommonRepository()
{
    auto held = connection_->lock(); // statements are finalized under the lock
    for (Statements& statements : statements_) {
        statements.select.reset();
        statements.insert.reset();
    }
}

std::int64_t MLCommonRepository::getOrCreateId(MLCommonItemType type, const QString& name)
{
    const NameTable t = nameTable(type);
    const std::string utf8 = name.toStdString();
    auto held = connection_->lock();
    SQLite::Database& db = connection_->database();
    // An import asks for thousands of names: the statements are made once.
    Statements& statements = statements_[static_cast<std::size_t>(type)];
    if (!statements.select) {
        statements.select = std::make_unique<SQLite::Statement>(db, std::string("SELECT ") + t.key + " FROM " +
                                                                        t.table + " WHERE name = ?");
        statements.insert = std::make_unique<SQLite::Statement>(
            db,
            std::string("INSERT INTO ") + t.table + " (name, sortKey, searchName) VALUES (?, ?, ?) RETURNING " + t.key);
    }

    SQLite::Statement& select = *statements.select;
    // SQLite refuses new bindings on a statement that is still mid-run, as one can be when an
    // earlier call threw.
    select.reset();
    select.bind(1, utf8);
    if (select.executeStep() && select.getColumn(0).isInteger()) {
        // Read the id before the reset: the reset ends the row, and without it the SELECT would
        // stay open on the shared connection.
        const std::int64_t id = select.getColumn(0).getInt64();
        select.reset();
        return id;
    }
    select.reset();

    const TextCollator& collator = connection_->collator();
    SQLite::Statement& insert = *statements.insert;
    insert.reset();
    insert.bind(1, utf8);
    const QByteArray key = collator.sortKey(name);
    // Bound as a blob with its length, so zero bytes inside the key are kept.
    insert.bind(2, key.constData(), static_cast<int>(key.size()));
    insert.bind(3, collator.searchText(name).toStdString());
    if (!insert.executeStep()) {
        insert.reset();
        throw SQLite::Exception("No id returned for the new name row");
    }
    const std::int64_t id = insert.getColumn(0).getInt64();
    // RETURNING delivers the id as a result row; the INSERT is finished only once it has been
    // stepped past its last row.
    while (insert.executeStep()) {
    }
    insert.reset();
    return id;
}

void MLCommonRepository::refreshSortKeys()
{
    auto held = connection_->lock();
    SQLite::Database& db = connection_->database();
    const TextCollator& collator = connection_->collator();
    for (const MLCommonItemType type :
         {MLCommonItemType::artist, MLCommonItemType::album, MLCommonItemType::genre, MLCommonItemType::mediaType}) {
        const NameTable t = nameTable(type);
        SQLite::Statement select(db, std::string("SELECT ") + t.key + ", name FROM " + t.table);
        SQLite::Statement update(db, std::string("UPDATE ") + t.table + " SET sortKey = ?, searchName = ? WHERE " +
                                         t.key + " = ?");
        while (select.executeStep()) {
            const QString name = QString::fromStdString(select.getColumn(1).getString());
            // The same two derivations as for a new row in getOrCreateId, so that old and new rows
            // sort and match alike.
            const QByteArray key = collator.sortKey(name);
            update.reset();
            update.bind(1, key.constData(), static_cast<int>(key.size()));
            update.bind(2, collator.searchText(name).toStdString());
            update.bind(3, select.getColumn(0).getInt64());
            update.exec();
        }
    }
}

} // namespace kavio
