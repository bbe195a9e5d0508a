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
#include "foundation/AtomicFile.h"
#include "platform/QtLogText.h"
#include "platform/log/Logger.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace kavio {

const Logger MLDatabase::logger_{"MLDatabase"};

namespace {

const Logger& log()
{
    static const Logger logger{"MLDatabase"};
    return logger;
}

// The file SQLite is to open, and its side files, as every save treats a
// name: a regular file, or a link to one, is the library (SQLite keeps its
// journal beside the file the link leads to); a FIFO, a socket, a link to
// anything else or to nowhere becomes a new empty library file (SQLite
// would block on a FIFO, or create the file a dangling link names, outside
// the folder); a folder or a device is refused. A side file (the journals)
// that is a FIFO, a socket or a link to no regular file is removed: it
// holds nothing, and SQLite makes a regular one in its place; a folder or a
// device there refuses the library. Returns the path to open.
QString vetLibraryFiles(const QString& path)
{
    if (path.isEmpty() || path == QLatin1String(":memory:"))
        return path;
    const auto exists = [](const QString& name) {
        struct stat st { };
        return ::lstat(QFile::encodeName(name).constData(), &st) == 0;
    };
    // Nothing there (or no folder to hold it): SQLite makes the file or
    // says why it can't.
    QString file = path;
    QString error;
    if (exists(path)) {
        const std::optional<AtomicFile::Target> target = AtomicFile::resolve(path, error);
        if (!target)
            throw MLOpenError("The library file can't be used: " + error.toStdString());
        if (!target->replacedNote.isEmpty() && !AtomicFile::write(path, QByteArray(), error))
            throw MLOpenError("The library file can't be used: " + error.toStdString());
        file = target->path;
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const QString side = file + QLatin1String(suffix);
        if (!exists(side))
            continue;
        const std::optional<AtomicFile::Target> sideTarget = AtomicFile::resolve(side, error);
        if (!sideTarget)
            throw MLOpenError("The library's side file can't be used: " + error.toStdString());
        if (sideTarget->replacedNote.isEmpty())
            continue;
        log().info("The library's side file is no regular file, it is removed: %@", {sideTarget->replacedNote});
        if (::unlink(QFile::encodeName(side).constData()) != 0)
            throw MLOpenError("The library's side file can't be removed: " + side.toStdString());
    }
    return file;
}

SQLite::Database openConnection(const QString& path)
{
    // Multi-thread mode: SQLite takes no lock of its own on each call (a
    // fetch makes millions of them), as every use of the connection already
    // runs under MLConnection's lock.
    const QString file = vetLibraryFiles(path);
    SQLite::Database database(file.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
    // Another program reading the file (a backup, the sqlite3 shell) holds
    // its lock for a moment: the switch to the write-ahead journal and the
    // changes wait for it rather than fail at once with "database is locked".
    database.setBusyTimeout(5000);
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
    // made again (once, when the locale changed). The stamp stored with them
    // tells without opening the collation, which a library whose keys are
    // current never needs at start.
    const TextCollator& collator = connection_->collator();
    const std::string wanted = collator.stamp().toStdString();
    connection_->transaction([&] {
        SQLite::Database& db = connection_->database();
        SQLite::Statement stored(db, "SELECT collation FROM sortKeys");
        std::string made;
        bool single = false;
        if (stored.executeStep()) {
            made = stored.getColumn(0).getString();
            single = !stored.executeStep();
        }
        if (single && made == wanted)
            return;
        // Keys recorded under the identity of their collation (as earlier
        // versions recorded them) that this collation has stay; only the
        // stamp is recorded anew.
        if (!single || made != collator.identity().toStdString()) {
            common_->refreshSortKeys();
            tracks_->refreshSortKeys();
        }
        db.exec("DELETE FROM sortKeys");
        SQLite::Statement insert(db, "INSERT INTO sortKeys (collation) VALUES (?)");
        insert.bind(1, wanted);
        insert.exec();
    });
}

bool MLDatabase::collationOpen() const
{
    auto held = connection_->lock();
    return connection_->collator().isOpen();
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
