// SPDX-License-Identifier: GPL-3.0-or-later
#include "MLTestSupport.h"

#include "medialibrary/MLCollation.h"
#include "foundation/TextCollator.h"
#include "medialibrary/MLCommonRepository.h"
#include "medialibrary/MLDatabase.h"
#include "medialibrary/MLDatabaseMigrations.h"
#include "medialibrary/MLMGInitialSchema.h"
#include "medialibrary/MLMGNameIndexes.h"
#include "medialibrary/MLMGSearchTexts.h"
#include "medialibrary/MLMGSortKeys.h"
#include "medialibrary/MLMGTitleOrderIndex.h"
#include "medialibrary/MLOpenError.h"
#include "medialibrary/MLPlaylistRepository.h"
#include "medialibrary/MLTracksRepository.h"
#include "fixtures/hostile/HostileFiles.h"
#include "support/TestEnvironment.h"

#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <QFile>

#include <fstream>
#include <map>
#include <unistd.h>

namespace kavio {
namespace {

using test::inspect;
using test::newLibraryPath;
using test::scalar;

// An unreadable file and an empty one both give an empty array, so equal results prove something
// only when the first read is known to hold bytes. ForeignTablesAreRefusedAndTheFileKeptAsItWas
// asserts that before it compares.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// name -> "type|notnull|default|pk" of every column, in order.
std::vector<std::string> columnsOf(SQLite::Database& db, const std::string& table)
{
    std::vector<std::string> columns;
    SQLite::Statement query(db, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)");
    query.bind(1, table);
    while (query.executeStep()) {
        // The five values are joined by single spaces. A column without a default reads as NULL,
        // which becomes empty text, so two spaces follow each other: a required name column gives
        // "name TEXT 1  0", and the 0 at the end says it's not part of the primary key.
        columns.push_back(query.getColumn(0).getString() + " " + query.getColumn(1).getString() + " " +
                          query.getColumn(2).getString() + " " + query.getColumn(3).getString() + " " +
                          query.getColumn(4).getString());
    }
    return columns;
}

// "from->table(to) on_delete" for every foreign key of a table, in declaration order.
std::vector<std::string> foreignKeysOf(SQLite::Database& db, const std::string& table)
{
    std::vector<std::string> keys;
    // SQLite numbers the foreign keys of a table from the last declared to the first, so the
    // descending id brings back the order of declaration. The quoted column names are SQL
    // keywords.
    SQLite::Statement query(db, "SELECT \"from\", \"table\", \"to\", on_delete FROM pragma_foreign_key_list(?) "
                                "ORDER BY id DESC");
    query.bind(1, table);
    while (query.executeStep()) {
        keys.push_back(query.getColumn(0).getString() + "->" + query.getColumn(1).getString() + "(" +
                       query.getColumn(2).getString() + ") " + query.getColumn(3).getString());
    }
    return keys;
}

// Maps the name of each object to the table it belongs to; a table maps to itself. The filter
// drops what SQLite makes for itself, such as sqlite_sequence and the automatic indexes of UNIQUE
// constraints, so the callers list just what the schema names.
std::map<std::string, std::string> namedObjects(SQLite::Database& db, const std::string& type)
{
    std::map<std::string, std::string> objects;
    SQLite::Statement query(db, "SELECT name, tbl_name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%'");
    query.bind(1, type);
    while (query.executeStep())
        objects[query.getColumn(0).getString()] = query.getColumn(1).getString();
    return objects;
}

// Checks a fresh library twice: by the log of its opening and by what a second connection finds in
// the file afterwards.
TEST(MLDatabase, NewFileGetsTheSchemaAndOneMigrationRecord)
{
    const QString path = newLibraryPath();
    test::LogCapture capture;
    {
        // The block closes the library before the file is inspected. The capture has to exist by
        // then, since the messages are logged while the constructor runs.
        MLDatabase database(path);
    }
    EXPECT_TRUE(capture.contains("Begin migrations"));
    EXPECT_TRUE(capture.contains("All migrations completed"));

    SQLite::Database db = inspect(path);
    // The maps are compared whole, so a table too many fails the test as much as a missing one. A
    // migration that adds a table needs an entry here.
    const std::map<std::string, std::string> tables{{"albums", "albums"},
                                                    {"artists", "artists"},
                                                    {"genres", "genres"},
                                                    {"mediaTypes", "mediaTypes"},
                                                    {"playlistItem", "playlistItem"},
                                                    {"playlists", "playlists"},
                                                    {"schema_migrations", "schema_migrations"},
                                                    {"sortKeys", "sortKeys"},
                                                    {"tracks", "tracks"}};
    EXPECT_EQ(namedObjects(db, "table"), tables);
    // The name columns have no index listed here: idx_artists_name and idx_albums_name must be
    // gone after the last migration, and the automatic indexes are filtered out by namedObjects.
    const std::map<std::string, std::string> indexes{{"idx_tracks_artistId", "tracks"},
                                                     {"idx_tracks_albumId", "tracks"},
                                                     {"idx_tracks_titleKey", "tracks"},
                                                     {"idx_playlistItem_playlistId", "playlistItem"}};
    EXPECT_EQ(namedObjects(db, "index"), indexes);

    // One record for each migration the program runs. A new migration changes this number here and
    // in the other tests that count the records, and moves the highest version checked below.
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM schema_migrations"), 5);
    EXPECT_EQ(scalar(db, "SELECT MIN(version) FROM schema_migrations"), 20252012230000);
    EXPECT_EQ(scalar(db, "SELECT MAX(version) FROM schema_migrations"), MLMGSearchTexts::schemaVersion);
    // Even a library without rows records the collation of its keys, so the next opening has
    // something to compare with.
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM sortKeys"), 1);
    // The 1 is NOT NULL and the 0 says that version is no primary key. A UNIQUE constraint doesn't
    // show in this listing.
    EXPECT_EQ(columnsOf(db, "schema_migrations"), std::vector<std::string>{"version INTEGER 1  0"});

    // WAL mode is stored in the database file itself, so a later connection reports it although it
    // didn't set it.
    SQLite::Statement mode(db, "PRAGMA journal_mode");
    ASSERT_TRUE(mode.executeStep());
    EXPECT_EQ(mode.getColumn(0).getString(), "wal");
}

TEST(MLDatabase, TablesHaveTheirColumnsAndForeignKeys)
{
    const QString path = newLibraryPath();
    {
        MLDatabase database(path);
    }
    SQLite::Database db = inspect(path);

    // The four tables of names share one shape and differ just in the name of their key, so one
    // loop checks them.
    for (const auto& [table, key] : std::vector<std::pair<std::string, std::string>>{
             {"artists", "artistId"}, {"albums", "albumId"}, {"genres", "genreId"}, {"mediaTypes", "mediaTypeId"}}) {
        SCOPED_TRACE(table);
        // For artists the first entry becomes "artistId INTEGER 0  1": not declared NOT NULL, no
        // default, first column of the primary key. sortKey and searchName may be NULL, which lets
        // a migration add them to a table that already has rows.
        const std::vector<std::string> columns{key + " INTEGER 0  1", "name TEXT 1  0", "sortKey BLOB 0  0",
                                               "searchName TEXT 0  0"};
        EXPECT_EQ(columnsOf(db, table), columns);
        EXPECT_TRUE(foreignKeysOf(db, table).empty());
    }
    // The comparison includes the order. SQLite's ADD COLUMN appends, so a column added by a later
    // migration belongs at the end of this list, as titleKey, titleSearch and pathSearch do.
    EXPECT_EQ(columnsOf(db, "tracks"), (std::vector<std::string>{"trackId INTEGER 0  1",
                                                                 "title TEXT 0  0",
                                                                 "artistId INTEGER 0  0",
                                                                 "albumId INTEGER 0  0",
                                                                 "genreId INTEGER 0  0",
                                                                 "mediaTypeId INTEGER 0  0",
                                                                 "filePath TEXT 1  0",
                                                                 "duration INTEGER 1  0",
                                                                 "comment TEXT 0  0",
                                                                 "track INTEGER 0  0",
                                                                 "tracks INTEGER 0  0",
                                                                 "disc INTEGER 0  0",
                                                                 "discs INTEGER 0  0",
                                                                 "bitrate INTEGER 0  0",
                                                                 "frequency INTEGER 0  0",
                                                                 "playCount INTEGER 0  0",
                                                                 "rating INTEGER 0  0",
                                                                 "year TEXT 0  0",
                                                                 "addedAt DATETIME 1 CURRENT_TIMESTAMP 0",
                                                                 "updatedAt DATETIME 1 CURRENT_TIMESTAMP 0",
                                                                 "lastPlayed DATETIME 0  0",
                                                                 "titleKey BLOB 0  0",
                                                                 "titleSearch TEXT 0  0",
                                                                 "pathSearch TEXT 0  0"}));
    // Deleting an artist takes its tracks along, while NO ACTION makes the deletion of an album,
    // genre or media type fail as long as a track refers to it. DeletesCascadeAsDeclared tries
    // both.
    EXPECT_EQ(foreignKeysOf(db, "tracks"),
              (std::vector<std::string>{"artistId->artists(artistId) CASCADE", "albumId->albums(albumId) NO ACTION",
                                        "genreId->genres(genreId) NO ACTION",
                                        "mediaTypeId->mediaTypes(mediaTypeId) NO ACTION"}));
    EXPECT_EQ(columnsOf(db, "playlists"), (std::vector<std::string>{"playlistId INTEGER 0  1", "name TEXT 1  0"}));
    // An entry must belong to a playlist, but its trackId may be NULL, so a playlist can hold a
    // bare path that is no track of the library.
    EXPECT_EQ(columnsOf(db, "playlistItem"),
              (std::vector<std::string>{"itemId INTEGER 0  1", "playlistId INTEGER 1  0", "trackId INTEGER 0  0",
                                        "item TEXT 0  0", "position INTEGER 1  0"}));
    EXPECT_EQ(foreignKeysOf(db, "playlistItem"), (std::vector<std::string>{"playlistId->playlists(playlistId) CASCADE",
                                                                           "trackId->tracks(trackId) CASCADE"}));
    // Every key is AUTOINCREMENT: SQLite keeps a sequence row per table once used.
    SQLite::Statement sql(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND sql LIKE "
                              "'%INTEGER PRIMARY KEY AUTOINCREMENT%'");
    ASSERT_TRUE(sql.executeStep());
    // Seven of the nine tables: artists, albums, genres, mediaTypes, tracks, playlists and
    // playlistItem. schema_migrations and sortKeys have no such key. The pattern is matched
    // against the stored CREATE text, so the wording and spacing in the schema count.
    EXPECT_EQ(sql.getColumn(0).getInt(), 7);
}

// A second opening must find all versions recorded and leave the file's schema alone.
TEST(MLDatabase, ReopeningRunsNoMigration)
{
    const QString path = newLibraryPath();
    {
        MLDatabase database(path);
    }
    // Made after the first opening, whose migration messages would otherwise be in the capture and
    // fail the checks below.
    test::LogCapture capture;
    {
        MLDatabase database(path);
    }
    EXPECT_FALSE(capture.contains("Begin migrations"));
    EXPECT_FALSE(capture.contains("All migrations completed"));
    SQLite::Database db = inspect(path);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM schema_migrations"), 5);
}

// The file claims that all migrations have run but holds none of the library's tables. If one ran
// all the same, its tables or its failure would show.
TEST(MLDatabase, RecordedMigrationRunsNoSchemaStatement)
{
    const QString path = newLibraryPath();
    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // The list needs the version of every migration of the program. One left out would count
        // as pending and run against tables that don't exist.
        db.exec("CREATE TABLE schema_migrations (version INTEGER NOT NULL UNIQUE);"
                "INSERT INTO schema_migrations VALUES (20252012230000);"
                "INSERT INTO schema_migrations VALUES (20261219140000);"
                "INSERT INTO schema_migrations VALUES (20261219170000);"
                "INSERT INTO schema_migrations VALUES (20261219200000);"
                "INSERT INTO schema_migrations VALUES (20270108120000);"
                "CREATE TABLE sortKeys (collation TEXT NOT NULL)");
        // The recorded collation must match the locale opened below. With another one the library
        // would make its keys again, and there are no tracks or artists tables to make them for.
        SQLite::Statement keys(db, "INSERT INTO sortKeys VALUES (?)");
        keys.bind(1, TextCollator("en_US").identity().toStdString());
        keys.exec();
    }
    {
        MLDatabase database(path, "en_US");
    }
    SQLite::Database db = inspect(path);
    // This count has no filter for SQLite's own tables, so it would also notice the
    // sqlite_sequence table that comes with the first AUTOINCREMENT table. The two are
    // schema_migrations and sortKeys.
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), 2);
}

// A library made before the sort keys: the new columns are added, and the
// rows it holds get their keys on the first open.
TEST(MLDatabase, OlderLibraryGetsSortKeysForItsRows)
{
    const QString path = newLibraryPath();
    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // Running the first migration alone, without MLDatabase, leaves a file with the oldest
        // schema and a single version recorded.
        MLDatabaseMigrations(db, {std::make_shared<MLMGInitialSchema>()}).run();
        db.exec("INSERT INTO artists (name) VALUES ('\xC3\x98ystein'), ('Oscar'), ('Peter');"
                "INSERT INTO mediaTypes (name) VALUES ('MP3');"
                "INSERT INTO tracks (title, artistId, mediaTypeId, filePath, duration) VALUES "
                "('\xC3\x98ya', 1, 1, '/1.mp3', 1), ('Oslo', 2, 1, '/2.mp3', 1), ('Paris', 3, 1, '/3.mp3', 1), "
                "(NULL, NULL, 1, '/4.mp3', 1);");
    }
    {
        MLDatabase database(path, "nb_NO");
        // Gives the titles in the order the library returns them, with "-" for a track without
        // one, so that the order can be compared as plain texts.
        auto titles = [&](MLSortType sort) {
            std::vector<QString> result;
            for (const auto& track : database.tracks().fetchTracks(std::nullopt, {}, sort, true))
                result.push_back(track.title.value_or("-"));
            return result;
        };
        const std::vector<QString> norwegian{"-", "Oslo", "Paris", QString::fromUtf8("\xC3\x98ya")};
        EXPECT_EQ(titles(MLSortType::title), norwegian);
        EXPECT_EQ(titles(MLSortType::artist), norwegian);
    }
    SQLite::Database db = inspect(path);
    // Counts the rows that break the rule, so 0 means that each titled track has both values.
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM tracks WHERE title IS NOT NULL AND (titleKey IS NULL OR titleSearch IS "
                         "NULL)"),
              0);
    // The untitled row's key and search text are those of its file's name,
    // the title the library shows; every path has its search text.
    EXPECT_EQ(scalar(db, "SELECT typeof(titleKey) = 'blob' AND length(titleKey) > 0 AND titleSearch = '4' FROM tracks "
                         "WHERE title IS NULL"),
              1);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM tracks WHERE pathSearch IS NULL"), 0);
    // The name tables are filled in the same way, including the media type, which has no sort of
    // its own in this test.
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM artists WHERE sortKey IS NULL OR searchName IS NULL"), 0);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM mediaTypes WHERE sortKey IS NULL OR searchName IS NULL"), 0);
    // The file started with one record; opening it added the other four.
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM schema_migrations"), 5);
}

// A library made by the schema before the name indexes went: it keeps its
// rows and ids, lookups by name still find them through the UNIQUE
// constraint's own index (no name is stored twice), and the queries of the
// songs list still walk their indexes.
TEST(MLDatabase, NameIndexesGoAndTheRestStays)
{
    const QString path = newLibraryPath();
    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // Stops at the schema that still has the name indexes: MLMGNameIndexes and MLMGSearchTexts
        // are left for MLDatabase to run.
        MLDatabaseMigrations(db, {std::make_shared<MLMGInitialSchema>(), std::make_shared<MLMGSortKeys>(),
                                  std::make_shared<MLMGTitleOrderIndex>()})
            .run();
        db.exec("INSERT INTO artists (name) VALUES ('Queen'), ('Abba');"
                "INSERT INTO albums (name) VALUES ('Jazz');"
                "INSERT INTO mediaTypes (name) VALUES ('MP3');"
                "INSERT INTO tracks (title, artistId, albumId, mediaTypeId, filePath, duration) VALUES "
                "('Mustapha', 1, 1, 1, '/1.mp3', 1), ('Waterloo', 2, NULL, 1, '/2.mp3', 1)");
        // Makes sure the two indexes are there at first. Without this check, finding none at the
        // end would prove nothing.
        EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('idx_artists_name', "
                             "'idx_albums_name')"),
                  2);
    }
    {
        MLDatabase database(path, "en_US");
        // Queen and Jazz must be found as the rows they already are, so both return the id 1 they
        // got on insertion. Queen II is new and gets 3, after Queen with 1 and Abba with 2.
        EXPECT_EQ(database.common().getOrCreateId(MLCommonItemType::artist, "Queen"), 1);
        EXPECT_EQ(database.common().getOrCreateId(MLCommonItemType::album, "Jazz"), 1);
        EXPECT_EQ(database.common().getOrCreateId(MLCommonItemType::artist, "Queen II"), 3);
        // Saving a track goes through the lookup by name as well: it must attach to the existing
        // artist and album, which the counts below confirm.
        database.tracks().saveTracks({test::makeTrack("/3.mp3", "Bicycle", "Queen", "Jazz")}, false);
        std::vector<QString> artists;
        for (const auto& track : database.tracks().fetchTracks(std::nullopt, {}, MLSortType::artist, true))
            artists.push_back(track.artist.value_or("-"));
        // Waterloo belongs to Abba; Mustapha and the new Bicycle belong to Queen. The rows
        // inserted without keys sort correctly beside the one saved through the repository.
        EXPECT_EQ(artists, (std::vector<QString>{"Abba", "Queen", "Queen"}));
    }
    SQLite::Database db = inspect(path);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('idx_artists_name', 'idx_albums_name')"),
              0);
    // Queen, Abba and Queen II. A fourth row would mean that a lookup had missed an existing name.
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM artists"), 3);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM albums"), 1);
    // Mustapha from the old file and Bicycle from the save above share both ids.
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM tracks WHERE artistId = 1 AND albumId = 1"), 2);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM schema_migrations WHERE version = " +
                             std::to_string(MLMGNameIndexes::schemaVersion)),
              1);
    EXPECT_THROW(db.exec("INSERT INTO artists (name) VALUES ('Abba')"), SQLite::Exception); // still UNIQUE

    // Pairs a query with the index its plan must name.
    struct Plan {
        const char* query;
        const char* uses; // a step of the plan walks this index
    };
    // SQLite names the index behind the first UNIQUE constraint of a table
    // sqlite_autoindex_<table>_1. The expected texts begin at INDEX so that they match both "USING
    // INDEX" and "USING COVERING INDEX".
    const Plan plans[] = {
        {"SELECT artistId FROM artists WHERE name = 'Queen'", "INDEX sqlite_autoindex_artists_1"},
        {"SELECT albumId FROM albums WHERE name = 'Jazz'", "INDEX sqlite_autoindex_albums_1"},
        {"SELECT genreId FROM genres WHERE name = 'Rock'", "INDEX sqlite_autoindex_genres_1"},
        {"SELECT trackId FROM tracks WHERE filePath = '/1.mp3'", "INDEX sqlite_autoindex_tracks_1"},
        {"SELECT trackId FROM tracks ORDER BY titleKey, disc, discs, track, trackId LIMIT 256",
         "INDEX idx_tracks_titleKey"},
        {"SELECT trackId FROM tracks WHERE artistId = 1", "INDEX idx_tracks_artistId"},
        {"SELECT trackId FROM tracks WHERE albumId = 1", "INDEX idx_tracks_albumId"},
    };
    for (const Plan& plan : plans) {
        // EXPLAIN QUERY PLAN describes the query without running it, so it doesn't matter that no
        // genre called Rock exists. Column 3 holds the readable text of a step.
        SQLite::Statement explain(db, std::string("EXPLAIN QUERY PLAN ") + plan.query);
        std::string steps;
        while (explain.executeStep())
            steps += explain.getColumn(3).getString() + "; ";
        EXPECT_NE(steps.find(plan.uses), std::string::npos) << plan.query << ": " << steps;
        // A temporary B-tree in the plan means that SQLite sorts the rows itself. For the songs
        // list that would read the whole table before the first of the 256 rows, instead of taking
        // them in index order.
        EXPECT_EQ(steps.find("TEMP B-TREE"), std::string::npos) << plan.query << ": " << steps;
    }
}

// The keys follow the locale: opened for another one, the file's keys are
// made again and the same rows sort the other way.
TEST(MLDatabase, AnotherLocaleMakesTheKeysAgain)
{
    // The same file is opened three times, and each block closes it before the next opens it. The
    // third opening shows that the change works in both directions.
    const QString path = newLibraryPath();
    const QString oe = QString::fromUtf8("\xC3\x98ya");
    // The titles are dereferenced without a check, as each track saved in this test has one.
    auto titles = [](MLDatabase& database) {
        std::vector<QString> result;
        for (const auto& track : database.tracks().fetchTracks(std::nullopt, {}, MLSortType::title, true))
            result.push_back(*track.title);
        return result;
    };
    {
        MLDatabase database(path, "en_US");
        database.tracks().saveTracks(
            {test::makeTrack("/1.mp3", oe), test::makeTrack("/2.mp3", "Paris"), test::makeTrack("/3.mp3", "Nice")},
            false);
        EXPECT_EQ(titles(database), (std::vector<QString>{"Nice", oe, "Paris"}));
    }
    {
        MLDatabase database(path, "nb_NO");
        EXPECT_EQ(titles(database), (std::vector<QString>{"Nice", "Paris", oe}));
    }
    {
        MLDatabase database(path, "en_US");
        EXPECT_EQ(titles(database), (std::vector<QString>{"Nice", oe, "Paris"}));
    }
}

// A library whose keys are current opens, sorts and finds ASCII texts
// without loading the collation (its stamp says so); a search beyond ASCII
// loads it.
TEST(MLDatabase, CurrentKeysNeedNoCollationToOpenAndSort)
{
    const QString path = newLibraryPath();
    const QString oe = QString::fromUtf8("\xC3\x98ya");
    {
        // A new file has no keys yet, so this opening and the save have to load the collation. The
        // block then leaves a file whose record matches nb_NO.
        MLDatabase database(path, "nb_NO");
        database.tracks().saveTracks({test::makeTrack("/1.mp3", oe, "Abba"),
                                      test::makeTrack("/2.mp3", "Paris", "Queen"), test::makeTrack("/3.mp3", "Nice")},
                                     false);
        EXPECT_TRUE(database.collationOpen());
    }
    // This library stays open to the end, so collationOpen tells step by step which operation
    // loads the collation.
    MLDatabase database(path, "nb_NO");
    EXPECT_FALSE(database.collationOpen());
    for (const MLSortType sort : {MLSortType::title, MLSortType::artist}) {
        std::vector<QString> titles;
        for (const auto& track : database.tracks().fetchTracks(std::nullopt, {}, sort, true))
            titles.push_back(*track.title);
        const std::vector<QString> expected = sort == MLSortType::title ? std::vector<QString>{"Nice", "Paris", oe}
                                                                        : std::vector<QString>{"Nice", oe, "Paris"};
        EXPECT_EQ(titles, expected);
    }
    // "PAR" finds Paris although the case differs, and the check after it shows that folding ASCII
    // letters needs no collation.
    EXPECT_EQ(database.tracks().fetchTracks(QStringLiteral("PAR"), {}, MLSortType::title, true).size(), 1u);
    EXPECT_FALSE(database.collationOpen());
    EXPECT_EQ(database.tracks().fetchTracks(QString::fromUtf8("\xC3\xB8"), {}, MLSortType::title, true).size(), 1u);
    EXPECT_TRUE(database.collationOpen());
}

// What the library finds recorded beside its keys decides whether they are
// made again: its own stamp and the identity of the collation it opens (as
// earlier versions recorded it) keep them; anything else remakes them.
TEST(MLDatabase, RecordedCollationDecidesWhetherKeysAreMadeAgain)
{
    // One content of the sortKeys table, given as its rows, and whether the keys in the file must
    // survive the opening.
    struct Case {
        const char* name;
        std::vector<std::string> recorded;
        bool kept;
    };
    // The stamp is the text the library writes now; the identity is the form that is also
    // accepted. Both are computed here, since they depend on the ICU the test runs with.
    const std::string stamp = TextCollator("en_US").stamp().toStdString();
    const std::string identity = TextCollator("en_US").identity().toStdString();
    // The two last \"correct\" looking cases differ in number, not in text: a single stamp keeps
    // the keys, but two equal ones don't, so the record has to be exactly one row. A collation
    // that orders numbers differently is another collation, even for the same locale.
    const Case cases[] = {
        {"its stamp", {stamp}, true},
        {"its identity", {identity}, true},
        {"another locale's stamp", {TextCollator("nb_NO").stamp().toStdString()}, false},
        {"another locale's identity", {TextCollator("nb_NO").identity().toStdString()}, false},
        {"the queue's order of numbers", {TextCollator("en_US", true).stamp().toStdString()}, false},
        {"another ICU's stamp", {"en_US;icu 1.0;unicode 1.0"}, false},
        {"nothing", {}, false},
        {"two records", {stamp, stamp}, false},
        {"garbage", {"\x01\x02"}, false},
    };
    // Each case has a library file of its own, so what one records can't affect the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = newLibraryPath();
        {
            MLDatabase database(path, "en_US");
            database.tracks().saveTracks(
                {test::makeTrack("/1.mp3", "Alpha", "Abba"), test::makeTrack("/2.mp3", "Beta", "Queen")}, false);
        }
        {
            // Keys that order the rows backwards, as no collation would.
            SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
            // Alpha and Abba get the byte 7a, Beta and Queen 61, so Beta comes first as long as
            // these keys are in use. The order of the rows thus tells whether the keys were kept.
            // The old record is deleted to make room for that of the case.
            db.exec("UPDATE tracks SET titleKey = CASE title WHEN 'Alpha' THEN x'7a' ELSE x'61' END;"
                    "UPDATE artists SET sortKey = CASE name WHEN 'Abba' THEN x'7a' ELSE x'61' END;"
                    "DELETE FROM sortKeys");
            // The case "nothing" has no texts, so its table stays empty.
            for (const std::string& text : c.recorded) {
                SQLite::Statement insert(db, "INSERT INTO sortKeys VALUES (?)");
                insert.bind(1, text);
                insert.exec();
            }
        }
        MLDatabase database(path, "en_US");
        for (const MLSortType sort : {MLSortType::title, MLSortType::artist}) {
            std::vector<QString> titles;
            for (const auto& track : database.tracks().fetchTracks(std::nullopt, {}, sort, true))
                titles.push_back(*track.title);
            // Kept keys give the reversed order, Beta before Alpha; keys made again give the
            // alphabetical one. Titles and artists were both reversed, so both sorts show the
            // same.
            EXPECT_EQ(titles,
                      c.kept ? (std::vector<QString>{"Beta", "Alpha"}) : (std::vector<QString>{"Alpha", "Beta"}));
        }
        SQLite::Database db = inspect(path);
        // However many rows the case started with, none, one or two, a single one is left after
        // opening.
        EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM sortKeys"), 1);
        SQLite::Statement recorded(db, "SELECT collation FROM sortKeys");
        ASSERT_TRUE(recorded.executeStep());
        // The record is the stamp in each case. A file that held the identity keeps its keys but
        // has its record replaced.
        EXPECT_EQ(recorded.getColumn(0).getString(), stamp);
    }
}

// A migration that creates a table and then fails.
class FailingMigration : public MLMigration {
public:
    // This version isn't in the file's records, so the migration is pending.
    std::int64_t version() const override { return 20300101000000; }
    void migrate(SQLite::Database& database) const override
    {
        // The first statement succeeds and the second is a syntax error that throws. There is thus
        // a finished change to roll back, and the table halfway shows whether that happened.
        database.exec("CREATE TABLE halfway (x INTEGER)");
        database.exec("CREATE TABLE broken (");
    }
};

// Uses the migration runner directly on a finished library, so that a failing migration can be put
// in its list.
TEST(MLDatabase, FailedMigrationLeavesTheFileAsItWasAndIsRetried)
{
    const QString path = newLibraryPath();
    {
        MLDatabase database(path);
    }
    SQLite::Database db = inspect(path);
    test::LogCapture capture;
    // The initial schema is already recorded in this file, so FailingMigration is the one that
    // runs.
    MLDatabaseMigrations migrations(db, {std::make_shared<MLMGInitialSchema>(), std::make_shared<FailingMigration>()});
    // The error must reach the caller of run. The log then shows a beginning but no completion.
    EXPECT_THROW(migrations.run(), SQLite::Exception);
    EXPECT_TRUE(capture.contains("Begin migrations"));
    EXPECT_FALSE(capture.contains("All migrations completed"));
    // The CREATE TABLE that succeeded is gone too, so a migration's statements take effect
    // together or not at all.
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'halfway'"), 0);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM schema_migrations"), 5); // the program's five, not the failed one
    // The failed version left no record, so the same object tries it again and throws again.
    EXPECT_THROW(migrations.run(), SQLite::Exception); // still pending
}

TEST(MLDatabase, NotADatabaseIsRefusedAndKept)
{
    const QString path = newLibraryPath();
    {
        std::ofstream out(path.toStdString(), std::ios::binary);
        // A SQLite file begins with a fixed text in its first 16 bytes, and this one begins
        // otherwise. The lines that follow make it about 1.7 KB, well beyond the 100 bytes of a
        // database header.
        out << "This is a text file and no SQLite database. It holds the user's notes.\n";
        for (int i = 0; i < 200; ++i)
            out << "line " << i << '\n';
    }
    const QByteArray before = fileBytes(path);
    // The refusal comes from SQLite itself, so it's a SQLite::Exception and not the library's own
    // MLOpenError.
    EXPECT_THROW(MLDatabase database(path), SQLite::Exception);
    EXPECT_EQ(fileBytes(path), before);
}

// Files of other programs that hold a table named as one of ours: each is
// refused, and left byte for byte as it was, with no table added.
TEST(MLDatabase, ForeignTablesAreRefusedAndTheFileKeptAsItWas)
{
    // A valid SQLite file made elsewhere, with the name of the table that must appear in the
    // message.
    struct Case {
        const char* name;
        const char* schema;
        const char* table; // named in the refusal
    };
    // The cases differ in how close they come to the library's own tables: the second has several
    // of the right columns and still lacks others. In the last, notes is no concern of the
    // library, and the refusal is due to playlists.
    const Case cases[] = {
        {"tracks of a tracker",
         "CREATE TABLE tracks (id INTEGER PRIMARY KEY, latitude REAL, longitude REAL);"
         "INSERT INTO tracks VALUES (1, 59.9, 10.7);",
         "tracks"},
        {"tracks with a title only",
         "CREATE TABLE tracks (title TEXT, artistId INTEGER, albumId INTEGER,"
         " genreId INTEGER, mediaTypeId INTEGER);"
         "INSERT INTO tracks (title) VALUES ('kept');",
         "tracks"},
        {"artists of a gallery", "CREATE TABLE artists (painter TEXT); INSERT INTO artists VALUES ('Munch');",
         "artists"},
        {"an unrelated table beside a foreign playlist table",
         "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('keep me');"
         "CREATE TABLE playlists (id INTEGER PRIMARY KEY, title TEXT);",
         "playlists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = newLibraryPath();
        {
            SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            db.exec(c.schema);
        }
        // Read after the connection that made the file has closed, so the bytes are final.
        const QByteArray before = fileBytes(path);
        ASSERT_FALSE(before.isEmpty());
        // A try block instead of EXPECT_THROW, because the message is checked too. ADD_FAILURE
        // doesn't leave the test, so the checks of the file still run if the opening succeeds.
        try {
            MLDatabase database(path);
            ADD_FAILURE() << "a file of another program was opened";
        } catch (const MLOpenError& e) {
            // The name is searched with its quotation marks, so a message that just uses the word
            // tracks in a sentence doesn't pass.
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.table + "\""), std::string::npos) << e.what();
        }
        EXPECT_EQ(fileBytes(path), before);
        // Files left beside the database would show that the opening had begun to write. Switching
        // to WAL alone would also change the header and fail the comparison above.
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(QFile::exists(path + suffix)) << suffix;
        // Opened read-only, so the check itself can't change the file.
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
        EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'schema_migrations'"), 0);
        EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_tracks_title'"), 0);
    }
}

// A file with a migration this program doesn't know must be left alone, as its tables may have a
// form the program can't handle.
TEST(MLDatabase, NewerLibraryIsRefusedUntouched)
{
    const QString path = newLibraryPath();
    {
        MLDatabase database(path);
        database.tracks().saveTracks({test::makeTrack("/music/a.mp3", "A")}, false);
    }
    {
        SQLite::Database db = inspect(path);
        // This version is higher than any the program has, which is what marks the file as newer.
        db.exec("INSERT INTO schema_migrations VALUES (20991231000000)");
        // In WAL mode the insert is first written to the journal. The checkpoint moves it into the
        // main file and empties the journal, so the bytes read next already hold the record and
        // nothing is left to be moved later.
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    const QByteArray before = fileBytes(path);
    try {
        MLDatabase database(path);
        // FAIL ends the test here, unlike ADD_FAILURE.
        FAIL() << "a newer library file was opened";
    } catch (const MLOpenError& e) {
        EXPECT_NE(std::string(e.what()).find("newer version"), std::string::npos) << e.what();
    }
    EXPECT_EQ(fileBytes(path), before);
    SQLite::Database db = inspect(path);
    // The track saved at the start is still readable through a plain connection, so the refusal
    // cost no data.
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM tracks"), 1);
}

TEST(MLDatabase, UnwritableLocationFailsConstruction)
{
    // A folder that can't hold files, whoever runs the test: its "parent" is a regular file.
    const auto dir = test::makeTempDir("ro");
    // The stream is a temporary, closed at the end of the statement, so the file exists before the
    // next line uses it as a folder.
    std::ofstream(dir / "plain-file") << "x";
    const QString below = QString::fromStdString((dir / "plain-file" / "MediaLibrary.kmldb").string());
    // A regular file can't have entries below it, so creating the library fails for root as well.
    EXPECT_THROW(MLDatabase database(below), SQLite::Exception);
    // A folder as the library path.
    EXPECT_THROW(MLDatabase database(QString::fromStdString(dir.string())), std::exception);
}

// The library file and its journals, as every saved file: a link to a
// library elsewhere is opened there (its journals beside it); a link that
// leads nowhere or to a FIFO becomes a new library file of its own, the
// FIFO untouched; a journal that is a link to a FIFO is removed, one that is
// a folder refuses the library.
TEST(MLDatabase, TheLibraryAndItsJournalsFollowALinkOnlyToARegularFile)
{
    namespace fs = std::filesystem;
    // Two folders, so that journals made beside the link can be told from journals made beside the
    // real file.
    const auto dir = test::makeTempDir("linked-library");
    const auto elsewhere = test::makeTempDir("library-elsewhere");
    const QString real = QString::fromStdString((elsewhere / "real.kmldb").string());
    {
        MLDatabase database(real);
        // Leaves one playlist in the real library. Finding it through the link proves that the
        // link was followed.
        database.playlists().createPlaylist(QStringLiteral("Kept"), {}, {});
    }
    fs::create_symlink(elsewhere / "real.kmldb", dir / "linked.kmldb");
    {
        MLDatabase database(QString::fromStdString((dir / "linked.kmldb").string()));
        ASSERT_EQ(database.playlists().allPlaylists().size(), 1u);
        database.playlists().createPlaylist(QStringLiteral("Through the link"), {}, {});
        // Checked while the library is open, because SQLite removes its -wal and -shm files when
        // the last connection closes. The link must be the only entry in its folder.
        for (const auto& entry : fs::directory_iterator(dir))
            EXPECT_EQ(entry.path().filename(), "linked.kmldb") << "no journal beside the link";
    }
    // The link is still a link, not replaced by a copy of the library, and the second playlist
    // arrived in the real file.
    EXPECT_TRUE(fs::is_symlink(dir / "linked.kmldb"));
    SQLite::Database check = inspect(real);
    EXPECT_EQ(scalar(check, "SELECT COUNT(*) FROM playlists"), 2);

    // Both kinds of link end the same way for the library, with a new file in the place of the
    // link; they differ in what must be true of the target afterwards.
    for (const test::HostileKind kind : {test::HostileKind::DanglingLink, test::HostileKind::LinkToFifo}) {
        SCOPED_TRACE(test::describe(kind));
        const fs::path file = dir / (std::string(test::describe(kind)) + ".kmldb");
        test::makeHostileFile(file, kind);
        // Opening a FIFO normally waits for its other end, so a library that followed the link
        // could hang the whole test run. Creating a playlist inside makes sure the new file is
        // really usable.
        EXPECT_TRUE(test::returnsWithoutBlocking(test::hostileTarget(file, kind), [&] {
            MLDatabase database(QString::fromStdString(file.string()));
            database.playlists().createPlaylist(QStringLiteral("New"), {}, {});
        }));
        // symlink_status looks at the entry itself and doesn't follow it, so this passes just when
        // the link has been replaced by a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        if (kind == test::HostileKind::LinkToFifo) {
            EXPECT_TRUE(fs::is_fifo(test::hostileTarget(file, kind)));
        } else {
            // symlink_status is used here too, so that a link made at the target would count as
            // something existing.
            EXPECT_FALSE(fs::exists(fs::symlink_status(test::hostileTarget(file, kind))))
                << "nothing is made where a dangling link points";
        }
    }

    const fs::path journaled = dir / "journaled.kmldb";
    // SQLite finds its journal by name, the library's path with -wal appended, so this link is in
    // place before the library exists.
    test::makeHostileFile(dir / "journaled.kmldb-wal", test::HostileKind::LinkToFifo);
    EXPECT_TRUE(test::returnsWithoutBlocking(dir / "journaled.kmldb-wal.target", [&] {
        MLDatabase database(QString::fromStdString(journaled.string()));
        database.playlists().createPlaylist(QStringLiteral("Journaled"), {}, {});
    }));
    // Removing the journal link mustn't touch what it points to.
    EXPECT_TRUE(fs::is_fifo(dir / "journaled.kmldb-wal.target"));
    // A folder can't be replaced like a link, as it may hold files. The opening fails with
    // MLOpenError, and the folder stays.
    fs::create_directory(dir / "folder.kmldb-shm");
    EXPECT_THROW(MLDatabase database(QString::fromStdString((dir / "folder.kmldb").string())), MLOpenError);
    EXPECT_TRUE(fs::is_directory(dir / "folder.kmldb-shm"));
}

TEST(MLDatabase, ReadOnlyFolderAndFileFailConstruction)
{
    // The rest depends on file modes being enforced, which they aren't for root, so the test is
    // skipped then and not failed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: file modes don't stop root, so a read-only folder can't be made here";
    const auto dir = test::makeTempDir("ro");
    // Read and execute let the folder be entered and listed, but no file can be created in it.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_THROW(MLDatabase database(QString::fromStdString((dir / "MediaLibrary.kmldb").string())), SQLite::Exception);
    // The second half needs the folder writable again, since it creates a library there first.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);

    const QString path = QString::fromStdString((dir / "lib.kmldb").string());
    {
        MLDatabase database(path);
    }
    // Now the folder is writable and the file isn't, so the journals could be made but the library
    // couldn't be changed.
    std::filesystem::permissions(path.toStdString(), std::filesystem::perms::owner_read);
    EXPECT_THROW(MLDatabase database(path), std::exception);
    std::filesystem::permissions(path.toStdString(), std::filesystem::perms::owner_all);
}

// Constraints and the artist cascade are checked with statements on a second
// connection (foreign keys switched on there too); the track and playlist
// cascades through the library's own connection, whose repositories rely on them.
TEST(MLDatabase, DeletesCascadeAsDeclared)
{
    const QString path = newLibraryPath();
    // Stays open for the whole test. The second connections below change the file beside it, and
    // the repositories must see those changes.
    MLDatabase database(path);
    // The two tracks share no artist, album or genre, so deleting what belongs to the first can't
    // reach the second through them.
    database.tracks().saveTracks({test::makeTrack("/m/1.mp3", "One", "Artist A", "Album A", "Genre A"),
                                  test::makeTrack("/m/2.mp3", "Two", "Artist B", "Album B", "Genre B")},
                                 false);
    const auto tracks = database.tracks().fetchTracks(std::nullopt, {}, MLSortType::title, true);
    ASSERT_EQ(tracks.size(), 2u);
    // Sorted by title, One comes before Two, so the first id is that of /m/1.mp3.
    const std::int64_t one = tracks[0].trackId, two = tracks[1].trackId;
    // List A refers to both tracks, list B holds a path that isn't in the library. Together they
    // have three entries.
    const std::int64_t listA = database.playlists().createPlaylist("A", {one, two}, {});
    const std::int64_t listB = database.playlists().createPlaylist("B", {}, {"/m/bare.mp3"});

    // A statement and whether SQLite must reject it. The rejected ones change nothing, so the last
    // case still finds all rows.
    struct Case {
        const char* name;
        const char* sql;
        bool fails;
    };
    // Order matters: each row works on what the previous left.
    const Case cases[] = {
        {"album in use", "DELETE FROM albums WHERE name = 'Album A'", true},
        {"genre in use", "DELETE FROM genres WHERE name = 'Genre A'", true},
        {"media type in use", "DELETE FROM mediaTypes WHERE name = 'MP3'", true},
        {"duplicate path", "INSERT INTO tracks (filePath, duration) VALUES ('/m/1.mp3', 1)", true},
        {"duplicate artist", "INSERT INTO artists (name) VALUES ('Artist A')", true},
        {"duplicate album", "INSERT INTO albums (name) VALUES ('Album A')", true},
        {"duplicate genre", "INSERT INTO genres (name) VALUES ('Genre A')", true},
        {"duplicate media type", "INSERT INTO mediaTypes (name) VALUES ('MP3')", true},
        {"artist deletes its tracks", "DELETE FROM artists WHERE name = 'Artist A'", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool failed = false;
        try {
            // A fresh connection for each statement, closed before the result is compared.
            SQLite::Database db = inspect(path);
            // SQLite keeps this setting per connection. Where it's off, the deletions of an album,
            // genre or media type in use would succeed and leave tracks with ids that lead
            // nowhere.
            db.exec("PRAGMA foreign_keys = ON");
            db.exec(c.sql);
        } catch (const SQLite::Exception&) {
            failed = true;
        }
        EXPECT_EQ(failed, c.fails);
    }
    auto left = database.tracks().fetchTracks(std::nullopt, {}, MLSortType::title, true);
    // Deleting Artist A removed track One through the foreign key, without any statement on
    // tracks.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].trackId, two);
    // The cascade goes two steps, from the artist to its track and from the track to its playlist
    // entry, so list A drops from two entries to one.
    EXPECT_EQ(database.playlists().playlistItems(listA).size(), 1u); // the entry of track one went with it

    database.tracks().deleteTracks({two});
    // With its last track deleted, list A is empty but still exists.
    EXPECT_TRUE(database.playlists().playlistItems(listA).empty());
    EXPECT_EQ(database.playlists().playlistItems(listB).size(), 1u); // bare path stays
    database.playlists().deletePlaylist(listB);
    SQLite::Database db = inspect(path);
    // Of the three entries, one went with the artist, one with track Two and the last with list B.
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM playlistItem"), 0);
}

TEST(MLCollation, ComparesCaseAndFormInsensitively)
{
    // The expected value is exactly -1, 0 or 1, so the function has to return these and not just a
    // number of the right sign.
    struct Case {
        QString a, b;
        int expected;
    };
    // "apple" and "Banana" are tried both ways round: compared by bytes, the capital B would come
    // first. The accented pair is the same word written with one code point (C3 A9) and with a
    // plain e followed by a combining accent (CC 81).
    const Case cases[] = {
        {"abc", "ABC", 0},
        {"apple", "Banana", -1},
        {"Banana", "apple", 1},
        {QString::fromUtf8("\xC3\xA9t\xC3\xA9"), QString::fromUtf8("e\xCC\x81te\xCC\x81"), 0}, // composed vs decomposed
        {QString::fromUtf8("\xC3\x89T\xC3\x89"), QString::fromUtf8("\xC3\xA9t\xC3\xA9"), 0},
        {"", "a", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unicodeNoCaseCompare(c.a, c.b), c.expected) << c.a.toStdString() << " / " << c.b.toStdString();

    // Registered on a connection, SQL can sort and compare with it.
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // The registration works on SQLite's own connection handle, and 0 is SQLITE_OK.
    ASSERT_EQ(registerUnicodeNoCaseCollation(db.getHandle()), 0);
    db.exec("CREATE TABLE t (name TEXT); INSERT INTO t VALUES ('banana'), ('Apple'), ('cherry'), ('apple')");
    // Apple and apple compare as equal, so rowid decides between them: Apple was inserted second
    // and apple fourth. Without it their order would be left to SQLite.
    SQLite::Statement query(db, "SELECT name FROM t ORDER BY name COLLATE UNICODE_NOCASE, rowid");
    std::vector<std::string> names;
    while (query.executeStep())
        names.push_back(query.getColumn(0).getString());
    EXPECT_EQ(names, (std::vector<std::string>{"Apple", "apple", "banana", "cherry"}));
    // COLLATE binds tighter than the equals sign and belongs to 'ABC', but a collation given on
    // either operand is used for the whole comparison. SQLite's default comparison would give 0.
    EXPECT_EQ(scalar(db, "SELECT 'abc' = 'ABC' COLLATE UNICODE_NOCASE"), 1);
}

} // namespace
} // namespace kavio
