// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/FilesUtil.h"

#include "QtPrinters.h"
#include "support/TestEnvironment.h"
#include "TreeBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kavio {
namespace {

namespace fs = std::filesystem;
using test::writeFile;

// Checks three walks over real directory trees: one lists files and folders, one reduces picked
// paths to regular files with wanted extensions, and one counts what lies below folders. The first
// two share a tree that is built before the first test and not changed afterwards; its hidden
// entries and links bring out how the walks differ. Counting uses trees of its own.
class FilesUtilTree : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root_ = test::makeTempDir("files");
        const auto& r = root_;
        writeFile(r / "b.mp3");
        writeFile(r / "A.MP3");
        writeFile(r / "album/02.flac");
        writeFile(r / "album/01.flac");
        writeFile(r / "album/cover.jpg");
        writeFile(r / "album/.DS_Store");
        writeFile(r / ".hidden/x.mp3");
        writeFile(r.parent_path() / "files-outside/o.mp3");
        fs::create_directory_symlink(r.parent_path() / "files-outside", r / "linked");
        fs::create_symlink(r / "b.mp3", r / "c.mp3");
    }
    static QString q(const std::string& rel) { return QString::fromStdString((root_ / rel).string()); }
    static inline fs::path root_;
};

TEST_F(FilesUtilTree, FilesInWalksDepthFirstInByteOrder)
{
    // Upper-case A sorts before lower-case b by byte value, and a folder comes just before its
    // contents. Hidden entries are left out, and the link to a folder is listed but not entered.
    const QStringList expected{q("A.MP3"),           q("album"), q("album/01.flac"), q("album/02.flac"),
                               q("album/cover.jpg"), q("b.mp3"), q("c.mp3"),         q("linked")};
    // Joining root_ with an empty string leaves a trailing separator, so the root is passed with a
    // slash at its end and the results must not show a doubled one.
    EXPECT_EQ(FilesUtil::filesIn(q("")), expected);
    EXPECT_EQ(FilesUtil::filesIn(q("b.mp3")), QStringList{q("b.mp3")});
    EXPECT_EQ(FilesUtil::filesIn(q("missing")), QStringList{q("missing")});
}

TEST_F(FilesUtilTree, ExpandPathsKeepsRegularFilesOfTheExtensions)
{
    struct Case {
        QStringList paths;
        QStringList extensions;
        QStringList expected;
    };
    // The link c.mp3 is met during the walk and dropped, unlike a link that was picked itself. An
    // empty extension list lets regular files of any extension through.
    const Case cases[] = {
        {{q("")}, {"mp3", "flac"}, {q("A.MP3"), q("album/01.flac"), q("album/02.flac"), q("b.mp3")}},
        {{q("")}, {}, {q("A.MP3"), q("album/01.flac"), q("album/02.flac"), q("album/cover.jpg"), q("b.mp3")}},
        {{q("album"), q("b.mp3"), q("missing.mp3")},
         {"flac", "mp3"},
         {q("album/01.flac"), q("album/02.flac"), q("b.mp3")}},
        {{q("A.MP3")}, {"MP3"}, {}}, // the list must hold lower-case extensions
        {{q("linked")}, {"mp3"}, {q("linked/o.mp3")}}, // a picked link is followed
        {{}, {"mp3"}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilesUtil::expandPaths(c.paths, c.extensions), c.expected) << c.paths.join(",").toStdString();
}

TEST(FilesUtil, CountItemsCountsEveryEntryBelowFolders)
{
    const auto big = test::makeTempDir("count");
    for (int i = 0; i < 101; ++i)
        writeFile(big / ("f" + std::to_string(i)));
    const auto nested = test::makeTempDir("nested");
    writeFile(nested / "d/e/.hidden");
    const auto toQ = [](const fs::path& p) { return QString::fromStdString(p.string()); };
    EXPECT_EQ(FilesUtil::countItems({toQ(big)}), 101);
    EXPECT_EQ(FilesUtil::countItems({toQ(big / "f1")}), 0);
    EXPECT_EQ(FilesUtil::countItems({toQ(big / "missing")}), 0);
    EXPECT_EQ(FilesUtil::countItems({toQ(nested)}), 3); // d, d/e, d/e/.hidden
    // The folders add 101 and 3, the plain file adds 0 because nothing lies below it.
    EXPECT_EQ(FilesUtil::countItems({toQ(big), toQ(nested), toQ(big / "f1")}), 104);
}

} // namespace
} // namespace kavio
