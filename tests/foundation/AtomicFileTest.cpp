// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/AtomicFile.h"

#include "fixtures/hostile/HostileFiles.h"
#include "fixtures/hostile/SaveFaults.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace kavio {
namespace {

namespace fs = std::filesystem;
using test::bytesOf;
using test::namesIn;
using test::HostileKind;

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

void writeFile(const fs::path& path, const std::string& bytes, mode_t mode = 0644)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    ::chmod(path.c_str(), mode);
}

mode_t modeOf(const fs::path& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

ino_t inodeOf(const fs::path& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

mode_t umaskNow()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

TEST(AtomicFileTest, ARegularFileAndALinkToOneAreReplacedInTheirOwnFolderKeepingTheirMode)
{
    const fs::path dir = test::makeTempDir("atomic");
    const fs::path settings = dir / "settings";
    const fs::path dotfiles = dir / "dotfiles";
    fs::create_directories(settings);
    fs::create_directories(dotfiles);
    writeFile(settings / "plain", "old", 0640);
    writeFile(dotfiles / "config", "old linked", 0600);
    fs::create_symlink("../dotfiles/config", settings / "linked");
    // A chain: link -> link -> regular file.
    fs::create_symlink("linked", settings / "chained");

    struct Case {
        const char* name;
        fs::path replaced; // the regular file that gets the bytes
        mode_t mode;
    };
    const Case cases[] = {
        {"plain", settings / "plain", 0640},
        {"linked", dotfiles / "config", 0600},
        {"chained", dotfiles / "config", 0600},
        {"new", settings / "new", 0666 & ~umaskNow()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ino_t before = inodeOf(c.replaced);
        const std::string bytes = std::string("saved as ") + c.name;
        QString error;
        ASSERT_TRUE(AtomicFile::write(q(settings / c.name), QByteArray::fromStdString(bytes), error))
            << error.toStdString();
        EXPECT_EQ(bytesOf(c.replaced), bytes);
        EXPECT_EQ(modeOf(c.replaced), c.mode);
        // Replaced by a rename, not written over in place.
        EXPECT_NE(inodeOf(c.replaced), before);
    }
    // The links are still links to the same file, and nothing else was
    // made in either folder.
    EXPECT_TRUE(fs::is_symlink(settings / "linked"));
    EXPECT_EQ(fs::read_symlink(settings / "linked"), "../dotfiles/config");
    EXPECT_TRUE(fs::is_symlink(settings / "chained"));
    EXPECT_EQ(namesIn(settings), (std::vector<std::string>{"chained", "linked", "new", "plain"}));
    EXPECT_EQ(namesIn(dotfiles), (std::vector<std::string>{"config"}));
}

TEST(AtomicFileTest, WhatIsNoRegularFileIsNeverOpenedTheNameItselfBecomesARegularFile)
{
    const fs::path dir = test::makeTempDir("replaced");
    for (const HostileKind kind : test::kReplacedBySaves) {
        SCOPED_TRACE(test::describe(kind));
        const fs::path path = dir / (std::string(test::describe(kind)) + ".conf");
        test::makeHostileFile(path, kind);
        const fs::path target = test::hostileTarget(path, kind);
        const auto targetType = target.empty() ? fs::file_type::none : fs::symlink_status(target).type();
        test::LogCapture capture;
        bool saved = false;
        QString error;
        // A FIFO opened for writing would wait for a reader: the save must
        // never open one.
        EXPECT_TRUE(test::returnsWithoutBlocking(
            fs::is_symlink(path) ? target : path, [&] { saved = AtomicFile::write(q(path), "regular now", error); },
            std::chrono::seconds(10)));
        ASSERT_TRUE(saved) << error.toStdString();
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        EXPECT_EQ(bytesOf(path), "regular now");
        // What the link led to is as it was.
        if (!target.empty()) {
            EXPECT_EQ(fs::symlink_status(target).type(), targetType);
        }
        EXPECT_TRUE(capture.contains("replaced by a regular file")) << "the log says so";
        EXPECT_TRUE(capture.contains(path.string()));
    }
    // The folder the link led to (the test's own) holds no stray file.
    for (const std::string& name : namesIn(dir))
        EXPECT_NE(name.front(), '.') << name;
}

TEST(AtomicFileTest, AFolderIsNotSaved)
{
    const fs::path dir = test::makeTempDir("folder");
    fs::create_directory(dir / "config");
    QString error;
    EXPECT_FALSE(AtomicFile::write(q(dir / "config"), "x", error));
    EXPECT_TRUE(error.contains(QStringLiteral("is a folder"))) << error.toStdString();
    EXPECT_TRUE(fs::is_directory(dir / "config"));
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"config"}));
}

TEST(AtomicFileTest, ASaveThatFailsAtAnyStepLeavesTheOldFileByteForByte)
{
    const fs::path dir = test::makeTempDir("faults");
    const fs::path elsewhere = test::makeTempDir("faults-target");
    writeFile(dir / "plain", "the old bytes\n", 0600);
    writeFile(elsewhere / "target", "the old linked bytes\n", 0640);
    fs::create_symlink(elsewhere / "target", dir / "linked");
    const auto dirBefore = namesIn(dir);
    for (const test::SaveFault& fault : test::kSaveFaults) {
        SCOPED_TRACE(fault.name);
        const AtomicFileTestPeer failing(fault.step, fault.error);
        for (const char* name : {"plain", "linked"}) {
            const std::string before = bytesOf(dir / name);
            QString error;
            EXPECT_FALSE(AtomicFile::write(q(dir / name), QByteArray(64 * 1024, 'n'), error)) << name;
            EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(fault.error)))) << error.toStdString();
            EXPECT_EQ(bytesOf(dir / name), before) << name;
        }
        EXPECT_EQ(namesIn(dir), dirBefore);
        EXPECT_EQ(namesIn(elsewhere), (std::vector<std::string>{"target"}));
        EXPECT_EQ(modeOf(elsewhere / "target"), 0640u);
    }
    QString error;
    EXPECT_TRUE(AtomicFile::write(q(dir / "plain"), "new", error)) << "no fault is left behind";
}

TEST(AtomicFileTest, AFullDiskLeavesTheOldFileAndRoomEnoughTakesTheNewOne)
{
    const fs::path dir = test::makeTempDir("full");
    const std::string old = "the old settings\n";
    writeFile(dir / "config", old);
    const std::string small(2000, 's');
    const std::string large(200 * 1024, 'l');
    for (const rlim_t free : test::kFreeSpaces) {
        test::expectWithFileSizeLimit(free, [&] {
            bool held = true;
            for (const std::string* bytes : {&small, &large}) {
                QString error;
                const bool saved = AtomicFile::write(q(dir / "config"), QByteArray::fromStdString(*bytes), error);
                const bool fits = bytes->size() <= free;
                if (saved != fits) {
                    test::say() << bytes->size() << " bytes with " << free << " free: saved " << saved << " "
                                << error.toStdString() << std::endl;
                    held = false;
                }
                held = test::sameOrSay("config", bytesOf(dir / "config"), saved ? *bytes : old) && held;
                if (!saved && !error.contains(QStringLiteral("File too large"))) {
                    test::say() << "the reason is not told: " << error.toStdString() << std::endl;
                    held = false;
                }
                if (saved)
                    writeFile(dir / "config", old);
            }
            if (namesIn(dir) != std::vector<std::string>{"config"}) {
                test::say() << "a temporary file was left\n";
                held = false;
            }
            return held;
        });
    }
}

TEST(AtomicFileTest, AnEditInPlaceStartsFromACopyAndNeedsARegularFile)
{
    const fs::path dir = test::makeTempDir("edit");
    writeFile(dir / "song.mp3", "ID3 and the sound", 0604);
    {
        AtomicFile file(q(dir / "song.mp3"));
        QString error;
        ASSERT_TRUE(file.open(error, AtomicFile::Start::copyOfCurrent)) << error.toStdString();
        EXPECT_EQ(bytesOf(file.temporaryPath().toStdString()), "ID3 and the sound");
        ASSERT_TRUE(file.write(" + more", error));
        // Not committed: the original stays, the copy goes.
    }
    EXPECT_EQ(bytesOf(dir / "song.mp3"), "ID3 and the sound");
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"song.mp3"}));
    {
        AtomicFile file(q(dir / "song.mp3"));
        QString error;
        ASSERT_TRUE(file.open(error, AtomicFile::Start::copyOfCurrent)) << error.toStdString();
        ASSERT_TRUE(file.write(" + more", error));
        ASSERT_TRUE(file.commit(error)) << error.toStdString();
    }
    EXPECT_EQ(bytesOf(dir / "song.mp3"), "ID3 and the sound + more");
    EXPECT_EQ(modeOf(dir / "song.mp3"), 0604u);

    // Nothing to edit: no file, or a link to something else, which stays.
    test::makeHostileFile(dir / "pipe.mp3", HostileKind::LinkToFifo);
    for (const char* name : {"missing.mp3", "pipe.mp3"}) {
        AtomicFile file(q(dir / name));
        QString error;
        EXPECT_FALSE(file.open(error, AtomicFile::Start::copyOfCurrent)) << name;
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_TRUE(fs::is_symlink(dir / "pipe.mp3"));
}

TEST(AtomicFileTest, ACopyThatMayReplaceNothingLeavesEveryExistingName)
{
    const fs::path dir = test::makeTempDir("noreplace");
    writeFile(dir / "source.wsz", "skin bytes");
    writeFile(dir / "taken.wsz", "installed before");
    fs::create_symlink("nowhere", dir / "dangling.wsz");
    QString error;
    for (const char* name : {"taken.wsz", "dangling.wsz"}) {
        EXPECT_FALSE(AtomicFile::copy(q(dir / "source.wsz"), q(dir / name), 1 << 20, error, AtomicFile::Replace::never))
            << name;
    }
    EXPECT_EQ(bytesOf(dir / "taken.wsz"), "installed before");
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.wsz"));
    EXPECT_TRUE(AtomicFile::copy(q(dir / "source.wsz"), q(dir / "new.wsz"), 1 << 20, error, AtomicFile::Replace::never))
        << error.toStdString();
    EXPECT_EQ(bytesOf(dir / "new.wsz"), "skin bytes");
    // Over the cap, and from something that is no regular file: nothing.
    EXPECT_FALSE(AtomicFile::copy(q(dir / "source.wsz"), q(dir / "capped.wsz"), 4, error));
    test::makeHostileFile(dir / "fifo.wsz", HostileKind::Fifo);
    EXPECT_FALSE(AtomicFile::copy(q(dir / "fifo.wsz"), q(dir / "piped.wsz"), 1 << 20, error));
    EXPECT_EQ(namesIn(dir),
              (std::vector<std::string>{"dangling.wsz", "fifo.wsz", "new.wsz", "source.wsz", "taken.wsz"}));
}

} // namespace
} // namespace kavio

namespace kavio {
namespace {

// Sets the file's last change `secondsAgo` back (links themselves too).
void age(const fs::path& path, int secondsAgo)
{
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= secondsAgo;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// A killed save's copy goes; every look-alike stays.
TEST(AtomicFileTest, LeftoversOfKilledSavesGoAndLookAlikesStay)
{
    const fs::path dir = test::makeTempDir("leftovers");
    for (const char* name : {"song.flac", "playlist.m3u", "a.b"})
        writeFile(dir / name, "kept");
    const struct {
        const char* name;
        bool removed;
    } cases[] = {
        {".song.flac.a1b2c3d4", true},   {".playlist.m3u.zz99zz99", true},
        {".a.b.00000000", true},         {".song.flac.a1b2c3d", false}, // seven
        {".song.flac.a1b2c3d4e", false}, // nine
        {".song.flac.A1B2C3D4", false}, // capitals
        {".song.flac.a1b2-3d4", false}, // another character
        {".other.flac.a1b2c3d4", false}, // no file of that name beside it
        {"song.flac.a1b2c3d4", false}, // not hidden
        {"..a1b2c3d4", false}, // no name
        {".song.flac.young123", false}, // changed after the process started
        {".song.flac.linked12", false}, // a link
        {".song.flac.folder12", false}, // a folder
    };
    for (const auto& c : cases) {
        const fs::path path = dir / c.name;
        if (std::string(c.name).ends_with("linked12"))
            fs::create_symlink("song.flac", path);
        else if (std::string(c.name).ends_with("folder12"))
            fs::create_directory(path);
        else
            writeFile(path, "partial copy");
        if (!std::string(c.name).ends_with("young123"))
            age(path, 60);
    }
    EXPECT_EQ(AtomicFile::removeLeftovers(q(dir)), 3);
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(fs::symlink_status(dir / c.name)), !c.removed) << c.name;
    for (const char* name : {"song.flac", "playlist.m3u", "a.b"})
        EXPECT_EQ(bytesOf(dir / name), "kept") << name;
    EXPECT_TRUE(fs::is_regular_file(dir / "song.flac"));
    EXPECT_EQ(AtomicFile::removeLeftovers(q(dir / "no-such-folder")), 0);
}

// Another user's file of that name stays (root can make one).
TEST(AtomicFileTest, AnotherUsersLeftoverStays)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user here";
    const fs::path dir = test::makeTempDir("leftovers-owner");
    writeFile(dir / "song.flac", "kept");
    writeFile(dir / ".song.flac.a1b2c3d4", "theirs");
    ASSERT_EQ(::chown((dir / ".song.flac.a1b2c3d4").c_str(), 65534, 65534), 0);
    age(dir / ".song.flac.a1b2c3d4", 60);
    EXPECT_EQ(AtomicFile::removeLeftovers(q(dir)), 0);
    EXPECT_TRUE(fs::exists(dir / ".song.flac.a1b2c3d4"));
}

} // namespace
} // namespace kavio
