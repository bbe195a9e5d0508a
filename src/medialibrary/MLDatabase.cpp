// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLDatabase.h"

#include "platform/log/Logger.h"
#include "medialibrary/MLCheckpointer.h"
#include "medialibrary/MLCollation.h"
#include "medialibrary/MLCommonRepository.h"
#include "medialibrary/MLConnection.h"
#include "medialibrary/MLDatabaseMigrations.h"
#include "medialibrary/MLFileNameFunction.h"
#include "medialibrary/MLOpenError.h"
#include "medialibrary/MLPlaylistRepository.h"
#include "medialibrary/MLTracksRepository.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

namespace kavio {

const Logger MLDatabase::logger_{"MLDatabase"};

namespace {

SQLite::Database openConnection(const QString& path)
{
    // Multi-thread mode: SQLite takes no lock of its own on each call (a
    // fetch makes millions of them), as every use of the connection already
    // runs under MLConnection's lock.
    SQLite::Database database(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
    // SQLite quietly falls back to reading when the file can't be written;
    // the library would then fail on every change, so such a file is refused.
    if (sqlite3_db_readonly(database.getHandle(), "main") == 1)
        throw MLOpenError("The library file can't be written: " + path.toStdString());
    database.exec("PRAGMA foreign_keys = ON");
    // Connection settings only (nothing in the file changes): a page cache
    // that holds a large library, and sorts of the songs list in memory
    // instead of temporary files.
    database.exec("PRAGMA cache_size = -65536");
    database.exec("PRAGMA temp_store = MEMORY");
    int rc = registerUnicodeNoCaseCollation(database.getHandle());
    if (rc == SQLITE_OK)
        rc = registerFileNameFunction(database.getHandle());
    if (rc != SQLITE_OK)
        throw SQLite::Exception(database.getHandle(), rc);
    return database;
}

} // namespace

MLDatabase::MLDatabase(const QString& path, const QString& collationLocale)
    : connection_(std::make_shared<MLConnection>(openConnection(path), collationLocale))
{
    bool inJournal = false;
    {
        auto held = connection_->lock();
        MLDatabaseMigrations(connection_->database()).run();
        // Only a file the migrations accepted is switched to the write-ahead
        // journal: the switch writes the file's header, and a refused file
        // stays as it was.
        SQLite::Statement mode(connection_->database(), "PRAGMA journal_mode = WAL");
        inJournal = mode.executeStep() && mode.getColumn(0).getString() == "wal"; // not for a file in memory
        // With the write-ahead journal a commit needs no wait for the disk
        // to be safe from corruption (a power cut may lose the last
        // commits, never the file): an import commits once per batch.
        connection_->database().exec("PRAGMA synchronous = NORMAL");
    }
    common_ = std::make_shared<MLCommonRepository>(connection_);
    tracks_ = std::make_shared<MLTracksRepository>(connection_, common_);
    playlists_ = std::make_shared<MLPlaylistRepository>(connection_);
    refreshSortKeys();
    if (inJournal)
        checkpointer_ = std::make_unique<MLCheckpointer>(connection_, path);
}

void MLDatabase::refreshSortKeys()
{
    // The keys follow the collation they were made with; one made under
    // another locale or version of the rules orders differently, so all are
    // made again (once, when the locale changed).
    const QString identity = connection_->collator().identity();
    const std::string wanted = identity.toStdString();
    connection_->transaction([&] {
        SQLite::Database& db = connection_->database();
        SQLite::Statement stored(db, "SELECT collation FROM sortKeys");
        if (stored.executeStep() && stored.getColumn(0).getString() == wanted && !stored.executeStep())
            return;
        common_->refreshSortKeys();
        tracks_->refreshSortKeys();
        db.exec("DELETE FROM sortKeys");
        SQLite::Statement insert(db, "INSERT INTO sortKeys (collation) VALUES (?)");
        insert.bind(1, wanted);
        insert.exec();
    });
}

MLDatabase::~MLDatabase() = default;

void MLDatabase::transaction(const std::function<void()>& body) { connection_->transaction(body); }

std::int64_t MLDatabase::cachedBytes() const
{
    auto held = connection_->lock();
    int used = 0;
    int highwater = 0;
    sqlite3_db_status(connection_->database().getHandle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highwater, 0);
    return used;
}

} // namespace kavio
