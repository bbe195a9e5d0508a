// SPDX-License-Identifier: GPL-3.0-or-later
#include "MLTestSupport.h"

#include "foundation/TextCollator.h"
#include "medialibrary/MLDatabase.h"
#include "medialibrary/MLTrackInserter.h"
#include "medialibrary/MLTracksRepository.h"
#include "support/TestEnvironment.h"

#include <SQLiteCpp/Statement.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace kavio {
namespace {

using test::inspect;
using test::makeTrack;
using test::scalar;

// Titles whose keys and search texts depend on the collation's rules.
const char* const trickyTitles[] = {
    "The Beatles",
    "the beatles",
    "Beatles, The",
    "\xC3\x98ya", // Ø: after Z in Norwegian, with O in English
    "\xC3\xA9t\xC3\xA9", // été, composed
    "e\xCC\x81te\xCC\x81", // été, decomposed
    "\xC3\x89T\xC3\x89", // ÉTÉ
    "Stra\xC3\x9F"
    "e", // Straße
    "\xE6\x9D\xB1\xE4\xBA\xAC", // 東京
    "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", // 한국어
    "",
    "  leading spaces",
    "123 Numbers",
    "\xF0\x9F\x8E\xB5 note", // outside the basic plane
};

// The copy of the collation that a clone is, on a thread of its own,
// makes the keys and search texts of the original.
TEST(TextCollator, CloneOnAnotherThreadMakesTheSameKeys)
{
    for (const char* locale : {"en_US", "nb_NO", "ja_JP", ""}) {
        SCOPED_TRACE(locale);
        const TextCollator original(locale);
        const auto clone = original.clone();
        ASSERT_TRUE(clone);
        EXPECT_EQ(clone->identity(), original.identity());
        std::vector<std::pair<QByteArray, QString>> made;
        std::thread([&] {
            for (const char* title : trickyTitles) {
                const QString text = QString::fromUtf8(title);
                made.emplace_back(clone->sortKey(text), clone->searchText(text));
            }
        }).join();
        ASSERT_EQ(made.size(), std::size(trickyTitles));
        for (std::size_t i = 0; i < made.size(); ++i) {
            const QString text = QString::fromUtf8(trickyTitles[i]);
            EXPECT_EQ(made[i].first, original.sortKey(text)) << trickyTitles[i];
            EXPECT_EQ(made[i].second, original.searchText(text)) << trickyTitles[i];
        }
    }
}

// Small batches make their rows' texts on the calling thread, large ones
// on a second thread with a copy of the collation: the stored keys and
// search texts are those of the library's collation either way.
TEST(MLTrackInserter, StoredKeysAreTheCollationsWhicheverThreadMadeThem)
{
    const std::size_t sizes[] = {std::size(trickyTitles), MLTrackInserter::fewestForSecondThread * 3 + 5};
    for (const char* locale : {"en_US", "nb_NO"}) {
        for (const std::size_t size : sizes) {
            SCOPED_TRACE(testing::Message() << locale << ", " << size << " rows");
            const QString path = test::newLibraryPath();
            std::vector<MLTrackItem> batch;
            for (std::size_t i = 0; i < size; ++i) {
                const QString title = QString::fromUtf8(trickyTitles[i % std::size(trickyTitles)]);
                batch.push_back(makeTrack(QString("/keys/%1.mp3").arg(i),
                                          title + (i < std::size(trickyTitles) ? "" : " " + QString::number(i))));
            }
            batch[1].title.reset(); // no title: the file's name is the one shown
            {
                MLDatabase database(path, locale);
                database.tracks().saveTracks(batch, false);
            }
            const TextCollator collator(locale);
            SQLite::Database db = inspect(path);
            SQLite::Statement rows(
                db, "SELECT filePath, title, titleKey, titleSearch, typeof(titleKey), pathSearch FROM tracks");
            std::size_t count = 0;
            while (rows.executeStep()) {
                ++count;
                const std::string filePath = rows.getColumn(0).getString();
                const std::string key(static_cast<const char*>(rows.getColumn(2).getBlob()),
                                      static_cast<std::size_t>(rows.getColumn(2).getBytes()));
                EXPECT_EQ(rows.getColumn(4).getString(), "blob") << filePath;
                EXPECT_EQ(rows.getColumn(5).getString(),
                          collator.searchText(QString::fromStdString(filePath)).toStdString());
                if (rows.getColumn(1).isNull()) {
                    EXPECT_EQ(filePath, "/keys/1.mp3");
                }
                // The shown title: the file's name for none and for an empty one.
                const QString stored = QString::fromStdString(rows.getColumn(1).getString());
                const QString title = rows.getColumn(1).isNull() ? QString("1")
                                      : stored.isEmpty()
                                          ? QString::fromStdString(filePath).section('/', -1).section('.', 0, 0)
                                          : stored;
                const QByteArray expected = collator.sortKey(title);
                EXPECT_EQ(key, expected.toStdString()) << filePath;
                EXPECT_EQ(rows.getColumn(3).getString(), collator.searchText(title).toStdString()) << filePath;
            }
            EXPECT_EQ(count, size);
        }
    }
}

// Rows go many to a statement and the rest in smaller ones: every size of
// batch stores each of its rows once, with its own values.
TEST(MLTrackInserter, EveryBatchSizeStoresEachRow)
{
    const QString path = test::newLibraryPath();
    MLDatabase database(path, "en_US");
    std::size_t stored = 0;
    for (const std::size_t size :
         {std::size_t{1}, std::size_t{2}, std::size_t{31}, MLTrackInserter::rowsPerStatement - 1,
          MLTrackInserter::rowsPerStatement, MLTrackInserter::rowsPerStatement + 1,
          MLTrackInserter::rowsPerStatement * 2 + 63, std::size_t{1000}}) {
        SCOPED_TRACE(size);
        std::vector<MLTrackItem> batch;
        for (std::size_t i = 0; i < size; ++i) {
            MLTrackItem item = makeTrack(QString("/sizes/%1/%2.mp3").arg(size).arg(i), QString("Title %1").arg(i),
                                         QString("Artist %1").arg(i % 7), QString("Album %1").arg(i % 5));
            item.duration = static_cast<std::int64_t>(i);
            item.track = static_cast<std::int64_t>(i % 12 + 1);
            batch.push_back(item);
        }
        database.tracks().saveTracks(batch, false);
        stored += size;
        SQLite::Database db = inspect(path);
        EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM tracks"), static_cast<std::int64_t>(stored));
        SQLite::Statement rows(db, "SELECT filePath, title, duration, track, a.name, al.name FROM tracks t "
                                   "JOIN artists a USING (artistId) JOIN albums al USING (albumId) "
                                   "WHERE filePath LIKE ?");
        rows.bind(1, QString("/sizes/%1/%").arg(size).toStdString());
        std::set<std::string> seen;
        while (rows.executeStep()) {
            const std::string filePath = rows.getColumn(0).getString();
            const std::size_t i = std::stoul(filePath.substr(filePath.rfind('/') + 1));
            EXPECT_TRUE(seen.insert(filePath).second) << filePath;
            EXPECT_EQ(rows.getColumn(1).getString(), "Title " + std::to_string(i));
            EXPECT_EQ(rows.getColumn(2).getInt64(), static_cast<std::int64_t>(i));
            EXPECT_EQ(rows.getColumn(3).getInt64(), static_cast<std::int64_t>(i % 12 + 1));
            EXPECT_EQ(rows.getColumn(4).getString(), "Artist " + std::to_string(i % 7));
            EXPECT_EQ(rows.getColumn(5).getString(), "Album " + std::to_string(i % 5));
        }
        EXPECT_EQ(seen.size(), size);
    }
}

// The ids of names are kept from batch to batch; when another connection
// changed the file (here it removed every artist, and with them their
// tracks), they are looked up again instead of naming rows that are gone.
TEST(MLTrackInserter, NamesKeptFromBatchToBatchFollowChangesElsewhere)
{
    const QString path = test::newLibraryPath();
    MLDatabase database(path, "en_US");
    database.tracks().saveTracks({makeTrack("/1.mp3", "One", "Queen", "Jazz")}, false);
    database.tracks().saveTracks({makeTrack("/2.mp3", "Two", "Queen", "Jazz")}, false);
    {
        SQLite::Database db = inspect(path);
        EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM artists"), 1);
        EXPECT_EQ(scalar(db, "SELECT COUNT(DISTINCT artistId) FROM tracks"), 1);
        db.exec("PRAGMA foreign_keys = ON; DELETE FROM artists; DELETE FROM albums WHERE albumId NOT IN "
                "(SELECT albumId FROM tracks WHERE albumId IS NOT NULL)");
        EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM tracks"), 0);
    }
    test::LogCapture capture;
    database.tracks().saveTracks({makeTrack("/3.mp3", "Three", "Queen", "Jazz")}, false);
    EXPECT_TRUE(capture.entries().empty());
    SQLite::Database db = inspect(path);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM tracks"), 1);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM tracks t JOIN artists a USING (artistId) JOIN albums al USING "
                         "(albumId) WHERE a.name = 'Queen' AND al.name = 'Jazz'"),
              1);
    const auto fetched = database.tracks().fetchTracks(std::nullopt, {}, MLSortType::title, true);
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0].artist, "Queen");
    EXPECT_EQ(fetched[0].album, "Jazz");
}

// A process killed in the middle of an import (its checkpoints running on
// their own thread meanwhile) leaves a library that opens with every
// index, holds whole batches only, and takes the next import.
TEST(MLTrackInserter, KilledMidImportLeavesAnOpenableLibrary)
{
    constexpr int batchSize = 500;
    const char* childPath = std::getenv("KAVIO_IMPORT_CHILD_LIBRARY");
    if (childPath) {
        // The importing process: batches until it is killed (or, should
        // that never come, for a bounded time).
        MLDatabase database(QString::fromLocal8Bit(childPath), "en_US");
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        for (int round = 0; std::chrono::steady_clock::now() < until; ++round) {
            std::vector<MLTrackItem> batch;
            for (int i = 0; i < batchSize; ++i)
                batch.push_back(makeTrack(QString("/import/%1/%2.mp3").arg(round).arg(i), QString("Title %1").arg(i),
                                          QString("Artist %1").arg(round % 50), QString("Album %1").arg(round)));
            database.tracks().saveTracks(batch, false);
        }
        return;
    }
    const QString path = test::newLibraryPath();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KAVIO_IMPORT_CHILD_LIBRARY", path);
    child.setProcessEnvironment(environment);
    // Nothing of the importer's output waits in a pipe nobody reads.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()),
                {"--gtest_filter=MLTrackInserter.KilledMidImportLeavesAnOpenableLibrary"});
    ASSERT_TRUE(child.waitForStarted(30000));
    // Killed once enough batches are in that the journal's checkpoints ran
    // (each batch is a few hundred pages).
    const std::int64_t enough = 40 * batchSize;
    // The count only grows: a look that fails (the file not made yet, or
    // busy with a checkpoint on a loaded machine) keeps the last one seen.
    std::int64_t seen = 0;
    std::string lastFailure;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (seen < enough && std::chrono::steady_clock::now() < deadline && child.state() == QProcess::Running) {
        // Waiting on the importer (not a sleep) sees it end at once.
        if (child.waitForFinished(20))
            break;
        try {
            SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
            db.setBusyTimeout(2000);
            seen = std::max(seen, scalar(db, "SELECT COUNT(*) FROM tracks"));
        } catch (const SQLite::Exception& e) {
            lastFailure = e.what();
        }
    }
    const bool ranToTheEnd = child.state() == QProcess::Running;
    if (seen < enough && ranToTheEnd) {
        // Where an importer that gets nowhere is stuck.
        QProcess gdb;
        gdb.setProcessChannelMode(QProcess::ForwardedChannels);
        gdb.start("gdb", {"-nx", "-batch", "-p", QString::number(child.processId()), "-ex", "set pagination off", "-ex",
                          "set debuginfod enabled off", "-ex", "thread apply all bt"});
        if (gdb.waitForStarted(10000))
            gdb.waitForFinished(60000);
    }
    child.kill();
    child.waitForFinished(30000);
    ASSERT_GE(seen, enough) << (ranToTheEnd ? "the importer was still running" : "the importer had ended")
                            << "; the last failed look: " << lastFailure;

    std::int64_t stored = 0;
    {
        MLDatabase database(path, "en_US");
        SQLite::Database db = inspect(path);
        SQLite::Statement check(db, "PRAGMA integrity_check");
        ASSERT_TRUE(check.executeStep());
        EXPECT_EQ(check.getColumn(0).getString(), "ok");
        for (const char* index :
             {"idx_tracks_artistId", "idx_tracks_albumId", "idx_tracks_titleKey", "idx_playlistItem_playlistId"}) {
            SQLite::Statement query(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?");
            query.bind(1, index);
            ASSERT_TRUE(query.executeStep());
            EXPECT_EQ(query.getColumn(0).getInt(), 1) << index;
        }
        stored = scalar(db, "SELECT COUNT(*) FROM tracks");
        EXPECT_GE(stored, seen);
        EXPECT_EQ(stored % batchSize, 0) << "a batch was stored in part";
        EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM tracks t LEFT JOIN artists a USING (artistId) WHERE a.name IS NULL"),
                  0);
        database.tracks().saveTracks({makeTrack("/after/crash.mp3", "After")}, false);
        EXPECT_EQ(database.tracks().fetchTracks(std::nullopt, {}, MLSortType::title, true).size(),
                  static_cast<std::size_t>(stored + 1));
    }
}

} // namespace
} // namespace kavio
