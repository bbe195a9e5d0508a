// SPDX-License-Identifier: GPL-3.0-or-later
#include "SkinPeekTestSupport.h"

#include "skinpreview/SkinArchiveReader.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

using kavio::SkinArchiveReader;
using kavio::SkinArchiveReadError;
using kavio::test::ZipWriter;

namespace {

// Checks the ZIP reader by itself, from opening an archive to reading single entries by index.
// Input that isn't a complete archive must fail in open, while a wrong checksum or size appears
// when that entry is read. The two helpers turn a SkinArchiveReadError into its message and a
// success into an empty string, so the tests can compare plain strings. ZipWriter builds the
// archives and can declare sizes and checksums that don't match the data; damage to raw bytes is
// done after writing.
std::string openError(const std::filesystem::path& path)
{
    try {
        SkinArchiveReader::open(path.string());
    } catch (const SkinArchiveReadError& e) {
        return e.what();
    }
    return {};
}

// Drops the bytes it reads, so the result tells just whether the read failed and why. An exception
// of another type isn't caught here and fails the test.
std::string readError(const SkinArchiveReader& archive, std::size_t index,
                      std::size_t maxBytes = SkinArchiveReader::kMaxEntryBytes)
{
    try {
        archive.read(index, maxBytes);
    } catch (const SkinArchiveReadError& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(SkinArchiveReader, ListsEveryEntryInStoredOrderWithFolders)
{
    // The names are out of alphabetical order and one path comes twice, so a reader that sorted
    // its entries or keyed them by path would give a different list.
    ZipWriter zip;
    zip.addFolder("Skin/");
    zip.add("Skin/zeta.txt", "z");
    zip.add("Skin/alpha.txt", "a", ZipWriter::Method::Stored);
    zip.addSymlink("Skin/link.bmp", "../../etc/passwd");
    zip.add("Skin/zeta.txt", "second");
    const auto archive = SkinArchiveReader::open(kavio::test::writeSkin(zip).string());

    const auto& entries = archive.entries();
    ASSERT_EQ(entries.size(), 5u);
    const std::vector<std::string> paths = {"Skin/", "Skin/zeta.txt", "Skin/alpha.txt", "Skin/link.bmp",
                                            "Skin/zeta.txt"};
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(entries[i].path, paths[i]);
        // Index 3 is the link: its flag must be set and the others clear.
        EXPECT_EQ(entries[i].symlink, i == 3) << paths[i];
    }
    // Duplicates stay apart: each index reads its own bytes.
    EXPECT_EQ(archive.read(1), "z");
    EXPECT_EQ(archive.read(4), "second");
    EXPECT_EQ(archive.read(2), "a");
    // A folder entry carries no data and reads as an empty string rather than as an error.
    EXPECT_EQ(archive.read(0), "");
    EXPECT_NE(readError(archive, 3).find("symbolic link"), std::string::npos) << "a link is never followed nor read";
}

TEST(SkinArchiveReader, RefusesFilesThatAreNoArchive)
{
    const auto dir = kavio::test::makeTempDir("notzip");
    const auto write = [&](const std::string& name, const QByteArray& bytes) {
        QFile file(QString::fromStdString((dir / name).string()));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return dir / name;
    };
    // These range from no bytes at all to a genuine signature with nothing behind it: PK 03 04
    // begins a local file header, so recognising the first four bytes isn't enough. The last input
    // exists but is no regular file. An error is required for each, its wording is not.
    const std::vector<std::filesystem::path> inputs = {
        write("empty.wsz", {}),
        write("text.wsz", QByteArray("this is a text file, not a skin\n").repeated(20)),
        write("image.wsz", kavio::test::bmpBytes(kavio::test::patternImage(20, 20, 1))),
        write("header-only.wsz", QByteArray("PK\x03\x04", 4)),
        dir, // a folder
    };
    for (const auto& input : inputs)
        EXPECT_FALSE(openError(input).empty()) << input;
}

TEST(SkinArchiveReader, RefusesEveryTruncationOfAnArchive)
{
    const QByteArray whole =
        kavio::test::simpleSkin(kavio::test::patternImage(40, 20, 1), kavio::test::patternImage(40, 30, 2)).bytes();
    const auto dir = kavio::test::makeTempDir("truncated");
    // The central directory sits at the end: any cut loses its end record.
    // Every length near both ends, a hundred in between.
    const qsizetype step = std::max<qsizetype>(1, whole.size() / 100);
    // For an archive of 3000 bytes the step is 30: lengths 0 to 100 are tried one by one, then
    // 130, 160 and so on until past 2900, then singly again up to 2999. The full length is left
    // out, since that archive is whole.
    for (qsizetype length = 0; length < whole.size();
         length += (length < 100 || length > whole.size() - 100) ? 1 : step) {
        // A new file each time: rewriting one file in place makes ext4 flush it.
        const auto path = dir / ("cut-" + std::to_string(length) + ".wsz");
        QFile file(QString::fromStdString(path.string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(whole.left(length));
        file.close();
        ASSERT_FALSE(openError(path).empty()) << "cut at " << length << " of " << whole.size();
        std::filesystem::remove(path);
    }
}

TEST(SkinArchiveReader, ChecksumAndSizeFaultsFailTheRead)
{
    const QByteArray payload = kavio::test::bmpBytes(kavio::test::patternImage(64, 32, 3));
    struct Case {
        const char* what;
        ZipWriter::Entry entry;
        std::string error;
        // The change is made after the archive is written, so the checksum in its headers still
        // belongs to the old data.
        bool flipStoredByte = false;
    };
    const auto entry = [&](ZipWriter::Method method) {
        ZipWriter::Entry e;
        e.name = "main.bmp";
        e.data = payload;
        e.method = method;
        return e;
    };
    std::vector<Case> cases;
    cases.push_back({"stored data changed after writing", entry(ZipWriter::Method::Stored), "CRC error", true});
    cases.push_back({"deflated entry with a wrong CRC", entry(ZipWriter::Method::Deflated), "CRC error"});
    // Here the data is intact and the header is wrong, the reverse of the case above. The reader
    // can't tell the two apart and gives the same message.
    cases.back().entry.declaredCrc = 0x12345678;
    cases.push_back({"stored entry with a wrong CRC", entry(ZipWriter::Method::Stored), "CRC error"});
    cases.back().entry.declaredCrc = 0x12345678;
    cases.push_back({"deflated entry longer than its header says", entry(ZipWriter::Method::Deflated),
                     "Entry is larger than its header says: main.bmp"});
    // With half the real length declared, data keeps coming after the promised end. The doubled
    // length in the next case is the opposite: the stream ends while the header still promises
    // more.
    cases.back().entry.declaredSize = static_cast<std::uint32_t>(payload.size() / 2);
    cases.push_back({"deflated entry shorter than its header says", entry(ZipWriter::Method::Deflated),
                     "Entry is shorter than its header says: main.bmp"});
    cases.back().entry.declaredSize = static_cast<std::uint32_t>(payload.size() * 2);

    for (const Case& c : cases) {
        ZipWriter zip;
        zip.add(c.entry);
        QByteArray bytes = zip.bytes();
        // XOR with a non-zero value changes the byte whatever it was, so the damage can't cancel
        // out by chance.
        if (c.flipStoredByte)
            bytes[zip.dataOffset(0) + 100] = static_cast<char>(bytes[zip.dataOffset(0) + 100] ^ 0x55);
        const auto path = kavio::test::makeTempDir("faulty") / "skin.wsz";
        QFile file(QString::fromStdString(path.string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        // An exception from open isn't caught here and would fail the test, so these faults must
        // not surface before the entry is read.
        const auto archive = SkinArchiveReader::open(path.string());
        EXPECT_EQ(readError(archive, 0), c.error) << c.what;
    }
}

TEST(SkinArchiveReader, ZipBombsAreStoppedAtTheCap)
{
    // 17 MiB of zeros deflate to a few kilobytes.
    const QByteArray zeros(static_cast<qsizetype>(SkinArchiveReader::kMaxEntryBytes + 1024 * 1024), '\0');
    ZipWriter zip;
    zip.add("honest.bmp", zeros);
    ZipWriter::Entry lying;
    lying.name = "lying.bmp";
    lying.data = zeros;
    lying.declaredSize = 4096; // inflates far past what the header promises
    zip.add(lying);
    zip.add("small.bmp", "fits", ZipWriter::Method::Stored);
    const auto path = kavio::test::writeSkin(zip);
    // Confirms that the input really is a bomb: two entries of that size in a file below 200 KiB.
    ASSERT_LT(std::filesystem::file_size(path), 200u * 1024u);

    const auto archive = SkinArchiveReader::open(path.string());
    // Entry 0 declares its true size, which is above the cap. Entry 1 declares 4096, which is
    // below it, so its error comes from passing the declared size and has a different message.
    EXPECT_NE(readError(archive, 0).find("too large"), std::string::npos);
    EXPECT_EQ(readError(archive, 1), "Entry is larger than its header says: lying.bmp");
    // The cap is the caller's: the same entry under a smaller cap is refused.
    EXPECT_EQ(archive.read(2), "fits");
    // The entry holds 4 bytes and the cap is 3, one too few.
    EXPECT_NE(readError(archive, 2, 3).find("too large"), std::string::npos);
}
