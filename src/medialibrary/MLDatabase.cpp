#include "medialibrary/MLDatabase.h"

#include "medialibrary/MLCollation.h"
#include "medialibrary/MLCommonRepository.h"
#include "medialibrary/MLConnection.h"
#include "medialibrary/MLDatabaseMigrations.h"
#include "medialibrary/MLOpenError.h"
#include "medialibrary/MLPlaylistRepository.h"
#include "medialibrary/MLTracksRepository.h"

#include <SQLiteCpp/Database.h>

#include <sqlite3.h>

namespace kavio {

namespace {

SQLite::Database openConnection(const QString& path)
{
    // Multi-thread mode: SQLite takes no lock of its own on each call (a
    // fetch makes millions of them), as every use of the connection already
    // runs under MLConnection's lock.
    SQLite::Database database(path.toStdString(),
                              SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
    // SQLite quietly falls back to reading when the file can't be written;
    // the library would then fail on every change, so such a file is refused.
    if (sqlite3_db_readonly(database.getHandle(), "main") == 1)
        throw MLOpenError("The library file can't be written: " + path.toStdString());
    database.exec("PRAGMA journal_mode = WAL");
    database.exec("PRAGMA foreign_keys = ON");
    // Connection settings only (nothing in the file changes): a page cache
    // that holds a large library, and sorts of the songs list in memory
    // instead of temporary files.
    database.exec("PRAGMA cache_size = -65536");
    database.exec("PRAGMA temp_store = MEMORY");
    const int rc = registerUnicodeNoCaseCollation(database.getHandle());
    if (rc != SQLITE_OK)
        throw SQLite::Exception(database.getHandle(), rc);
    return database;
}

} // namespace

MLDatabase::MLDatabase(const QString& path)
    : connection_(std::make_shared<MLConnection>(openConnection(path)))
{
    {
        auto held = connection_->lock();
        MLDatabaseMigrations(connection_->database()).run();
    }
    common_ = std::make_shared<MLCommonRepository>(connection_);
    tracks_ = std::make_shared<MLTracksRepository>(connection_, common_);
    playlists_ = std::make_shared<MLPlaylistRepository>(connection_);
}

MLDatabase::~MLDatabase() = default;

void MLDatabase::transaction(const std::function<void()>& body)
{
    connection_->transaction(body);
}

} // namespace kavio
