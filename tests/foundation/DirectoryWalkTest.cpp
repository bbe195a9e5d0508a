// SPDX-License-Identifier: GPL-3.0-or-later
// The folder walk's error report: what can't be listed is told to the
// error handler, with the folder and the error, and nothing else is.
#include "foundation/DirectoryWalk.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace kavio::test {
namespace {

namespace fs = std::filesystem;

// Runs DirectoryWalk::walk over small temporary trees and records what its callbacks are given.
// The first test counts visits and collects the folders reported as failed, then compares both
// with the returned bool. The second writes visits and listings into one list of events, so their
// order relative to each other can be checked. Both read their records after walk has returned.
TEST(DirectoryWalk, AFolderThatCantBeListedIsToldToTheErrorHandler)
{
    const fs::path root = makeTempDir("walk");
    fs::create_directories(root / "a/b");
    std::ofstream(root / "a/b/file.txt") << "x";
    std::ofstream(root / "plain.txt") << "x";

    struct Case {
        const char* what;
        fs::path root;
        bool listed;
    };
    for (const Case& c : {Case{"a readable tree", root, true}, Case{"a missing folder", root / "missing", false},
                          Case{"a file", root / "plain.txt", false}}) {
        std::vector<fs::path> failed;
        int visited = 0;
        const bool listed = DirectoryWalk::walk(
            c.root, false,
            [&](const DirectoryWalk::Entry&) {
                ++visited;
                return true;
            },
            [&](const fs::path& folder, const std::error_code& ec) {
                // The code must be set even for a plain file given as the root.
                EXPECT_TRUE(ec) << c.what;
                failed.push_back(folder);
            });
        EXPECT_EQ(listed, c.listed) << c.what;
        if (c.listed) {
            EXPECT_TRUE(failed.empty()) << c.what;
            // The four are a, a/b, a/b/file.txt and plain.txt; the root itself isn't visited.
            EXPECT_EQ(visited, 4) << c.what;
        } else {
            EXPECT_EQ(failed, std::vector<fs::path>{c.root}) << c.what;
            EXPECT_EQ(visited, 0) << c.what;
        }
    }
}

TEST(DirectoryWalk, EachFolderIsShownListedBeforeItsEntriesAreVisited)
{
    const fs::path root = makeTempDir("walk-listed");
    fs::create_directories(root / "sub");
    std::ofstream(root / "b.txt") << "x";
    std::ofstream(root / "a.txt") << "x";
    std::ofstream(root / "sub/c.txt") << "x";
    std::ofstream(root / ".hidden") << "x";
    std::vector<std::string> events;
    // The temporary folder's own name can vary, so the root gets a fixed one.
    const auto name = [&](const fs::path& p) { return p == root ? std::string("root") : p.filename().string(); };
    DirectoryWalk::walk(
        root, false,
        [&](const DirectoryWalk::Entry& e) {
            events.push_back("visit " + name(e.path));
            return true;
        },
        {},
        [&](const fs::path& folder, const std::vector<DirectoryWalk::Entry>& entries) {
            std::string line = "listed " + name(folder) + ":";
            for (const auto& e : entries)
                line += " " + name(e.path);
            events.push_back(line);
        });
    // Entries come in name order although b.txt was made first, and .hidden appears in neither
    // kind of event. A folder is visited as its parent's entry before it is listed itself.
    EXPECT_EQ(events, (std::vector<std::string>{"listed root: a.txt b.txt sub", "visit a.txt", "visit b.txt",
                                                "visit sub", "listed sub: c.txt", "visit c.txt"}));
}

} // namespace
} // namespace kavio::test
