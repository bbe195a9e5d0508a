#include "medialibrary/MLMGInitialSchema.h"

#include <SQLiteCpp/Database.h>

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

} // namespace

void MLMGInitialSchema::migrate(SQLite::Database& database) const
{
    for (const char* text : schemaTexts)
        database.exec(text);
}

} // namespace kavio
