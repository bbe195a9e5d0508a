// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MprisArtwork.h"

#include "platform/PrivateFolder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <filesystem>
#include <sys/stat.h>

namespace kavio::test {
namespace {

namespace fs = std::filesystem;

// Each test shows solid-colour pictures built in memory and then reads the returned file URL and
// the folder on disk to see what was written. The first test uses the default folder under
// XDG_RUNTIME_DIR, the others a path inside a temporary folder of their own. The artwork object
// remembers its current file between calls, so the order of show() calls within a test matters.
QImage picture(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Hidden and System entries are listed too, so a leftover dot file or a dangling link would show
// up in the comparisons.
QStringList pictures(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

TEST(MprisArtwork, LivesInItsOwnPrivateFolderBesideTheTemporaryOne)
{
    MprisArtwork artwork;
    EXPECT_EQ(artwork.folder(),
              QString::fromStdString((fs::path(qgetenv("XDG_RUNTIME_DIR").toStdString()) / "Kavio-art").string()));
    EXPECT_NE(artwork.folder(), PrivateFolder::path(QStringLiteral("Kavio")));
    ASSERT_TRUE(artwork.show(picture(8, 8, Qt::red)));
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(artwork.folder()).constData(), &st), 0);
    // The mask keeps the setuid, setgid and sticky bits along with the permissions, so the mode
    // must be exactly owner-only.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST(MprisArtwork, EachPictureReplacesTheFileOfThePreviousOne)
{
    const QString folder = QString::fromStdString((makeTempDir("art") / "Kavio-art").string());
    MprisArtwork artwork(folder);

    const auto red = artwork.show(picture(40, 30, Qt::red));
    ASSERT_TRUE(red);
    ASSERT_TRUE(red->isLocalFile());
    const QImage read(red->toLocalFile());
    EXPECT_EQ(read.size(), QSize(40, 30));
    // An exact colour match holds only if the file stores the pixels without loss.
    EXPECT_EQ(read.pixelColor(5, 5), QColor(Qt::red));

    // The same picture again keeps its URL (clients cache by URL).
    EXPECT_EQ(artwork.show(picture(40, 30, Qt::red)), red);

    const auto blue = artwork.show(picture(40, 30, Qt::blue));
    ASSERT_TRUE(blue);
    EXPECT_NE(blue, red);
    EXPECT_FALSE(QFile::exists(red->toLocalFile()));
    EXPECT_EQ(pictures(folder), QStringList({QFileInfo(blue->toLocalFile()).fileName()}));

    // A null picture clears.
    EXPECT_FALSE(artwork.show(QImage()));
    EXPECT_TRUE(pictures(folder).isEmpty());
    EXPECT_TRUE(artwork.currentFile().isEmpty());
}

TEST(MprisArtwork, PicturesOfAnEarlierRunAreRemovedAndOthersKept)
{
    const QString folder = QString::fromStdString((makeTempDir("art") / "Kavio-art").string());
    ASSERT_TRUE(QDir().mkpath(folder));
    // All three files hold the same single byte, so only their names can decide which ones are
    // removed.
    for (const char* name : {"art-0123.png", "art-old.png", "notes.txt"}) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    MprisArtwork artwork(folder);
    const auto url = artwork.show(picture(4, 4, Qt::green));
    ASSERT_TRUE(url);
    QStringList expected{QFileInfo(url->toLocalFile()).fileName(), QStringLiteral("notes.txt")};
    // entryList() returns names in sorted order, and the new picture's name isn't known
    // beforehand, so the expected list is sorted to match.
    expected.sort();
    EXPECT_EQ(pictures(folder), expected);
}

TEST(MprisArtwork, LargePicturesAreScaledDownToFit)
{
    const QString folder = QString::fromStdString((makeTempDir("art") / "Kavio-art").string());
    MprisArtwork artwork(folder);
    const auto url = artwork.show(picture(3000, 1500, Qt::yellow));
    ASSERT_TRUE(url);
    // The longer side is brought down to maximumSide and the 2:1 shape is kept, so the height is
    // half of that.
    EXPECT_EQ(QImage(url->toLocalFile()).size(), QSize(MprisArtwork::maximumSide, MprisArtwork::maximumSide / 2));
}

TEST(MprisArtwork, AFolderPlantedAsALinkIsRefused)
{
    const fs::path dir = makeTempDir("art");
    fs::create_directory(dir / "elsewhere");
    // The link leads to an existing, empty folder, so a write through it would succeed and be
    // found by the last check.
    fs::create_directory_symlink(dir / "elsewhere", dir / "Kavio-art");
    LogCapture capture;
    MprisArtwork artwork(QString::fromStdString((dir / "Kavio-art").string()));
    EXPECT_FALSE(artwork.show(picture(4, 4, Qt::green)));
    EXPECT_TRUE(capture.containsError("Can't write the cover picture"));
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

} // namespace
} // namespace kavio::test
