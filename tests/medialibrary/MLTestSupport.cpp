// SPDX-License-Identifier: GPL-3.0-or-later
#include "MLTestSupport.h"

#include "support/TestEnvironment.h"

#include <SQLiteCpp/Statement.h>

namespace kavio::test {

// Builds a path for a library file without creating the file, reads stored values back over a
// separate connection, and makes tracks to save. A library must exist at the path before inspect,
// which opens without creating.
QString newLibraryPath(const std::string& prefix)
{
    return QString::fromStdString((makeTempDir(prefix) / "MediaLibrary.kmldb").string());
}

SQLite::Database inspect(const QString& path) { return SQLite::Database(path.toStdString(), SQLite::OPEN_READWRITE); }

std::int64_t scalar(SQLite::Database& db, const std::string& sql)
{
    SQLite::Statement query(db, sql);
    // No row gives -1, distinct from a COUNT(*) of 0.
    if (!query.executeStep())
        return -1;
    return query.getColumn(0).getInt64();
}

MLTrackItem makeTrack(const QString& path, const QString& title, const QString& artist, const QString& album,
                      const QString& genre, const QString& mediaType)
{
    MLTrackItem item;
    item.filePath = path;
    // A null string leaves the field untouched; an empty, non-null one is set.
    if (!title.isNull())
        item.title = title;
    if (!artist.isNull())
        item.artist = artist;
    if (!album.isNull())
        item.album = album;
    if (!genre.isNull())
        item.genre = genre;
    item.mediaType = mediaType;
    item.duration = 60;
    return item;
}

} // namespace kavio::test
