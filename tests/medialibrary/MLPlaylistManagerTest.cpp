// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLDatabase.h"
#include "medialibrary/MLPlaylistManager.h"
#include "medialibrary/MLPlaylistManagerDelegate.h"
#include "medialibrary/MLPlaylistRepository.h"
#include "medialibrary/MLTracksRepository.h"
#include "medialibrary/MLTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace kavio::test {
namespace {

// Runs the playlist manager against a real library and records what it reports. A reload reads the
// playlists or entries from the database and hands them to the delegate in one call; adding
// entries writes to the database and reports nothing. Reloading with an id also makes that
// playlist the current one, which adding without an id depends on. The tests confirm writes by
// reading the repository directly.
struct RecordingDelegate : MLPlaylistManagerDelegate {
    std::vector<std::vector<MLPlaylistName>> playlists;
    std::vector<std::vector<MLPlaylistItem>> items;
    void playlistsLoaded(const std::vector<MLPlaylistName>& p) override { playlists.push_back(p); }
    void playlistItemsLoaded(const std::vector<MLPlaylistItem>& i) override { items.push_back(i); }
};

class MLPlaylistManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database_ = std::make_shared<MLDatabase>(newLibraryPath("manager"));
        database_->tracks().saveTracks({makeTrack("/music/a.mp3", "A"), makeTrack("/music/b.mp3", "B")}, false);
        // The ids are given out by the database, so they are read back. Sorting by title puts
        // track A at index 0 and B at index 1.
        for (const auto& track : database_->tracks().fetchTracks(std::nullopt, {}, MLSortType::title, true))
            trackIds_.push_back(track.trackId);
        manager_->setDatabase(database_);
        manager_->setDelegate(&delegate_);
    }
    // Lists a playlist's entries in stored order, bypassing the manager. An entry for a track
    // shows the track's path, and a bare entry its own text.
    std::vector<QString> entryTexts(std::int64_t playlistId) const
    {
        std::vector<QString> texts;
        for (const auto& item : database_->playlists().playlistItems(playlistId))
            texts.push_back(item.path.value_or(item.item.value_or(QString())));
        return texts;
    }

    std::shared_ptr<MLDatabase> database_;
    std::vector<std::int64_t> trackIds_;
    // The fixture is the only lasting owner, so a test can end the manager's life with reset().
    std::shared_ptr<MLPlaylistManager> manager_ = std::make_shared<MLPlaylistManager>();
    RecordingDelegate delegate_;
};

TEST_F(MLPlaylistManagerTest, ReloadsPlaylistsAndTheCurrentPlaylistsEntries)
{
    const auto first = database_->playlists().createPlaylist("First", {trackIds_[1]}, {});
    database_->playlists().createPlaylist("Second", {}, {"http://radio.example/stream"});

    manager_->reloadPlaylists();
    ASSERT_EQ(delegate_.playlists.size(), 1u);
    ASSERT_EQ(delegate_.playlists[0].size(), 2u);
    EXPECT_EQ(delegate_.playlists[0][0].name, "First");
    EXPECT_EQ(delegate_.playlists[0][1].name, "Second");

    manager_->reloadPlaylistItems(first);
    EXPECT_EQ(manager_->playlistIdCache(), first);
    ASSERT_EQ(delegate_.items.size(), 1u);
    ASSERT_EQ(delegate_.items[0].size(), 1u);
    EXPECT_EQ(delegate_.items[0][0].path, "/music/b.mp3");

    // No id: the current playlist and the pane stay as they were.
    manager_->reloadPlaylistItems(std::nullopt);
    EXPECT_EQ(manager_->playlistIdCache(), first);
    EXPECT_EQ(delegate_.items.size(), 1u);
}

TEST_F(MLPlaylistManagerTest, AddsToTheCurrentPlaylistOnlyOnceOneWasShown)
{
    const auto id = database_->playlists().createPlaylist("List", {}, {});
    // No playlist has been shown yet, so there is no current one to add to, and the existing list
    // stays empty.
    manager_->addItems({trackIds_[0]}, {});
    EXPECT_TRUE(entryTexts(id).empty());

    manager_->reloadPlaylistItems(id);
    manager_->addItems({trackIds_[0]}, {"ignored: track ids win"});
    manager_->addItems({}, {"/elsewhere/c.ogg"});
    EXPECT_EQ(entryTexts(id), (std::vector<QString>{"/music/a.mp3", "/elsewhere/c.ogg"}));
    // Adding does not reload.
    EXPECT_EQ(delegate_.items.size(), 1u);
}

TEST_F(MLPlaylistManagerTest, AFailedInsertIsLoggedAndLeavesThePlaylistUnchanged)
{
    const auto id = database_->playlists().createPlaylist("List", {trackIds_[0]}, {});
    // Starts after the playlist is made, so the error found below comes from the add.
    LogCapture capture;
    // The second id names no track: the schema refuses it, the first goes too.
    manager_->addItems(id, {trackIds_[1], 999999}, {});
    EXPECT_TRUE(capture.containsError("Failed insert item to playlist"));
    EXPECT_EQ(entryTexts(id), (std::vector<QString>{"/music/a.mp3"}));
}

TEST_F(MLPlaylistManagerTest, WithoutADatabaseReadsAreEmptyAndWritesDoNothing)
{
    // Has a delegate but no database. A reload still reports, with an empty list, so whatever was
    // shown before gets replaced.
    auto bare = std::make_shared<MLPlaylistManager>();
    RecordingDelegate delegate;
    bare->setDelegate(&delegate);
    bare->reloadPlaylists();
    bare->reloadPlaylistItems(1);
    bare->addItems({trackIds_[0]}, {});
    ASSERT_EQ(delegate.playlists.size(), 1u);
    EXPECT_TRUE(delegate.playlists[0].empty());
    ASSERT_EQ(delegate.items.size(), 1u);
    EXPECT_TRUE(delegate.items[0].empty());
    EXPECT_TRUE(bare->allPlaylistsCallback()().empty());
}

TEST_F(MLPlaylistManagerTest, CallbacksReachAnyPlaylistAndDoNothingOnceTheManagerIsGone)
{
    const auto id = database_->playlists().createPlaylist("List", {}, {});
    const auto all = manager_->allPlaylistsCallback();
    const auto add = manager_->addItemsToPlaylistCallback();
    EXPECT_EQ(all().size(), 1u);
    add(id, {trackIds_[1]}, {});
    EXPECT_EQ(entryTexts(id), (std::vector<QString>{"/music/b.mp3"}));

    // Ends the manager while both callbacks are still held: they must not keep it alive, and must
    // notice that it is gone. The fixture still holds the database, so the check below can show
    // that nothing was added.
    manager_.reset();
    EXPECT_TRUE(all().empty());
    add(id, {trackIds_[0]}, {});
    EXPECT_EQ(entryTexts(id).size(), 1u);
}

} // namespace
} // namespace kavio::test
