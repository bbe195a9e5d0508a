// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLMGInitialSchema.h"

#include "medialibrary/MLOpenError.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <set>
#include <string>

namespace kavio {

namespace {

// Each text holds a table and its indexes; all statements of a text run in
// order and the first failure ends the migration.
constexpr const char* schemaTexts[] = {
    R"(CREATE TABLE IF NOT EXISTS artists (
    artistId INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE
);
CREATE INDEX IF NOT EXISTS idx_artists_name ON artists(name);)",

    R"(CREATE TABLE IF NOT EXISTS albums (
    albumId INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE
);
CREATE INDEX IF NOT EXISTS idx_albums_name ON albums(name);)",

    R"(CREATE TABLE IF NOT EXISTS genres (
    genreId INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE
);)",

    R"(CREATE TABLE IF NOT EXISTS mediaTypes (
    mediaTypeId INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE
);)",

    R"(CREATE TABLE IF NOT EXISTS tracks (
    trackId INTEGER PRIMARY KEY AUTOINCREMENT,
    title TEXT,
    artistId INTEGER,
    albumId INTEGER,
    genreId INTEGER,
    mediaTypeId INTEGER,
    filePath TEXT NOT NULL UNIQUE,
    duration INTEGER NOT NULL,
    comment TEXT,
    track INTEGER,
    tracks INTEGER,
    disc INTEGER,
    discs INTEGER,
    bitrate INTEGER,
    frequency INTEGER,
    playCount INTEGER,
    rating INTEGER,
    year TEXT,
    addedAt DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    updatedAt DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    lastPlayed DATETIME,
    FOREIGN KEY (artistId) REFERENCES artists(artistId) ON DELETE CASCADE,
    FOREIGN KEY (albumId) REFERENCES albums(albumId),
    FOREIGN KEY (genreId) REFERENCES genres(genreId),
    FOREIGN KEY (mediaTypeId) REFERENCES mediaTypes(mediaTypeId)
);
CREATE INDEX IF NOT EXISTS idx_tracks_title ON tracks(title);
CREATE INDEX IF NOT EXISTS idx_tracks_artistId ON tracks(artistId);
CREATE INDEX IF NOT EXISTS idx_tracks_albumId ON tracks(albumId);
CREATE INDEX IF NOT EXISTS idx_tracks_genreId ON tracks(genreId);
CREATE INDEX IF NOT EXISTS idx_tracks_mediaTypeId ON tracks(mediaTypeId);)",

    R"(CREATE TABLE IF NOT EXISTS playlists (
    playlistId INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL
);)",

    R"(CREATE TABLE IF NOT EXISTS playlistItem (
    itemId INTEGER PRIMARY KEY AUTOINCREMENT,
    playlistId INTEGER NOT NULL,
    trackId INTEGER,
    item TEXT,
    position INTEGER NOT NULL,
    FOREIGN KEY (playlistId) REFERENCES playlists(playlistId) ON DELETE CASCADE,
    FOREIGN KEY (trackId) REFERENCES tracks(trackId) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_playlistItem_playlistId ON playlistItem(playlistId);)",
};

// The columns each table of the schema has. "IF NOT EXISTS" keeps a table
// that is already there, so a table of the same name made by another
// program is found by what it lacks.
struct TableColumns {
    // The name is bound into both queries and matched exactly as spelled here.
    const char* table;
    // The set is sorted, so a refusal names the missing column that comes first in byte order,
    // whatever order the columns are listed in here.
    std::set<std::string> columns;
};
// Keep this in step with schemaTexts: a column left out here goes unchecked, and one that no text
// creates would refuse a table these very texts made. Columns that later migrations add don't
// belong here.
const TableColumns expectedColumns[] = {
    {"artists", {"artistId", "name"}},
    {"albums", {"albumId", "name"}},
    {"genres", {"genreId", "name"}},
    {"mediaTypes", {"mediaTypeId", "name"}},
    {"tracks", {"trackId",   "title",     "artistId", "albumId", "genreId", "mediaTypeId", "filePath",
                "duration",  "comment",   "track",    "tracks",  "disc",    "discs",       "bitrate",
                "frequency", "playCount", "rating",   "year",    "addedAt", "updatedAt",   "lastPlayed"}},
    {"playlists", {"playlistId", "name"}},
    {"playlistItem", {"itemId", "playlistId", "trackId", "item", "position"}},
};

// Starts from the full set of expected names and strikes out each one the table has; what is left
// is missing. An albums table with the columns id and name leaves albumId and is refused. Extra
// columns are ignored, and types and constraints are not compared.
void checkColumns(SQLite::Database& database, const TableColumns& expected)
{
    std::set<std::string> missing = expected.columns;
    SQLite::Statement query(database, "SELECT name FROM pragma_table_info(?)");
    query.bind(1, expected.table);
    while (query.executeStep())
        missing.erase(query.getColumn(0).getString());
    if (!missing.empty()) {
        throw MLOpenError(std::string("The library file holds a table \"") + expected.table +
                          "\" that this program did not make (it has no column \"" + *missing.begin() + "\")");
    }
}

} // namespace

// Works in two passes, first checking the tables that are already there, then creating what is
// absent. In a file that holds just a matching artists table, that table passes the check and
// stays as it is, and the other six are created.
void MLMGInitialSchema::migrate(SQLite::Database& database) const
{
    for (const TableColumns& expected : expectedColumns) {
        SQLite::Statement query(database, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
        query.bind(1, expected.table);
        if (query.executeStep() && query.getColumn(0).getInt64() > 0)
            checkColumns(database, expected);
    }
    // One exec call runs all the statements of a text, a table first and then the indexes that
    // need it.
    for (const char* text : schemaTexts)
        database.exec(text);
}

} // namespace kavio
