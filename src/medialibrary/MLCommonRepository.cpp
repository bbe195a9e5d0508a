#include "medialibrary/MLCommonRepository.h"

#include "medialibrary/MLConnection.h"

#include <SQLiteCpp/Statement.h>

#include <string>

namespace kavio {

namespace {

struct NameTable {
    const char* table;
    const char* key;
};

// Table and key names come from this enumeration only, never from outside text.
NameTable nameTable(MLCommonItemType type)
{
    switch (type) {
    case MLCommonItemType::artist: return {"artists", "artistId"};
    case MLCommonItemType::album: return {"albums", "albumId"};
    case MLCommonItemType::mediaType: return {"mediaTypes", "mediaTypeId"};
    case MLCommonItemType::genre: return {"genres", "genreId"};
    }
    return {"artists", "artistId"};
}

} // namespace

MLCommonRepository::MLCommonRepository(std::shared_ptr<MLConnection> connection)
    : connection_(std::move(connection))
{
}

std::int64_t MLCommonRepository::getOrCreateId(MLCommonItemType type, const QString& name)
{
    const NameTable t = nameTable(type);
    const std::string utf8 = name.toStdString();
    auto held = connection_->lock();
    SQLite::Database& db = connection_->database();

    SQLite::Statement select(db, std::string("SELECT ") + t.key + " FROM " + t.table + " WHERE name = ?");
    select.bind(1, utf8);
    if (select.executeStep() && select.getColumn(0).isInteger())
        return select.getColumn(0).getInt64();

    SQLite::Statement insert(db, std::string("INSERT INTO ") + t.table + " (name) VALUES (?) RETURNING " + t.key);
    insert.bind(1, utf8);
    if (!insert.executeStep())
        throw SQLite::Exception("No id returned for the new name row");
    const std::int64_t id = insert.getColumn(0).getInt64();
    while (insert.executeStep()) {
    }
    return id;
}

} // namespace kavio
