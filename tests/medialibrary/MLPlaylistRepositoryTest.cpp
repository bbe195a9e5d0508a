// SPDX-License-Identifier: GPL-3.0-or-later
#include "MLTestSupport.h"

#include "medialibrary/MLDatabase.h"
#include "medialibrary/MLPlaylistRepository.h"
#include "medialibrary/MLTracksRepository.h"
#include "support/TestEnvironment.h"

#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <memory>

namespace kavio {
namespace {

using test::inspect;
using test::makeTrack;
using test::scalar;

// Tests how playlists and their entries are stored, working through the repository and checking
// raw rows through a second connection to the same database file. Setup saves six tracks whose ids
// the tests use to build playlists. New entries are numbered after the highest position in the
// whole table, while renumbering starts at 1 within the list it is given. A failed change must
// leave no part of itself behind, whether it is logged or thrown.
class MLPlaylistRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = test::newLibraryPath();
        database_ = std::make_unique<MLDatabase>(path_);
        std::vector<MLTrackItem> items;
        for (int i = 1; i <= 6; ++i)
            items.push_back(
                makeTrack(QString("/m/%1.mp3").arg(i), QString("Title %1").arg(i), QString("Artist %1").arg(i)));
        database_->tracks().saveTracks(items, false);
        // Sorted by path, so ids_[0] belongs to /m/1.mp3 and ids_[5] to /m/6.mp3; with single
        // digits, text order and number order agree.
        for (const auto& item : database_->tracks().fetchTracks(std::nullopt, {}, MLSortType::filePath, true))
            ids_.push_back(item.trackId);
    }
    MLPlaylistRepository& playlists() { return database_->playlists(); }
    // Returns the stored numbers themselves, gaps included, which the entries read through the
    // repository do not show.
    std::vector<std::int64_t> positions(std::int64_t playlistId)
    {
        SQLite::Database db = inspect(path_);
        SQLite::Statement query(db, "SELECT position FROM playlistItem WHERE playlistId = ? ORDER BY position");
        query.bind(1, static_cast<int64_t>(playlistId));
        std::vector<std::int64_t> result;
        while (query.executeStep())
            result.push_back(query.getColumn(0).getInt64());
        return result;
    }

    QString path_;
    std::unique_ptr<MLDatabase> database_;
    std::vector<std::int64_t> ids_;
};

TEST_F(MLPlaylistRepositoryTest, NewEntriesGoAfterEveryStoredPosition)
{
    const auto a = playlists().createPlaylist("A", {ids_[0], ids_[1], ids_[2]}, {});
    const auto b = playlists().createPlaylist("B", {ids_[3], ids_[4], ids_[5]}, {});
    {
        SQLite::Database db = inspect(path_);
        // B was stored at 4, 5 and 6 and moves to 8, 9 and 10, so the highest position no longer
        // equals the number of rows.
        db.exec("UPDATE playlistItem SET position = position + 4 WHERE playlistId = " + std::to_string(b));
    }
    EXPECT_EQ(positions(a), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(positions(b), (std::vector<std::int64_t>{8, 9, 10}));
    // The new entries continue from the highest position, 10, and get 11 and 12. Counting the six
    // rows would give 7, and filling the gap would give 4.
    const auto c = playlists().createPlaylist("C", {ids_[1], ids_[0]}, {});
    EXPECT_EQ(positions(c), (std::vector<std::int64_t>{11, 12}));
    const auto items = playlists().playlistItems(c);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].trackId, ids_[1]);
    EXPECT_EQ(items[1].trackId, ids_[0]);

    EXPECT_EQ(playlists().allPlaylists(), (std::vector<MLPlaylistName>{{a, "A"}, {b, "B"}, {c, "C"}}));
}

TEST_F(MLPlaylistRepositoryTest, EntriesReadAsTracksOrBarePaths)
{
    const auto tracks = playlists().createPlaylist("T", {ids_[0]}, {"/ignored.mp3"}); // only the tracks are added
    const auto bare = playlists().createPlaylist("P", {}, {"/bare/one.ogg", "http://radio.example/stream"});
    const auto empty = playlists().createPlaylist("E", {}, {});

    const auto t = playlists().playlistItems(tracks);
    ASSERT_EQ(t.size(), 1u);
    MLPlaylistItem expected{t[0].itemId, ids_[0], tracks, std::nullopt, "Artist 1", "Title 1", 60, "/m/1.mp3"};
    EXPECT_EQ(t[0], expected);

    const auto p = playlists().playlistItems(bare);
    ASSERT_EQ(p.size(), 2u);
    // A bare entry carries only its own text, and the fields of a track stay unset. The item id is
    // copied from the result because the database chooses it.
    EXPECT_EQ(p[0], (MLPlaylistItem{p[0].itemId, std::nullopt, bare, "/bare/one.ogg", {}, {}, {}, {}}));
    EXPECT_EQ(p[1].item, "http://radio.example/stream");

    EXPECT_TRUE(playlists().playlistItems(empty).empty());
    // Asking for a playlist that does not exist is no error: the result is empty and nothing is
    // logged.
    test::LogCapture capture;
    EXPECT_TRUE(playlists().playlistItems(424242).empty());
    EXPECT_TRUE(capture.entries().empty());
}

TEST_F(MLPlaylistRepositoryTest, RenumberRenameDeleteAndShareNames)
{
    // Names need not be unique; the two playlists are told apart by id alone.
    const auto a = playlists().createPlaylist("Same", {ids_[0], ids_[1], ids_[2]}, {});
    const auto b = playlists().createPlaylist("Same", {}, {"/x"});
    {
        SQLite::Database db = inspect(path_);
        // Uneven positions 10, 11 and 25 must become 1, 2 and 3. Selecting by track is enough,
        // because only this playlist contains these tracks.
        db.exec("UPDATE playlistItem SET position = 10 WHERE trackId = " + std::to_string(ids_[0]));
        db.exec("UPDATE playlistItem SET position = 11 WHERE trackId = " + std::to_string(ids_[1]));
        db.exec("UPDATE playlistItem SET position = 25 WHERE trackId = " + std::to_string(ids_[2]));
    }
    auto items = playlists().playlistItems(a);
    playlists().updatePositions(items);
    EXPECT_EQ(positions(a), (std::vector<std::int64_t>{1, 2, 3}));
    // The order of the list passed in decides the numbers, not the positions stored before:
    // ids_[2] was last and now gets 1.
    std::reverse(items.begin(), items.end());
    playlists().updatePositions(items);
    const auto reversed = playlists().playlistItems(a);
    ASSERT_EQ(reversed.size(), 3u);
    EXPECT_EQ(reversed[0].trackId, ids_[2]);

    playlists().deleteItems({reversed[1].itemId});
    EXPECT_EQ(positions(a), (std::vector<std::int64_t>{1, 3})); // gaps stay until renumbered

    // The quote and the SQL after it must be stored as plain text. The listing that follows shows
    // the name unchanged and the table still there.
    const QString hostile = "x'); DROP TABLE playlists; --";
    playlists().renamePlaylist(b, hostile);
    EXPECT_EQ(playlists().allPlaylists(), (std::vector<MLPlaylistName>{{a, "Same"}, {b, hostile}}));
    playlists().deletePlaylist(a);
    EXPECT_EQ(playlists().allPlaylists(), (std::vector<MLPlaylistName>{{b, hostile}}));
    SQLite::Database db = inspect(path_);
    // Deleting the playlist takes its two remaining entries along, which leaves the single bare
    // path of the other one.
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM playlistItem"), 1);
}

TEST_F(MLPlaylistRepositoryTest, FailedAddKeepsThePlaylistWithoutEntries)
{
    test::LogCapture capture;
    // Track 999999 does not exist: the foreign key refuses the entry, and with it the whole batch.
    const auto id = playlists().createPlaylist("Broken", {ids_[0], 999999}, {});
    EXPECT_GT(id, 0);
    EXPECT_TRUE(capture.containsError("Failed insert item to playlist: FOREIGN KEY constraint failed"));
    EXPECT_TRUE(playlists().playlistItems(id).empty());
    EXPECT_EQ(playlists().allPlaylists().size(), 1u);

    // insertItems inside a caller's transaction reports the failure.
    EXPECT_THROW(database_->transaction([&] {
        // Here the error is thrown rather than logged, so the surrounding transaction can roll
        // back the first id, which was valid.
        playlists().insertItems(id, {ids_[1], 888888}, {});
    }),
                 SQLite::Exception);
    EXPECT_TRUE(playlists().playlistItems(id).empty());
    // The same playlist takes a good batch afterwards, so the failed transaction was fully closed.
    database_->transaction([&] { playlists().insertItems(id, {ids_[1], ids_[2]}, {}); });
    EXPECT_EQ(playlists().playlistItems(id).size(), 2u);
}

TEST_F(MLPlaylistRepositoryTest, FailedRenumberingChangesNothing)
{
    const auto a = playlists().createPlaylist("A", {ids_[0], ids_[1], ids_[2]}, {});
    {
        SQLite::Database db = inspect(path_);
        // Renumbering three entries must give one of them position 3, which this trigger refuses.
        // ABORT undoes only the failing statement, so updates made before it would remain unless
        // the whole renumbering is rolled back.
        db.exec("CREATE TRIGGER refuse BEFORE UPDATE OF position ON playlistItem WHEN NEW.position = 3 "
                "BEGIN SELECT RAISE(ABORT, 'no third'); END");
    }
    auto items = playlists().playlistItems(a);
    std::reverse(items.begin(), items.end());
    test::LogCapture capture;
    playlists().updatePositions(items);
    EXPECT_TRUE(capture.containsError("Error change position: no third"));
    const auto after = playlists().playlistItems(a);
    ASSERT_EQ(after.size(), 3u);
    // The old order is back in full, with no trace of the reversal.
    EXPECT_EQ(after[0].trackId, ids_[0]);
    EXPECT_EQ(positions(a), (std::vector<std::int64_t>{1, 2, 3}));
}

} // namespace
} // namespace kavio
