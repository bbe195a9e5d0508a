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
                EXPECT_TRUE(ec) << c.what;
                failed.push_back(folder);
            });
        EXPECT_EQ(listed, c.listed) << c.what;
        if (c.listed) {
            EXPECT_TRUE(failed.empty()) << c.what;
            EXPECT_EQ(visited, 4) << c.what;
        } else {
            EXPECT_EQ(failed, std::vector<fs::path>{c.root}) << c.what;
            EXPECT_EQ(visited, 0) << c.what;
        }
    }
}

} // namespace
} // namespace kavio::test
