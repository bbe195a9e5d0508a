#include "MLTestSupport.h"

#include "support/TestEnvironment.h"

#include <QProcess>
#include <QStringList>

#include <SQLiteCpp/Statement.h>

namespace kavio::test {

QString newLibraryPath(const std::string& prefix)
{
    return QString::fromStdString((makeTempDir(prefix) / "MediaLibrary.kmldb").string());
}

SQLite::Database inspect(const QString& path)
{
    return SQLite::Database(path.toStdString(), SQLite::OPEN_READWRITE);
}

std::int64_t scalar(SQLite::Database& db, const std::string& sql)
{
    SQLite::Statement query(db, sql);
    if (!query.executeStep())
        return -1;
    return query.getColumn(0).getInt64();
}

MLTrackItem makeTrack(const QString& path, const QString& title, const QString& artist, const QString& album,
                      const QString& genre, const QString& mediaType)
{
    MLTrackItem item;
    item.filePath = path;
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

bool makeAudioFile(const std::filesystem::path& path, const AudioTags& tags, double seconds)
{
    QStringList args{"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                     QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds)};
    auto meta = [&](const char* key, const QString& value) {
        if (!value.isEmpty())
            args << "-metadata" << QString("%1=%2").arg(key, value);
    };
    meta("title", tags.title);
    meta("artist", tags.artist);
    meta("album", tags.album);
    meta("genre", tags.genre);
    meta("date", tags.date);
    meta("track", tags.track);
    const QString ext = QString::fromStdString(path.extension().string());
    if (ext == ".mp3")
        args << "-c:a" << "libmp3lame" << "-b:a" << "128k";
    args << QString::fromStdString(path.string());
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", args);
    return ffmpeg.waitForFinished(30000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

} // namespace kavio::test
