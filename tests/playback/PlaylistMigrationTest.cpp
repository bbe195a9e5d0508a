// SPDX-License-Identifier: GPL-3.0-or-later
// The old autosaved queue: decoding its entries, the file's one-time
// migration and deletion, and the failures that leave it in place.
#include "playback/PlaylistManager.h"
#include "playback/PlaylistMigration.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace kavio::test {
namespace {

// One old entry with every required key; `extra` is spliced in verbatim.
QByteArray entry(const QByteArray& title, const QByteArray& extra, const QByteArray& offset = "0",
                 const QByteArray& duration = "10")
{
    // The offset and duration go in as raw JSON text, so a caller can produce a wrong type on
    // purpose: "1.5" gives a fraction and "\"1\"" gives a string. The comma is added only when
    // extra has content, which keeps the object valid JSON for an empty extra.
    return "{\"title\":\"" + title + "\",\"beginOffset\":" + offset + ",\"duration\":" + duration +
           ",\"saveable\":true,\"isNowPlaying\":false" + (extra.isEmpty() ? QByteArray() : "," + extra) + "}";
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own folder
// and its own migration.
class PlaylistMigrationTest : public ::testing::Test {
protected:
    // The file is closed when f goes out of scope, so the bytes are on disk before the test calls
    // the migration. A failed ASSERT_TRUE leaves only this helper; the test body goes on.
    void writeOld(const QByteArray& bytes)
    {
        QFile f(migration.oldPlaylistPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    bool oldExists() const { return QFileInfo::exists(migration.oldPlaylistPath()); }

    // Must stay declared above migration: members are initialized in declaration order, and
    // migration is constructed from this folder.
    QString folder = QString::fromStdString(makeTempDir("oldqueue").string());
    PlaylistMigration migration{folder};
};

TEST(PlaylistMigrationDecodeTest, EntriesKeepTheirOrderTitlesOffsetsAndPaths)
{
    const QByteArray text =
        "[" + entry("Local", "\"url\":\"file:///music/My%20Song.mp3\"", "0", "-1") + "," +
        entry("No address", "\"artist\":\"A\"") + "," +
        entry("Radio", "\"url\":\"https://radio.example:8000/live?id=7\",\"streamName\":\"S\"", "0", "0") + "," +
        entry("Cue track", "\"url\":\"file:///music/album.flac\",\"streamName\":null", "125", "240") + "," +
        entry("Odd", "\"url\":\"ftp://host/a%20b.mp3\"", "3.0", "4") + "]";
    const std::vector<PlaylistItem> items = PlaylistMigration::decode(text);
    struct Expected {
        const char* title;
        const char* path;
        std::optional<int64_t> beginOffset;
        int64_t duration;
    };
    const std::vector<Expected> expected{
        {"Local", "/music/My Song.mp3", std::nullopt, -1},
        {"Radio", "https://radio.example:8000/live?id=7", std::nullopt, 0},
        {"Cue track", "/music/album.flac", 125, 240},
        {"Odd", "/a b.mp3", 3, 4},
    };
    // Has to be fatal, because the loop runs to the size of items and uses the same index in
    // expected.
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(items[i].title, QString(expected[i].title));
        EXPECT_EQ(items[i].path, QString(expected[i].path));
        EXPECT_EQ(items[i].beginOffset, expected[i].beginOffset);
        EXPECT_EQ(items[i].duration, expected[i].duration);
        EXPECT_FALSE(items[i].selected);
        EXPECT_FALSE(items[i].active);
    }
}

TEST(PlaylistMigrationDecodeTest, AFaultAnywhereRefusesTheWholeFile)
{
    // Placed ahead of the broken entry in some cases, to show that an entry which already decoded
    // well doesn't survive a later fault.
    const QByteArray good = entry("Good", "\"url\":\"file:///a.mp3\"");
    // Each text holds one fault. Several of the broken entries have no url, so an entry that would
    // be left out anyway must still pass the checks on its other keys.
    const std::vector<std::pair<const char*, QByteArray>> cases{
        {"not JSON", "[{"},
        {"not a list", "{}"},
        {"an entry that is no object", "[" + good + ",3]"},
        {"no saveable", "[" + good + ",{\"title\":\"t\",\"beginOffset\":0,\"duration\":1,\"isNowPlaying\":true}]"},
        {"no title", "[{\"beginOffset\":0,\"duration\":1,\"saveable\":true,\"isNowPlaying\":true}]"},
        {"title not a string", "[" + entry("x", "").replace("\"title\":\"x\"", "\"title\":5") + "]"},
        {"duration not an integer", "[" + entry("x", "", "0", "1.5") + "]"},
        {"duration a string", "[" + entry("x", "", "0", "\"1\"") + "]"},
        {"saveable not a Boolean", "[" + entry("x", "").replace("\"saveable\":true", "\"saveable\":1") + "]"},
        {"url not a string", "[" + entry("x", "\"url\":7") + "]"},
        {"url empty", "[" + entry("x", "\"url\":\"\"") + "]"},
        {"url no URL", "[" + entry("x", "\"url\":\"http://a b/%zz\"") + "]"},
        {"artist not a string", "[" + entry("x", "\"artist\":[]") + "]"},
    };
    // EXPECT rather than ASSERT, so one text that is wrongly accepted doesn't hide the results of
    // the others; the name tells which one it was.
    for (const auto& [name, text] : cases)
        EXPECT_THROW(PlaylistMigration::decode(text), PlaylistMigration::DecodeError) << name;
}

TEST_F(PlaylistMigrationTest, AnOldFileIsMigratedOnceAndDeleted)
{
    writeOld("[" + entry("One", "\"url\":\"file:///m/1.mp3\"") + "," + entry("Two", "\"url\":\"file:///m/2.mp3\"") +
             "]");
    PlaylistManager queue;
    EXPECT_TRUE(migration.migrateInto(queue));
    EXPECT_FALSE(oldExists());
    ASSERT_EQ(queue.count(), 2);
    EXPECT_EQ(queue.item(0)->path, "/m/1.mp3");
    EXPECT_EQ(queue.item(1)->title, QString("Two"));

    // Gone now: the next launch logs the read failure and restores from playlist.m3u.
    LogCapture capture;
    // The failed second run must leave the queue as it was: still two items, neither cleared nor
    // doubled.
    EXPECT_FALSE(migration.migrateInto(queue));
    EXPECT_TRUE(capture.containsError("Can't migrate old playlist: "));
    EXPECT_EQ(queue.count(), 2);
}

TEST_F(PlaylistMigrationTest, AnEmptyListIsAResultAndTheFileIsDeleted)
{
    writeOld("[]");
    // An empty list is a success, so the optional holds a value and the file goes. That differs
    // from the failures below, which return no value and keep the file.
    const auto items = migration.migrate();
    ASSERT_TRUE(items.has_value());
    EXPECT_TRUE(items->empty());
    EXPECT_FALSE(oldExists());
}

TEST_F(PlaylistMigrationTest, AFileThatDoesNotDecodeStaysAndGivesNoResult)
{
    // Cuts one required key out of an otherwise good entry. The text is kept in a variable because
    // the end of the test compares the file with it byte for byte.
    const QByteArray text = "[" + entry("One", "\"url\":\"file:///m/1.mp3\"").replace(",\"saveable\":true", "") + "]";
    writeOld(text);
    LogCapture capture;
    PlaylistManager queue;
    EXPECT_FALSE(migration.migrateInto(queue));
    EXPECT_TRUE(capture.containsError("Can't migrate old playlist: "));
    EXPECT_EQ(queue.count(), 0);
    QFile f(migration.oldPlaylistPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), text);
}

TEST_F(PlaylistMigrationTest, AnOversizedFileIsNotRead)
{
    QFile f(migration.oldPlaylistPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Grows the file to one byte over the limit without building the content in memory.
    ASSERT_TRUE(f.resize(PlaylistMigration::maxFileSize + 1));
    f.close();
    LogCapture capture;
    EXPECT_FALSE(migration.migrate().has_value());
    // The full message matters here: this content wouldn't decode either, so the prefix alone
    // couldn't tell a size refusal from a decoding error.
    EXPECT_TRUE(capture.containsError("Can't migrate old playlist: The file is too large"));
    EXPECT_TRUE(oldExists());
}

TEST_F(PlaylistMigrationTest, AFileThatCantBeDeletedGivesNoResultAndStays)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "a read-only folder doesn't stop the superuser";
    writeOld("[" + entry("One", "\"url\":\"file:///m/1.mp3\"") + "]");
    // Removing a file needs write permission on its folder, not on the file. Mode 0500 still
    // allows listing and entering, so the old file can be read and only its deletion fails.
    ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), 0500), 0);
    LogCapture capture;
    // The folder is made writable again right after this call and before any check, so a failed
    // check can't leave it locked.
    const auto items = migration.migrate();
    ::chmod(folder.toLocal8Bit().constData(), 0700);
    // The entries themselves are valid, yet they are held back: handing them out while the file
    // stays would let the next launch migrate the same items again.
    EXPECT_FALSE(items.has_value());
    EXPECT_TRUE(capture.containsError("Can't migrate old playlist: "));
    EXPECT_TRUE(oldExists());
}

} // namespace
} // namespace kavio::test
