// SPDX-License-Identifier: GPL-3.0-or-later
// Every file the playback side saves (the exported playlists, the queue's
// M3U, EQF presets, the HTML page), on a disk with 0, 1 KB and 100 KB free:
// a save that doesn't fit leaves the old file byte for byte and no
// temporary file; one that fits is whole. Through a link, the file it
// leads to is what is saved.
#include "playback/EqualizerEqfFormat.h"
#include "playback/HtmlPlaylist.h"
#include "playback/PlaylistM3U.h"
#include "playback/PlaylistPLS.h"

#include "PlaylistTestUtil.h"
#include "fixtures/hostile/HostileFiles.h"
#include "fixtures/hostile/FileSizeLimit.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace kavio {
namespace {

namespace fs = std::filesystem;
using test::bytesOf;
using test::namesIn;

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

std::vector<PlaylistItem> entries(int count)
{
    std::vector<PlaylistItem> items;
    for (int i = 0; i < count; ++i)
        items.push_back(test::makeItem(QStringLiteral("/music/Artist %1/Album/Track %1.flac").arg(i),
                                       QStringLiteral("Artist %1 - Track %1").arg(i), 180));
    return items;
}

struct Saver {
    const char* name;
    const char* file;
    std::function<void(const QString& path)> save;
};

std::vector<Saver> savers(int entryCount)
{
    const std::vector<PlaylistItem> items = entries(entryCount);
    return {
        {"m3u", "list.m3u", [items](const QString& path) { PlaylistM3U().save(items, path, true); }},
        {"pls", "list.pls", [items](const QString& path) { PlaylistPLS().save(items, path, false); }},
        {"html", "list.html", [items](const QString& path) { HtmlPlaylist(items).writePage(path); }},
        {"eqf", "preset.eqf",
         [](const QString& path) {
             EqualizerEqfFormat().write({40, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, path);
         }},
    };
}

TEST(FullDiskSaveTest, ASaveThatDoesNotFitLeavesTheOldFileOneThatFitsIsWhole)
{
    const fs::path dir = test::makeTempDir("full-disk");
    // A few entries, and a thousand times as many.
    for (const int count : {3, 3000}) {
        for (const rlim_t free : test::kFreeSpaces) {
            SCOPED_TRACE(std::to_string(count) + " entries, " + std::to_string(free) + " bytes free");
            const fs::path folder = dir / ("saves-" + std::to_string(count) + "-" + std::to_string(free));
            fs::create_directories(folder);
            // What each save writes with room enough, then the old file.
            std::map<std::string, std::string> wholeBytes;
            for (const Saver& saver : savers(count)) {
                saver.save(q(folder / saver.file));
                wholeBytes[saver.name] = bytesOf(folder / saver.file);
                std::ofstream(folder / saver.file, std::ios::trunc) << "the old " << saver.name << " file\n";
            }
            test::expectWithFileSizeLimit(free, [&] {
                bool held = true;
                for (const Saver& saver : savers(count)) {
                    const fs::path file = folder / saver.file;
                    const std::string old = bytesOf(file);
                    const std::string& whole = wholeBytes.at(saver.name);
                    saver.save(q(file));
                    held = test::sameOrSay(saver.name, bytesOf(file), whole.size() <= free ? whole : old) && held;
                }
                if (namesIn(folder).size() != savers(count).size()) {
                    test::say() << "a temporary file was left in " << folder << std::endl;
                    held = false;
                }
                return held;
            });
        }
    }
}

TEST(FullDiskSaveTest, ASaveFollowsALinkOnlyToARegularFile)
{
    const fs::path dir = test::makeTempDir("linked-saves");
    const fs::path elsewhere = test::makeTempDir("linked-targets");
    for (const Saver& saver : savers(3)) {
        SCOPED_TRACE(saver.name);
        // A link to a regular file elsewhere: that file gets the save.
        std::ofstream(elsewhere / saver.file) << "old";
        fs::create_symlink(elsewhere / saver.file, dir / saver.file);
        saver.save(q(dir / saver.file));
        EXPECT_TRUE(fs::is_symlink(dir / saver.file));
        EXPECT_NE(bytesOf(elsewhere / saver.file), "old");
        // A link to a FIFO: the link becomes a regular file, the FIFO stays.
        const fs::path piped = dir / (std::string("piped-") + saver.file);
        test::makeHostileFile(piped, test::HostileKind::LinkToFifo);
        EXPECT_TRUE(test::returnsWithoutBlocking(test::hostileTarget(piped, test::HostileKind::LinkToFifo),
                                                 [&] { saver.save(q(piped)); }));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(piped)));
        EXPECT_FALSE(bytesOf(piped).empty());
        EXPECT_TRUE(fs::is_fifo(test::hostileTarget(piped, test::HostileKind::LinkToFifo)));
    }
    EXPECT_EQ(namesIn(elsewhere).size(), savers(3).size()) << "nothing else made beside the targets";
}

} // namespace
} // namespace kavio
