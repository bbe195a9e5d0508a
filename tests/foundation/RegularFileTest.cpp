// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/RegularFile.h"

#include "foundation/AtomicFile.h"

#include "fixtures/hostile/HostileFiles.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kavio {
namespace {

namespace fs = std::filesystem;
using test::HostileKind;

// Checks that reading, copying and opening accept only regular files, keep to a byte cap and
// explain a refusal in an error text. The tests make real files in temporary directories: small
// ones, a link, a huge sparse one and the special kinds on which a plain open could hang. Local
// helpers write the sources and read back the destinations, so results are compared by content as
// well as by return value.
QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

void write(const fs::path& path, const QByteArray& bytes)
{
    // The stream is a temporary that closes at the end of this statement, so the bytes are flushed
    // before the caller opens the file again.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.constData(), bytes.size());
}

QByteArray contents(const fs::path& path)
{
    QFile file(q(path));
    // A file that does not exist gives the marker as well, which lets a table row expect that no
    // destination was left behind.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

TEST(RegularFileTest, ReadsRegularFilesUpToTheCap)
{
    const fs::path dir = test::makeTempDir("regular");
    write(dir / "list.m3u", "0123456789");
    fs::create_symlink(dir / "list.m3u", dir / "link.m3u");
    write(dir / "empty.m3u", "");
    struct Case {
        const char* name;
        qint64 cap;
        std::optional<QByteArray> expected;
    };
    const Case cases[] = {
        {"list.m3u", 10, QByteArray("0123456789")},
        {"link.m3u", 10, QByteArray("0123456789")}, // a link to a regular file is that file
        {"list.m3u", 9, std::nullopt}, // one byte over the cap
        {"empty.m3u", 0, QByteArray()},
        {"missing.m3u", 10, std::nullopt},
        // The cap bounds what is read, it is not what is set aside: a cap
        // far beyond any memory still reads a small file.
        {"list.m3u", qint64(1) << 50, QByteArray("0123456789")},
    };
    for (const Case& c : cases) {
        QString error;
        const auto bytes = RegularFile::read(q(dir / c.name), c.cap, error);
        EXPECT_EQ(bytes, c.expected) << c.name << " cap " << c.cap;
        // The error text must be set exactly when no bytes come back. The empty file is the case
        // to watch: it gives an empty array, which is a success without an error.
        EXPECT_EQ(error.isEmpty(), c.expected.has_value()) << c.name << ": " << error.toStdString();
    }
}

TEST(RegularFileTest, AFileThatTellsNoSizeIsReadToItsEndAndStillCapped)
{
    // Files under /proc are regular files that say they are empty.
    const QString status = QStringLiteral("/proc/self/status");
    QFile direct(status);
    ASSERT_TRUE(direct.open(QIODevice::ReadOnly));
    // Only the first five bytes are compared, because the numbers further down can change between
    // two reads.
    const QByteArray expectedStart = direct.readAll().left(5);
    ASSERT_EQ(expectedStart, QByteArray("Name:"));
    QString error;
    const auto bytes = RegularFile::read(status, 1 << 20, error);
    ASSERT_TRUE(bytes.has_value()) << error.toStdString();
    EXPECT_TRUE(bytes->startsWith(expectedStart));
    EXPECT_TRUE(bytes->contains("\nPid:"));
    // A reported size of zero passes a check made up front, so the cap of 16 bytes has to hold
    // while the data is being read.
    EXPECT_FALSE(RegularFile::read(status, 16, error).has_value());
    EXPECT_FALSE(error.isEmpty());
}

TEST(RegularFileTest, RefusesEveryOtherKindOfFileWithoutBlocking)
{
    const fs::path dir = test::makeTempDir("hostile");
    for (const HostileKind kind : test::kAllHostileKinds) {
        SCOPED_TRACE(test::describe(kind));
        const fs::path path = dir / (std::string(test::describe(kind)) + ".wsz");
        test::makeHostileFile(path, kind);
        QString readError, copyError, openError;
        std::optional<QByteArray> bytes;
        // Both start values are the opposite of the expected outcome, so a call that never ran
        // would fail the checks below.
        bool copied = true;
        int fd = 0;
        // Opening a special file can wait without end, as a named pipe does when nobody writes to
        // it, so the three calls run inside the guard.
        EXPECT_TRUE(test::returnsWithoutBlocking(path, [&] {
            bytes = RegularFile::read(q(path), 1 << 20, readError);
            copied = AtomicFile::copy(q(path), q(dir / "copy"), 1 << 20, copyError, AtomicFile::Replace::never);
            fd = RegularFile::openDescriptor(q(path), openError);
        }));
        EXPECT_FALSE(bytes.has_value());
        EXPECT_FALSE(copied);
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(readError, QStringLiteral("Not a regular file"));
        EXPECT_EQ(openError, QStringLiteral("Not a regular file"));
        // symlink_status looks at the entry itself, so even a dangling link left at the
        // destination would count as existing.
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "copy")));
    }
}

TEST(RegularFileTest, ALargeFileIsRefusedByItsSizeBeforeAnythingIsRead)
{
    const fs::path dir = test::makeTempDir("sparse");
    // The file claims 8 GiB but hardly uses disk space, since nothing is written into it. The
    // unsigned long long operand keeps the shift from overflowing an int.
    test::makeSparseFile(dir / "huge.pls", 8ull << 30);
    QString error;
    EXPECT_FALSE(RegularFile::read(q(dir / "huge.pls"), 1 << 20, error).has_value());
    EXPECT_TRUE(error.contains(QStringLiteral("larger than"))) << error.toStdString();
    EXPECT_FALSE(
        AtomicFile::copy(q(dir / "huge.pls"), q(dir / "copy.pls"), 1 << 20, error, AtomicFile::Replace::never));
    EXPECT_FALSE(fs::exists(dir / "copy.pls"));
}

TEST(RegularFileTest, CopiesIntoANewFileOnly)
{
    const fs::path dir = test::makeTempDir("copy");
    write(dir / "skin.wsz", "PK skin");
    write(dir / "taken.wsz", "installed");
    struct Case {
        const char* destination;
        qint64 cap;
        bool copied;
        QByteArray after; // what the destination holds afterwards
    };
    // The source is 7 bytes long, so a cap of 7 admits it and a cap of 6 does not. The refused
    // copy must leave no partial file.
    const Case cases[] = {
        {"new.wsz", 7, true, "PK skin"},
        {"taken.wsz", 7, false, "installed"}, // never replaced
        {"small.wsz", 6, false, "<unreadable>"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(
            AtomicFile::copy(q(dir / "skin.wsz"), q(dir / c.destination), c.cap, error, AtomicFile::Replace::never),
            c.copied)
            << c.destination << ": " << error.toStdString();
        EXPECT_EQ(contents(dir / c.destination), c.after) << c.destination;
    }
    // Through a descriptor handed to QFile.
    QFile file;
    QString error;
    qint64 size = 0;
    // Asking for the size must not move the read position: readAll below still starts at the first
    // byte.
    ASSERT_TRUE(RegularFile::open(file, q(dir / "skin.wsz"), error, &size));
    EXPECT_EQ(size, 7);
    EXPECT_EQ(file.readAll(), QByteArray("PK skin"));
}

} // namespace
} // namespace kavio
