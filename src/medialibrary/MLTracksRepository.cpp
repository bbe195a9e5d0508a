#include "medialibrary/MLTracksRepository.h"

#include "medialibrary/MLCommonRepository.h"
#include "medialibrary/MLColumnValues.h"
#include "medialibrary/MLConnection.h"
#include "medialibrary/MLDateText.h"
#include "medialibrary/MLIdList.h"
#include "platform/QtLogText.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <unordered_map>

namespace kavio {

namespace {

constexpr const char* selectTracks = "SELECT\n"
                                     "t.trackId, t.title, t.filePath, t.duration, t.comment, t.track, t.tracks, "
                                     "t.disc, t.discs, t.bitrate, t.frequency, t.playCount, t.rating, t.year, "
                                     "t.artistId, a.name as artistName, t.albumId, al.name as albumName, "
                                     "t.genreId, ge.name as genreName, t.mediaTypeId, mt.name as mediaType, "
                                     "t.addedAt, t.updatedAt, t.lastPlayed\n"
                                     "FROM tracks t\n"
                                     "LEFT JOIN artists a ON t.artistId = a.artistId\n"
                                     "LEFT JOIN albums al ON t.albumId = al.albumId\n"
                                     "LEFT JOIN genres ge ON t.genreId = ge.genreId\n"
                                     "LEFT JOIN mediaTypes mt ON t.mediaTypeId = mt.mediaTypeId";

constexpr const char* insertTrack =
    "    INSERT OR IGNORE INTO tracks (\n"
    "        title, filePath, duration, comment, track, tracks, disc, discs,\n"
    "        bitrate, frequency, year, artistId, albumId, genreId, mediaTypeId,\n"
    "        addedAt, updatedAt\n"
    "    ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,\n"
    "        datetime('now', 'localtime'), datetime('now', 'localtime'))";

constexpr const char* updateTrack =
    "    UPDATE tracks\n"
    "    SET\n"
    "    title = ?, comment = ?, track = ?, tracks = ?, disc = ?, discs = ?,\n"
    "    year = ?, artistId = ?, albumId = ?, genreId = ?, updatedAt = datetime('now', 'localtime')\n"
    "    WHERE trackId = ?";




void bindText(SQLite::Statement& statement, int index, const std::optional<QString>& text)
{
    if (text)
        statement.bind(index, text->toStdString());
    else
        statement.bind(index);
}

void bindInt(SQLite::Statement& statement, int index, const std::optional<std::int64_t>& value)
{
    if (value)
        statement.bind(index, static_cast<int64_t>(*value));
    else
        statement.bind(index);
}

// Parses the date columns of a fetch. Rows of one import share their date
// texts, so the last text parsed is remembered: parsing a local date-time
// is the dearest part of reading a row.
class DateColumnReader {
public:
    std::optional<QDateTime> read(const SQLite::Column& column)
    {
        if (!column.isText())
            return std::nullopt;
        const char* data = static_cast<const char*>(column.getBlob());
        const int size = column.getBytes();
        if (lastValid_ && size == static_cast<int>(lastText_.size()) && lastText_.compare(0, size, data, size) == 0)
            return last_;
        lastText_.assign(data, size);
        last_ = MLDateText::parse(QString::fromUtf8(data, size));
        lastValid_ = true;
        return last_;
    }

private:
    std::string lastText_;
    std::optional<QDateTime> last_;
    bool lastValid_ = false;
};

} // namespace

using MLColumnValues::optionalInt;
using MLColumnValues::optionalText;
using MLColumnValues::text;

MLTracksRepository::MLTracksRepository(std::shared_ptr<MLConnection> connection,
                                       std::shared_ptr<MLCommonRepository> common)
    : connection_(std::move(connection))
    , common_(std::move(common))
{
}

std::string MLTracksRepository::orderClause(MLSortType sortType, bool ascending)
{
    const std::string d = ascending ? "ASC" : "DESC";
    std::string primary;
    switch (sortType) {
    case MLSortType::artist:
        primary = "a.name " + d + ", al.name " + d;
        break;
    case MLSortType::album:
        primary = "al.name " + d;
        break;
    case MLSortType::genre:
        primary = "ge.name " + d + ", a.name " + d + ", al.name " + d;
        break;
    case MLSortType::mediaType:
        primary = "mt.name " + d + ", a.name " + d + ", al.name " + d;
        break;
    default:
        primary = std::string("t.") + rawValue(sortType) + " " + d;
        break;
    }
    return " ORDER BY " + primary + ", t.disc " + d + ", t.discs " + d + ", t.track " + d;
}

std::vector<MLTrackItem> MLTracksRepository::fetchTracks(const std::optional<QString>& query,
                                                         const std::vector<std::int64_t>& ids, MLSortType sortType,
                                                         bool ascending) const
{
    std::string sql = selectTracks;
    enum class Filter { none, ids, query } filter = Filter::none;
    if (!ids.empty()) {
        sql += " WHERE t.trackId IN (SELECT value FROM json_each(?))";
        filter = Filter::ids;
    } else if (query && !query->isEmpty()) {
        sql += " WHERE t.title LIKE ? OR a.name LIKE ?";
        filter = Filter::query;
    }
    sql += orderClause(sortType, ascending);

    auto held = connection_->lock();
    std::optional<SQLite::Statement> statement;
    try {
        statement.emplace(connection_->database(), sql);
        if (filter == Filter::ids) {
            statement->bind(1, idListJson(ids));
        } else if (filter == Filter::query) {
            const std::string pattern = ("%" + *query + "%").toStdString();
            statement->bind(1, pattern);
            statement->bind(2, pattern);
        }
    } catch (const SQLite::Exception&) {
        return {}; // a statement that can't be prepared gives no tracks
    }

    std::vector<MLTrackItem> result;
    DateColumnReader addedAt;
    DateColumnReader updatedAt;
    DateColumnReader lastPlayed;
    try {
        while (statement->executeStep()) {
            const SQLite::Statement& row = *statement;
            const SQLite::Column id = row.getColumn(0);
            const SQLite::Column path = row.getColumn(2);
            const SQLite::Column duration = row.getColumn(3);
            const SQLite::Column mediaType = row.getColumn(21);
            if (!id.isInteger() || !path.isText() || !duration.isInteger() || !mediaType.isText())
                continue;

            MLTrackItem item;
            item.trackId = id.getInt64();
            item.filePath = text(path);
            item.duration = duration.getInt64();
            item.mediaType = text(mediaType);
            item.title = optionalText(row.getColumn(1));
            item.comment = optionalText(row.getColumn(4));
            item.track = optionalInt(row.getColumn(5));
            item.tracks = optionalInt(row.getColumn(6));
            item.disc = optionalInt(row.getColumn(7));
            item.discs = optionalInt(row.getColumn(8));
            item.bitrate = optionalInt(row.getColumn(9));
            item.frequency = optionalInt(row.getColumn(10));
            item.playCount = optionalInt(row.getColumn(11));
            item.rating = optionalInt(row.getColumn(12));
            item.year = optionalText(row.getColumn(13));
            item.artist = optionalText(row.getColumn(15));
            item.album = optionalText(row.getColumn(17));
            item.genre = optionalText(row.getColumn(19));

            const char* dateNames[] = {"addedAt", "updatedAt"};
            DateColumnReader* readers[] = {&addedAt, &updatedAt};
            QDateTime* targets[] = {&item.addedAt, &item.updatedAt};
            for (int i = 0; i < 2; ++i) {
                const SQLite::Column column = row.getColumn(22 + i);
                if (const auto date = readers[i]->read(column)) {
                    *targets[i] = *date;
                } else {
                    *targets[i] = QDateTime::fromSecsSinceEpoch(0);
                    logger_.error("Can't read %@ of track %@: %@. It reads as 1970-01-01",
                                  {dateNames[i], item.trackId, column.isNull() ? std::string("NULL") : column.getString()});
                }
            }
            item.lastPlayed = lastPlayed.read(row.getColumn(24));
            result.push_back(std::move(item));
        }
    } catch (const SQLite::Exception& e) {
        logger_.error("Failed to fetch tracks: %@", {e.what()});
        return {};
    }
    return result;
}

void MLTracksRepository::saveTracks(const std::vector<MLTrackItem>& items, bool update)
{
    if (items.empty())
        return;
    const char* label = update ? "Update" : "Insert";
    std::unordered_map<QString, std::int64_t> artists, genres, albums, mediaTypes;

    // The id of a present, non-empty name (any name for media types), else nothing.
    auto nameId = [this](std::unordered_map<QString, std::int64_t>& cache, MLCommonItemType type,
                         const std::optional<QString>& name, bool allowEmpty) -> std::optional<std::int64_t> {
        if (!name || (name->isEmpty() && !allowEmpty))
            return std::nullopt;
        if (const auto it = cache.find(*name); it != cache.end())
            return it->second;
        const std::int64_t id = common_->getOrCreateId(type, *name);
        cache.emplace(*name, id);
        return id;
    };

    try {
        connection_->transaction([&] {
            SQLite::Statement statement(connection_->database(), update ? updateTrack : insertTrack);
            for (const MLTrackItem& item : items) {
                try {
                    statement.tryReset();
                    statement.clearBindings();
                    const auto artistId = nameId(artists, MLCommonItemType::artist, item.artist, false);
                    const auto genreId = nameId(genres, MLCommonItemType::genre, item.genre, false);
                    const auto albumId = nameId(albums, MLCommonItemType::album, item.album, false);
                    if (update) {
                        bindText(statement, 1, item.title);
                        bindText(statement, 2, item.comment);
                        bindInt(statement, 3, item.track);
                        bindInt(statement, 4, item.tracks);
                        bindInt(statement, 5, item.disc);
                        bindInt(statement, 6, item.discs);
                        bindText(statement, 7, item.year);
                        bindInt(statement, 8, artistId);
                        bindInt(statement, 9, albumId);
                        bindInt(statement, 10, genreId);
                        statement.bind(11, static_cast<int64_t>(item.trackId));
                    } else {
                        const auto mediaTypeId =
                            nameId(mediaTypes, MLCommonItemType::mediaType, item.mediaType, true);
                        bindText(statement, 1, item.title);
                        statement.bind(2, item.filePath.toStdString());
                        statement.bind(3, static_cast<int64_t>(item.duration));
                        bindText(statement, 4, item.comment);
                        bindInt(statement, 5, item.track);
                        bindInt(statement, 6, item.tracks);
                        bindInt(statement, 7, item.disc);
                        bindInt(statement, 8, item.discs);
                        bindInt(statement, 9, item.bitrate);
                        bindInt(statement, 10, item.frequency);
                        bindText(statement, 11, item.year);
                        bindInt(statement, 12, artistId);
                        bindInt(statement, 13, albumId);
                        bindInt(statement, 14, genreId);
                        bindInt(statement, 15, mediaTypeId);
                    }
                    statement.exec();
                } catch (const SQLite::Exception& e) {
                    logger_.error("%@ item error. Item path: %@. Error: %@", {label, item.filePath, e.what()});
                }
            }
        });
    } catch (const SQLite::Exception& e) {
        logger_.error("%@ items error: %@", {label, e.what()});
    }
}

void MLTracksRepository::deleteTracks(const std::vector<std::int64_t>& ids)
{
    if (ids.empty())
        return;
    auto held = connection_->lock();
    try {
        SQLite::Statement statement(connection_->database(),
                                    "DELETE FROM tracks WHERE trackId IN (SELECT value FROM json_each(?))");
        statement.bind(1, idListJson(ids));
        statement.exec();
    } catch (const SQLite::Exception& e) {
        logger_.error("Failed to delete items: %@", {e.what()});
    }
}

} // namespace kavio
