// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PrivateFolder.h"

#include "ScopedEnv.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kavio {
namespace {

namespace fs = std::filesystem;

// Reads the mode with lstat, so a symbolic link would report its own bits and not those of the
// folder it leads to. The mask 07777 keeps the setuid, setgid and sticky bits beside the
// permissions, so a comparison with 0700 also fails if one of those is set. When lstat fails, the
// expectation is recorded and the zeroed struct gives 0.
mode_t modeOf(const fs::path& p)
{
    struct stat st { };
    EXPECT_EQ(::lstat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
}

TEST(PrivateFolder, PathFollowsTheRuntimeFolderOrTheUsersTmpName)
{
    const QString uid = QString::number(geteuid());
    const auto tmpDir = test::makeTempDir("tmpdir");
    test::ScopedEnv tmp("TMPDIR", tmpDir.c_str());
    struct Case {
        const char* runtime;
        QString expected;
    };
    // An absolute runtime folder is used with or without its trailing slash; an unset, empty or
    // relative one falls back to TMPDIR with the user id in the name, so user 1000 expects
    // "Kavio-1000" there. The test doesn't create /run/user/77: the expected path follows from the
    // variable's text.
    for (const auto& c : {Case{"/run/user/77", "/run/user/77/Kavio"}, Case{"/run/user/77/", "/run/user/77/Kavio"},
                          Case{nullptr, QString::fromStdString(tmpDir.string()) + "/Kavio-" + uid},
                          Case{"", QString::fromStdString(tmpDir.string()) + "/Kavio-" + uid},
                          Case{"relative/dir", QString::fromStdString(tmpDir.string()) + "/Kavio-" + uid}}) {
        test::ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(PrivateFolder::path("Kavio"), c.expected) << (c.runtime ? c.runtime : "(unset)");
    }
}

// One starting state of the path and what ensure() must make of it. `error` is a fragment to be
// found in the message, and is looked at just for refused cases.
struct EnsureCase {
    const char* label;
    std::function<void(const fs::path&)> prepare; // makes what lies at the path beforehand
    bool accepted;
    const char* error;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside EnsureCase;
// failures then print the label instead of the struct's raw bytes.
void PrintTo(const EnsureCase& c, std::ostream* os) { *os << c.label; }

class PrivateFolderEnsure : public ::testing::TestWithParam<EnsureCase> { };

TEST_P(PrivateFolderEnsure, CreatesOrRefuses)
{
    const auto& c = GetParam();
    // Without root the chown can't happen: the folder would stay the user's own with mode 0700,
    // and the refusal this case expects would not come.
    if (std::string(c.label) == "otherOwner" && geteuid() != 0)
        GTEST_SKIP() << "needs root to hand a folder to another user";
    const auto base = test::makeTempDir("private");
    const auto target = base / "Kavio";
    // The base folder exists at this point but the target does not, so each case starts from
    // nothing but what its own prepare step makes.
    c.prepare(target);
    QString error;
    const bool ok = PrivateFolder::ensure(QString::fromStdString(target.string()), &error);
    EXPECT_EQ(ok, c.accepted) << error.toStdString();
    if (c.accepted) {
        EXPECT_TRUE(error.isEmpty());
        // symlink_status doesn't follow links, so a link to a folder would not pass as the folder
        // itself.
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(target)));
        // This holds for folders that were there before too: "tooOpen" starts at 0777 and has to
        // come out as 0700.
        EXPECT_EQ(modeOf(target), 0700u);
    } else {
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, PrivateFolderEnsure,
    ::testing::Values(EnsureCase{"missing", [](const fs::path&) {}, true, ""},
                      EnsureCase{"alreadyPrivate",
                                 [](const fs::path& p) {
                                     fs::create_directory(p);
                                     ::chmod(p.c_str(), 0700);
                                 },
                                 true, ""},
                      EnsureCase{"tooOpen",
                                 [](const fs::path& p) {
                                     // The mode is set by a separate chmod because the umask trims
                                     // what create_directory asks for: with 022 the folder would
                                     // start at 0755.
                                     fs::create_directory(p);
                                     ::chmod(p.c_str(), 0777);
                                 },
                                 true, ""},
                      EnsureCase{"symlinkToFolder",
                                 [](const fs::path& p) {
                                     fs::create_directory(p.parent_path() / "elsewhere");
                                     fs::create_directory_symlink(p.parent_path() / "elsewhere", p);
                                 },
                                 false, "is a symbolic link"},
                      EnsureCase{"danglingSymlink",
                                 [](const fs::path& p) { fs::create_symlink(p.parent_path() / "nowhere", p); }, false,
                                 "is a symbolic link"},
                      EnsureCase{"plainFile",
                                 [](const fs::path& p) {
                                     QFile f(QString::fromStdString(p.string()));
                                     f.open(QIODevice::WriteOnly);
                                 },
                                 false, "is not a folder"},
                      EnsureCase{"missingParent", [](const fs::path& p) { fs::remove(p.parent_path()); }, false,
                                 "Can't create the temporary folder"},
                      EnsureCase{"otherOwner",
                                 [](const fs::path& p) {
                                     fs::create_directory(p);
                                     ::chmod(p.c_str(), 0700);
                                     if (geteuid() == 0) {
                                         // A failed ASSERT leaves just this lambda, not the test
                                         // body that called it.
                                         ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
                                     }
                                 },
                                 false, "is owned by another user"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PrivateFolder, SymlinkTargetIsLeftAlone)
{
    const auto base = test::makeTempDir("private");
    // The target starts at 0755, so a chmod that went through the link would show up as 0700
    // below.
    fs::create_directory(base / "elsewhere");
    ::chmod((base / "elsewhere").c_str(), 0755);
    fs::create_directory_symlink(base / "elsewhere", base / "Kavio");
    EXPECT_FALSE(PrivateFolder::ensure(QString::fromStdString((base / "Kavio").string()), nullptr));
    EXPECT_EQ(modeOf(base / "elsewhere"), 0755u);
}

// The end of a run: the folder goes with all it holds; a link (and what it
// leads to), a file or another user's folder is left alone.
TEST(PrivateFolder, RemoveTakesOnlyAFolderOfOursWithWhatItHolds)
{
    const auto base = test::makeTempDir("private-remove");
    const QString folder = QString::fromStdString((base / "Kavio").string());
    ASSERT_TRUE(PrivateFolder::ensure(folder, nullptr));
    fs::create_directories(base / "Kavio" / "skin" / "inner");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the folder is removed.
    std::ofstream(base / "Kavio" / "skin" / "inner" / "main.bmp") << "BM";
    fs::create_directory(base / "kept");
    std::ofstream(base / "kept" / "file") << "x";
    fs::create_directory_symlink(base / "kept", base / "Kavio" / "link");
    QString error;
    EXPECT_TRUE(PrivateFolder::remove(folder, &error)) << error.toStdString();
    EXPECT_FALSE(fs::exists(fs::symlink_status(base / "Kavio")));
    EXPECT_TRUE(fs::exists(base / "kept" / "file")) << "a link inside is removed, never followed";
    EXPECT_TRUE(PrivateFolder::remove(folder, &error)) << "nothing to remove";

    // Now the path itself is the link, which must be refused, unlike the link inside the folder
    // above.
    fs::create_directory_symlink(base / "kept", base / "Kavio");
    EXPECT_FALSE(PrivateFolder::remove(folder, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("symbolic link")));
    EXPECT_TRUE(fs::exists(base / "kept" / "file"));
    // Takes away the link, not the folder behind it, and frees the name for the plain file.
    fs::remove(base / "Kavio");
    std::ofstream(base / "Kavio") << "a file";
    EXPECT_FALSE(PrivateFolder::remove(folder, &error));
    EXPECT_TRUE(fs::exists(base / "Kavio"));
    // Root could delete this folder, so the refusal has to come from the check of its owner and
    // not from missing permissions. Other users leave out just this last part and keep the results
    // above.
    if (geteuid() == 0) {
        fs::remove(base / "Kavio");
        fs::create_directory(base / "Kavio");
        ASSERT_EQ(::chown((base / "Kavio").c_str(), 65534, 65534), 0);
        EXPECT_FALSE(PrivateFolder::remove(folder, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("another user")));
        EXPECT_TRUE(fs::is_directory(base / "Kavio"));
    }
}

} // namespace
} // namespace kavio
