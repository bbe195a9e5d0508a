// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/TextCollator.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace kavio {

class Logger;

class MLCheckpointer;
class MLCommonRepository;
class MLConnection;
class MLPlaylistRepository;
class MLTracksRepository;

// The library file: one SQLite connection (WAL journal, foreign keys on,
// the collation "UNICODE_NOCASE", the locale's order for its sort keys), its schema brought up to date, and the
// three repositories that run all library SQL. Either fully built or not
// built at all. Holders share it (std::shared_ptr); the connection closes
// when the last one lets go. Its repositories may be used from any thread.
// The journal's checkpoints run on a thread of their own (MLCheckpointer).
class MLDatabase {
public:
    // Opens (creating when missing) the library file at `path`, on the
    // calling thread. Throws SQLite::Exception with SQLite's error when the
    // file can't be opened or configured, is not a database, or the schema
    // can't be brought up to date, and MLOpenError when the file can only be
    // read or was written by a newer version of the program; a file that is
    // refused is left as it was. Logs nothing itself: the caller decides.
    // Texts sort and match in the order of `collationLocale` (an ICU
    // locale name, see TextCollator); stored sort keys made for another one
    // are made again here.
    explicit MLDatabase(const QString& path, const QString& collationLocale = TextCollator::environmentLocale());
    ~MLDatabase();
    MLDatabase(const MLDatabase&) = delete;
    MLDatabase& operator=(const MLDatabase&) = delete;

    MLCommonRepository& common() const { return *common_; }
    MLTracksRepository& tracks() const { return *tracks_; }
    MLPlaylistRepository& playlists() const { return *playlists_; }

    // Runs `body` in one deferred transaction on the library's connection,
    // holding its lock throughout (for MLPlaylistRepository::insertItems).
    // Commits when `body` returns; rolls back and rethrows when it throws.
    void transaction(const std::function<void()>& body);

    // The bytes of file pages the connection holds cached (what the library
    // costs in memory beside its lists). Any thread.
    std::int64_t cachedBytes() const;

    // Whether ICU's collation is loaded: only once a sort key or a non-ASCII
    // search text was needed, not for opening a library whose keys are
    // current. Any thread.
    bool collationOpen() const;

private:
    void refreshSortKeys();

    static const Logger logger_;
    std::shared_ptr<MLConnection> connection_;
    std::shared_ptr<MLCommonRepository> common_;
    std::shared_ptr<MLTracksRepository> tracks_;
    std::shared_ptr<MLPlaylistRepository> playlists_;
    std::unique_ptr<MLCheckpointer> checkpointer_; // last: it goes first, before the connection closes
};

} // namespace kavio
