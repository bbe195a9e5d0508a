// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/FileManager.h"

#include "foundation/Bundle.h"
#include "foundation/FileError.h"
#include "platform/ScopedEnv.h"
#include "support/TestEnvironment.h"
#include "TreeBuilder.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QString>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kavio {
namespace {

namespace fs = std::filesystem;
using test::writeFile;

// Checks the program's data and temporary folders and its recursive file search against real trees
// on disk. The folder tests point XDG_DATA_HOME and XDG_RUNTIME_DIR into a fresh temporary
// directory, so what FileManager creates or clears lands where the test can prepare and inspect
// it. The search tests share one tree that is built once and only read afterwards. Paths are built
// with std::filesystem and turned into QString where FileManager takes or returns them.
QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Gives the permission bits without the file type. lstat describes a link itself, so a link
// standing where a folder belongs is not mistaken for its target.
mode_t modeOf(const fs::path& p)
{
    struct stat st { };
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// Every folder test gets its own data and runtime folders.
class Folders : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so base has to stay ahead of the two overrides
    // that build their values from it.
    fs::path base = test::makeTempDir("folders");
    test::ScopedEnv data{"XDG_DATA_HOME", (base / "data").c_str()};
    test::ScopedEnv runtime{"XDG_RUNTIME_DIR", (base / "runtime").c_str()};
    // Only the runtime directory is made here. The data directory stays absent, so
    // createAppFolders has to make it along with the folders inside.
    void SetUp() override { fs::create_directories(base / "runtime"); }
};

TEST_F(Folders, AreNamedAfterTheProgram)
{
    EXPECT_EQ(Bundle::executableName(), "Kavio");
    EXPECT_EQ(FileManager::applicationSupportURL(), q(base / "data"));
    EXPECT_EQ(FileManager::applicationFolder(), q(base / "data/Kavio"));
    EXPECT_EQ(FileManager::skinsFolder(), q(base / "data/Kavio/Skins"));
    EXPECT_EQ(FileManager::temporaryFolder(), q(base / "runtime/Kavio"));
}

TEST_F(Folders, CreateMakesAllThreeAndIsHarmlessTwice)
{
    FileManager::createAppFolders();
    EXPECT_TRUE(fs::is_directory(base / "data/Kavio/Skins"));
    EXPECT_EQ(modeOf(base / "data/Kavio"), 0700u);
    EXPECT_EQ(modeOf(base / "runtime/Kavio"), 0700u);
    writeFile(base / "data/Kavio/config", "{}");
    writeFile(base / "runtime/Kavio/skin/main.bmp");
    // The second call finds everything in place and must keep the contents, so creating may not
    // mean clearing or rebuilding.
    FileManager::createAppFolders();
    EXPECT_TRUE(fs::exists(base / "data/Kavio/config"));
    EXPECT_TRUE(fs::exists(base / "runtime/Kavio/skin/main.bmp"));
}

TEST_F(Folders, CreateStopsAtTheFirstFailure)
{
    // A file where the application folder should be: nothing after it is made.
    writeFile(base / "data/Kavio", "not a folder");
    try {
        FileManager::createAppFolders();
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_TRUE(e.message().contains(q(base / "data/Kavio"))) << e.what();
    }
    // The temporary folder is made after the application folder, so its absence shows that the
    // call stopped at the failure.
    EXPECT_FALSE(fs::exists(base / "runtime/Kavio"));
}

// The link occupies the temporary folder's path, so creation gets past the application folder,
// fails there and never reaches Skins. This pins the order: application folder, temporary folder,
// skins folder.
TEST_F(Folders, RefusedTemporaryFolderFailsCreateAndLeavesSkinsAlone)
{
    fs::create_directories(base / "elsewhere");
    fs::create_directory_symlink(base / "elsewhere", base / "runtime/Kavio");
    EXPECT_THROW(FileManager::createAppFolders(), FileError);
    EXPECT_TRUE(fs::is_directory(base / "data/Kavio"));
    EXPECT_FALSE(fs::exists(base / "data/Kavio/Skins"));
}

TEST_F(Folders, ClearEmptiesTheTemporaryFolderOnly)
{
    FileManager::createAppFolders();
    writeFile(base / "runtime/Kavio/old/main.bmp");
    // A dot file is content too; the emptiness check below fails if clearing skips hidden entries.
    writeFile(base / "runtime/Kavio/.hidden");
    writeFile(base / "data/Kavio/config", "{}");
    FileManager::clearTemporaryFolder();
    EXPECT_TRUE(fs::is_directory(base / "runtime/Kavio"));
    EXPECT_TRUE(fs::is_empty(base / "runtime/Kavio"));
    // The folder must be private after clearing as well, whether it was emptied in place or made
    // anew.
    EXPECT_EQ(modeOf(base / "runtime/Kavio"), 0700u);
    EXPECT_TRUE(fs::exists(base / "data/Kavio/config"));
}

TEST_F(Folders, ClearRecreatesAMissingTemporaryFolder)
{
    // A tmp cleaner removed it while the program ran.
    FileManager::createAppFolders();
    fs::remove_all(base / "runtime/Kavio");
    EXPECT_NO_THROW(FileManager::clearTemporaryFolder());
    EXPECT_TRUE(fs::is_directory(base / "runtime/Kavio"));
    EXPECT_TRUE(fs::is_directory(base / "data/Kavio/Skins"));
}

TEST_F(Folders, ClearNeverRemovesThroughALink)
{
    writeFile(base / "elsewhere/precious.txt");
    fs::create_directory_symlink(base / "elsewhere", base / "runtime/Kavio");
    // Clearing throws instead of following the link, and neither the file behind it nor the link
    // itself is removed.
    EXPECT_THROW(FileManager::clearTemporaryFolder(), FileError);
    EXPECT_TRUE(fs::exists(base / "elsewhere/precious.txt"));
    EXPECT_TRUE(fs::is_symlink(base / "runtime/Kavio"));
}

// One tree for all searches; the expected file is relative to its root.
class FindFile : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root_ = test::makeTempDir("find");
        const auto& r = root_;
        writeFile(r / "Skin/sub/numbers.bmp");
        // This file and the upper-case one in b both match volume.bmp, because case is ignored; a
        // is visited before b, so this one is the answer.
        writeFile(r / "a/volume.bmp");
        writeFile(r / "b/VOLUME.BMP");
        writeFile(r / "X.bmp"); // 'X' sorts before 'a' by bytes
        writeFile(r / "a/x.bmp");
        writeFile(r / "k/z/target.txt"); // depth-first: k's subtree before k0
        writeFile(r / "k0/target.txt");
        writeFile(r / ".hidden.bmp");
        writeFile(r / ".secret/eqmain.bmp");
        fs::create_directories(r / "region.txt"); // a folder is no match
        fs::create_symlink(r / "a/volume.bmp", r / "link.bmp");
        // The target lies beside the root, not in it, so outside.bmp could be reached only by
        // following linkdir.
        writeFile(r.parent_path() / "outside/outside.bmp");
        fs::create_directory_symlink(r.parent_path() / "outside", r / "linkdir");
        writeFile(r / "Cafe\xCC\x81.txt"); // decomposed é
        writeFile(r / "gen.ex.bmp");
    }
    static inline fs::path root_;
};

TEST_F(FindFile, MatchesByTable)
{
    struct Case {
        const char* name;
        const char* expected; // nullptr: none
    };
    const Case cases[] = {
        {"NUMBERS.BMP", "Skin/sub/numbers.bmp"},
        {"numbers.bmp", "Skin/sub/numbers.bmp"},
        {"volume.bmp", "a/volume.bmp"},
        {"x.bmp", "X.bmp"},
        {"target.txt", "k/z/target.txt"},
        {"caf\xC3\xA9.TXT", "Cafe\xCC\x81.txt"}, // precomposed finds decomposed
        {"gen.ex.bmp", "gen.ex.bmp"},
        {"gen.ex", nullptr}, // the extension is part of the name
        {" gen.ex.bmp", nullptr}, // nothing is trimmed
        {".hidden.bmp", nullptr},
        {"eqmain.bmp", nullptr}, // inside a hidden folder
        {"region.txt", nullptr},
        {"link.bmp", nullptr}, // a link is never returned
        {"outside.bmp", nullptr}, // nor followed
        {"missing.bmp", nullptr},
    };
    for (const auto& c : cases) {
        const auto found = FileManager::findFile(q(root_), QString::fromUtf8(c.name));
        if (!c.expected) {
            // The message is built only when the expectation fails, which means found holds a
            // value and may be dereferenced.
            EXPECT_FALSE(found) << c.name << " found " << found->toStdString();
        } else {
            ASSERT_TRUE(found) << c.name;
            EXPECT_EQ(*found, q(root_ / c.expected)) << c.name;
        }
    }
}

TEST_F(FindFile, MissingOrPlainFolderGivesNone)
{
    // A search root that is missing or is a plain file gives no result rather than an exception,
    // even where that file's own name matches.
    EXPECT_FALSE(FileManager::findFile(q(root_ / "no such folder"), "x.bmp"));
    EXPECT_FALSE(FileManager::findFile(q(root_ / "X.bmp"), "x.bmp"));
}

} // namespace
} // namespace kavio
