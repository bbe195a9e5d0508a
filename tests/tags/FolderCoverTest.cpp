// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/FolderCover.h"

#include "fixtures/hostile/HostileFiles.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kavio::test {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Which file beside "song.flac" stands for its cover, by the names there.
TEST(FolderCover, FindsTheCoverFileByNameInAnyCaseAndPreferenceOrder)
{
    struct Case {
        std::vector<std::string> files;
        const char* expected; // none: no cover
    };
    const std::vector<Case> cases = {
        {{}, nullptr},
        {{"folder.jpg"}, "folder.jpg"},
        {{"Cover.JPG"}, "Cover.JPG"},
        {{"FRONT.png"}, "FRONT.png"},
        {{"cover.jpeg"}, "cover.jpeg"},
        {{"front.png", "cover.jpg", "Folder.Jpg"}, "Folder.Jpg"},
        {{"front.jpg", "cover.png"}, "cover.png"},
        {{"folder.png", "folder.jpg"}, "folder.jpg"},
        // Other names and other pictures don't count, hidden files neither.
        {{"back.jpg", "cover.gif", "my cover.jpg", "cover.jpg.txt", ".cover.jpg"}, nullptr},
    };
    int round = 0;
    for (const Case& c : cases) {
        const fs::path dir = makeTempDir("cover" + std::to_string(round++));
        write(dir / "song.flac", "fLaC");
        for (const std::string& name : c.files)
            write(dir / name, "picture " + name);
        const std::optional<QString> found = FolderCover::path(q(dir / "song.flac"));
        if (!c.expected) {
            EXPECT_EQ(found, std::nullopt) << round;
            EXPECT_EQ(FolderCover::read(q(dir / "song.flac")), std::nullopt);
            continue;
        }
        EXPECT_EQ(found, q(dir / c.expected)) << round;
        EXPECT_EQ(FolderCover::read(q(dir / "song.flac")), QByteArray("picture ") + c.expected);
    }
}

// Only a regular file of a bounded size is read: a FIFO, a link to a
// device or a folder of a cover's name is passed over (without blocking)
// for the next name, and a huge file is no cover.
TEST(FolderCover, OnlyRegularFilesOfABoundedSizeAreRead)
{
    for (HostileKind kind : {HostileKind::Fifo, HostileKind::LinkToZero, HostileKind::Folder}) {
        const fs::path dir = makeTempDir(std::string("hostile-cover-") + describe(kind));
        write(dir / "song.flac", "fLaC");
        makeHostileFile(dir / "folder.jpg", kind);
        write(dir / "front.png", "the real one");
        std::optional<QByteArray> bytes;
        ASSERT_TRUE(returnsWithoutBlocking(dir / "folder.jpg", [&] {
            bytes = FolderCover::read(q(dir / "song.flac"));
        })) << describe(kind);
        EXPECT_EQ(bytes, QByteArray("the real one")) << describe(kind);
    }
    const fs::path dir = makeTempDir("huge-cover");
    write(dir / "song.flac", "fLaC");
    {
        QFile huge(q(dir / "cover.jpg"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(FolderCover::kMaxBytes + 1));
    }
    EXPECT_EQ(FolderCover::path(q(dir / "song.flac")), std::nullopt);
    EXPECT_EQ(FolderCover::read(q(dir / "song.flac")), std::nullopt);
    // A folder that is gone, or no file at all, has no cover.
    EXPECT_EQ(FolderCover::read(q(dir / "gone" / "song.flac")), std::nullopt);
    EXPECT_EQ(FolderCover::read(QString()), std::nullopt);
}

} // namespace
} // namespace kavio::test
