// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/InstallLocation.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <filesystem>

namespace kavio::test {
namespace {

// Checks how the program decides whether it runs from its installed folder. The first test builds
// a small tree with a real folder and a link to it, then compares executable and folder paths
// through either name; a subfolder, a relative folder and an empty path must not match. The second
// asks about the running test program itself, which must not count as installed.
TEST(InstallLocation, TheProgramFolderIsComparedWithLinksResolved)
{
    namespace fs = std::filesystem;
    const fs::path dir = makeTempDir("prefix");
    fs::create_directories(dir / "usr/bin");
    // bin leads to usr/bin, so the same program can be reached by two paths that differ as text.
    fs::create_directory_symlink(dir / "usr/bin", dir / "bin");
    const QString bin = QString::fromStdString((dir / "usr/bin").string());
    const QString linked = QString::fromStdString((dir / "bin").string());
    QFile exe(bin + "/kavio");
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.close();

    struct Case {
        QString executable;
        QString folder;
        bool installed;
    };
    const std::vector<Case> cases = {
        {bin + "/kavio", bin, true},
        {linked + "/kavio", bin, true},
        {bin + "/kavio", linked, true},
        {bin + "/kavio", bin + "/", true},
        {bin + "/sub/kavio", bin, false},
        {"/build/bin/kavio", bin, false},
        {bin + "/kavio", "relative/bin", false},
        {"", bin, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.executable + " in " + c.folder).toStdString());
        EXPECT_EQ(InstallLocation::isIn(c.executable, c.folder), c.installed);
    }
}

TEST(InstallLocation, ATestProgramRunsFromTheBuildTree)
{
    EXPECT_TRUE(QFile::exists(InstallLocation::executablePath()));
    EXPECT_TRUE(QDir::isAbsolutePath(InstallLocation::installedProgramFolder()));
    EXPECT_FALSE(InstallLocation::isInstalled());
}

} // namespace
} // namespace kavio::test
