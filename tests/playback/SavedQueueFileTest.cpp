// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/SavedQueueFile.h"

#include "PlaylistTestUtil.h"
#include "fixtures/hostile/HostileFiles.h"
#include "playback/PlaylistM3U.h"
#include "playback/PlaylistText.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kavio::test {
namespace {

namespace fs = std::filesystem;

// The autosaved queue as the launch finds it: what the check keeps aside
// and what the reader then restores from it.
TEST(SavedQueueFileTest, AQueueThatCantBeReadWholeIsKeptAside)
{
    // One slash, kMaxLineBytes filler bytes and ".mp3" make this line five bytes longer than
    // kMaxLineBytes, so it counts as overlong whatever the limit is set to.
    const QByteArray longLine = "/" + QByteArray(PlaylistText::kMaxLineBytes, 'x') + ".mp3";
    struct Case {
        const char* name;
        QByteArray bytes; // the saved queue ("" with `hostile`: none written)
        std::optional<HostileKind> hostile;
        bool whole; // what check() says
        bool keptAside; // whether "playlist.m3u.rejected" holds the bytes
        std::vector<Expected> restored;
    };
    // A line that isn't valid UTF-8 doesn't make the file unreadable: \xE9 is restored as é and no
    // copy is kept. An overlong line does: the entries around it are still restored, but check()
    // returns false.
    const Case cases[] = {
        {"utf-8", "#EXTM3U\n/a.mp3\n/b.mp3\n", {}, true, false, {{"/a.mp3"}, {"/b.mp3"}}},
        {"one windows-1252 line",
         "#EXTM3U\n/a.mp3\n/caf\xE9.mp3\n/b.mp3\n",
         {},
         true,
         false,
         {{"/a.mp3"}, {QStringLiteral("/caf\u00e9.mp3")}, {"/b.mp3"}}},
        {"one overlong line", "#EXTM3U\n/a.mp3\n" + longLine + "\n/b.mp3\n", {}, false, true, {{"/a.mp3"}, {"/b.mp3"}}},
        {"a folder in its place", "", HostileKind::Folder, false, false, {}},
        {"a FIFO in its place", "", HostileKind::Fifo, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = makeTempDir("queue");
        const fs::path path = dir / "playlist.m3u";
        if (c.hostile)
            makeHostileFile(path, *c.hostile);
        else
            writeBytes(path, c.bytes);
        // Planting an older copy lets one comparison tell both outcomes apart: a kept queue must
        // replace these bytes, and in the other cases they must still be there.
        writeBytes(dir / "playlist.m3u.rejected", "an older copy");
        const SavedQueueFile file(qpath(path));
        EXPECT_EQ(file.rejectedPath(), qpath(dir / "playlist.m3u.rejected"));
        LogCapture log;
        bool whole = true;
        // Opening a FIFO for reading waits until a writer appears, so check() must find out what
        // the path is without such an open.
        ASSERT_TRUE(returnsWithoutBlocking(path, [&] { whole = file.check(); }));
        EXPECT_EQ(whole, c.whole);
        EXPECT_EQ(log.containsError("The saved queue"), !c.whole);
        // The kept copy is the whole original, including the overlong line that the reader leaves
        // out.
        EXPECT_EQ(readBytes(dir / "playlist.m3u.rejected"), c.keptAside ? c.bytes : QByteArray("an older copy"));
        // A folder or a FIFO has no saved bytes to compare or restore.
        if (!c.hostile) {
            EXPECT_EQ(readBytes(path), c.bytes) << "the file itself is left alone";
            expectItems(PlaylistM3U().read(qpath(path)), c.restored);
        }
    }
    // No saved queue: nothing to do.
    const fs::path dir = makeTempDir("queue");
    // This needs a fresh folder, since a "playlist.m3u.rejected" left from the loop would fail the
    // next check.
    EXPECT_TRUE(SavedQueueFile(qpath(dir / "playlist.m3u")).check());
    EXPECT_FALSE(fs::exists(dir / "playlist.m3u.rejected"));
}

} // namespace
} // namespace kavio::test
