// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SkinArchiveUnpacker.h"
#include "fixtures/skinpeek/ZipWriter.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <sys/stat.h>

namespace kavio {
namespace {

namespace fs = std::filesystem;
using test::ZipWriter;

// Feeds SkinArchiveUnpacker stored names and whole ZIP archives, then checks the returned path,
// the error text and what is left on disk. The fixture makes a work folder with an empty `dest`
// inside; archives are built with ZipWriter or Python, written beside `dest` and unpacked through
// extract(), which turns a SkinUnpackError into its text. Since `dest` sits directly in the work
// folder, an entry that climbs out by one step lands where a test can see it. Tests that need an
// empty `dest` for a second unpacking remove and recreate it themselves.
QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

// A file that is missing or can't be opened gives the same empty array as an empty file, so a
// comparison with non-empty bytes also proves that the file exists.
QByteArray readFile(const fs::path& p)
{
    QFile file(q(p));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every path below `root`, relative, folders with a trailing "/"; links
// are listed, not followed.
std::set<std::string> listing(const fs::path& root)
{
    std::set<std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string rel = fs::relative(it->path(), root).string();
        // is_directory() looks through a link to its target, so the second test is needed: without
        // it a link to a folder would be listed with a "/" like a real folder.
        if (it->is_directory() && !it->is_symlink())
            rel += '/';
        out.insert(rel);
    }
    return out;
}

struct NameCase {
    const char* stored;
    std::optional<std::string> expected; // none: refused
    // GoogleTest finds this friend through the argument's type and names the failing row with it;
    // without it the parameter would be printed as raw bytes.
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.stored << '"'; }
};

class SafeRelativePathTest : public ::testing::TestWithParam<NameCase> { };

TEST_P(SafeRelativePathTest, MapsOrRefusesTheStoredName)
{
    const NameCase& c = GetParam();
    std::string reason;
    const std::optional<std::string> path = SkinArchiveUnpacker::safeRelativePath(c.stored, &reason);
    // Comparing the optionals covers both outcomes: nullopt equals only nullopt, so a name that
    // should be refused but maps to a path fails here, and so does the reverse.
    EXPECT_EQ(path, c.expected) << "stored name: " << c.stored;
    if (!c.expected) {
        EXPECT_FALSE(reason.empty()) << "a refusal says why";
    }
}

// Backslashes count as separators, "." parts and doubled slashes drop out and case is kept:
// "./a//b/./c.txt" gives "a/b/c.txt". A final separator survives as "/", the mark of a folder. A
// ".." part refuses the name even where the path would stay inside, as in "a/..", while "..." and
// "a..b" are ordinary names. "c:x" is refused, but "ab:c.txt", with two letters before the colon,
// passes. Names with nothing left, such as "./", are refused too.
INSTANTIATE_TEST_SUITE_P(
    Names, SafeRelativePathTest,
    ::testing::Values(NameCase{"main.bmp", "main.bmp"}, NameCase{"Skin/Main.BMP", "Skin/Main.BMP"},
                      NameCase{"skin\\main.bmp", "skin/main.bmp"}, NameCase{"./a//b/./c.txt", "a/b/c.txt"},
                      NameCase{"skin/", "skin/"}, NameCase{"skin\\", "skin/"}, NameCase{"...", "..."},
                      NameCase{"a..b/..c", "a..b/..c"}, NameCase{"ab:c.txt", "ab:c.txt"},
                      NameCase{"../x", std::nullopt}, NameCase{"a/../../x", std::nullopt},
                      NameCase{"a/..", std::nullopt}, NameCase{"..\\x", std::nullopt},
                      NameCase{"skin\\..\\..\\x", std::nullopt}, NameCase{"/etc/passwd", std::nullopt},
                      NameCase{"\\x", std::nullopt}, NameCase{"//server/share", std::nullopt},
                      NameCase{"C:\\x", std::nullopt}, NameCase{"c:x", std::nullopt}, NameCase{"", std::nullopt},
                      NameCase{"./", std::nullopt}, NameCase{"/", std::nullopt}, NameCase{"..", std::nullopt}));

// The table's cases run under "Names/SafeRelativePathTest", so this plain TEST can use the same
// suite name without clashing with the fixture class.
TEST(SafeRelativePathTest, RefusesANulInsideTheName)
{
    // The explicit length 3 keeps the NUL and the "b" in the view. Built from the bare literal it
    // would end after "a", a good name, and the refusal would go untested.
    EXPECT_EQ(SkinArchiveUnpacker::safeRelativePath(std::string_view("a\0b", 3)), std::nullopt);
}

class SkinArchiveUnpackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        work = test::makeTempDir("archive");
        destination = work / "dest";
        fs::create_directory(destination);
    }
    fs::path write(const ZipWriter& zip, const std::string& name = "skin.wsz")
    {
        const fs::path path = work / name;
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value, which does not
        // compile in a method that returns a path.
        EXPECT_TRUE(zip.write(path.string()));
        return path;
    }
    // Extracts and returns the error text (empty on success).
    std::string extract(const fs::path& archive)
    {
        // Only SkinUnpackError is turned into text. An exception of another type leaves the method
        // and fails the test, so each use also checks the type thrown.
        try {
            SkinArchiveUnpacker::extract(q(archive), q(destination));
        } catch (const SkinUnpackError& e) {
            return e.what();
        }
        return {};
    }

    fs::path work;
    fs::path destination;
};

TEST_F(SkinArchiveUnpackerTest, UnpacksFilesAndFoldersPrivately)
{
    const QByteArray bitmap(3000, 'x');
    ZipWriter zip;
    zip.addFolder("Skin/");
    zip.add("Skin/Main.bmp", bitmap);
    // This name has backslashes, and no entry lists Skin/Text/ by itself, so it tests both the
    // mapping of separators and the making of parent folders the archive never mentions.
    zip.add("Skin\\Text\\pledit.txt", "[Text]\r\nNormal=#00FF00\r\n", ZipWriter::Method::Stored);
    zip.add("readme.txt", "");
    const std::string error = extract(write(zip));
    ASSERT_EQ(error, "");

    EXPECT_EQ(listing(destination),
              (std::set<std::string>{"Skin/", "Skin/Main.bmp", "Skin/Text/", "Skin/Text/pledit.txt", "readme.txt"}));
    EXPECT_EQ(readFile(destination / "Skin/Main.bmp"), bitmap);
    EXPECT_EQ(readFile(destination / "Skin/Text/pledit.txt"), QByteArray("[Text]\r\nNormal=#00FF00\r\n"));
    // Masking st_mode with 0777 drops the file type bits. The 0600 left for a file is read and
    // write for the owner alone; a folder's 0700 adds the search right needed to enter it.
    struct stat st { };
    ASSERT_EQ(::stat((destination / "Skin/Main.bmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((destination / "Skin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SkinArchiveUnpackerTest, AnEntryEightFoldersDownIsUnpacked)
{
    ZipWriter zip;
    // a to h are eight folders, the file name not counted. The hostile cases refuse the same path
    // with a ninth folder, i, so the two together fix the exact edge of the limit.
    zip.add("a/b/c/d/e/f/g/h/main.bmp", "deep");
    ASSERT_EQ(extract(write(zip)), "");
    EXPECT_EQ(readFile(destination / "a/b/c/d/e/f/g/h/main.bmp"), QByteArray("deep"));
}

TEST_F(SkinArchiveUnpackerTest, TheEntryCapIsTwoThousand)
{
    // One archive exactly at the cap and one with an entry more, so a comparison that is off by
    // one fails one of the rounds.
    for (const std::size_t count : {SkinArchiveUnpacker::kMaxEntries, SkinArchiveUnpacker::kMaxEntries + 1}) {
        // The second round needs an empty folder again: the files of the accepted archive would
        // otherwise still be there when the refused one is checked to have written nothing.
        fs::remove_all(destination);
        fs::create_directory(destination);
        ZipWriter zip;
        for (std::size_t i = 0; i < count; ++i)
            zip.add("f" + std::to_string(i), "", ZipWriter::Method::Stored);
        const std::string error = extract(write(zip, "many" + std::to_string(count) + ".wsz"));
        if (count == SkinArchiveUnpacker::kMaxEntries) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(listing(destination).size(), count);
        } else {
            EXPECT_NE(error.find("entries"), std::string::npos) << error;
            EXPECT_TRUE(listing(destination).empty());
        }
    }
}

// Archives refused before anything is written: a good entry comes first in
// each, so a check made while writing would leave it behind.
struct HostileCase {
    // Used in failure messages and, with anything but letters and digits turned into "_", as the
    // name of the test, so it must differ from case to case.
    const char* what;
    // Adds the bad entries after the good one. The work folder is passed in so that a case can aim
    // an absolute name or a link at a place outside `dest`.
    std::function<void(ZipWriter&, const fs::path& work)> build;
    // A piece of the expected error text. It shows that the intended check refused the archive and
    // not some other one.
    const char* errorPart;
    friend void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.what; }
};

// An entry with a file mode and, when given, a size its headers claim.
ZipWriter::Entry entry(const std::string& name, const QByteArray& data, std::uint32_t unixMode = 0100644,
                       std::optional<std::uint64_t> declaredSize = std::nullopt)
{
    ZipWriter::Entry e;
    e.name = name;
    e.data = data;
    e.unixMode = unixMode;
    // The size is narrowed to 32 bits, the width of the size field in a plain ZIP header, so a
    // size passed in has to fit into them.
    if (declaredSize)
        e.declaredSize = static_cast<std::uint32_t>(*declaredSize);
    return e;
}

// Takes the parameter through WithParamInterface because the fixture already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class HostileArchiveTest : public SkinArchiveUnpackerTest, public ::testing::WithParamInterface<HostileCase> { };

TEST_P(HostileArchiveTest, IsRefusedBeforeAnythingIsWritten)
{
    const HostileCase& c = GetParam();
    ZipWriter zip;
    zip.add("main.bmp", "good");
    c.build(zip, work);
    const std::string error = extract(write(zip));
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.what << ": " << error;
    EXPECT_TRUE(listing(destination).empty()) << c.what;
    // One step out of `dest` is the work folder: "skin/../../escape.txt" enters skin, goes back to
    // `dest` and then out, and would end up exactly here.
    EXPECT_FALSE(fs::exists(work / "escape.txt")) << c.what;
    EXPECT_FALSE(fs::exists(work / "outside")) << c.what;
}

// The modes given to entry() are Unix st_mode values: 0100644 is a regular file, 010644 a named
// pipe and 020644 a character device. "outside/" is a folder by its final slash although it
// carries data.
INSTANTIATE_TEST_SUITE_P(
    Archives, HostileArchiveTest,
    ::testing::Values(
        HostileCase{"parent folder", [](ZipWriter& z, const fs::path&) { z.add("../escape.txt", "x"); }, "leads out"},
        HostileCase{"parent inside a folder",
                    [](ZipWriter& z, const fs::path&) { z.add("skin/../../escape.txt", "x"); }, "leads out"},
        HostileCase{"backslashes", [](ZipWriter& z, const fs::path&) { z.add("skin\\..\\..\\escape.txt", "x"); },
                    "leads out"},
        HostileCase{"absolute name",
                    [](ZipWriter& z, const fs::path& work) { z.add((work / "escape.txt").string(), "x"); }, "absolute"},
        HostileCase{"drive letter", [](ZipWriter& z, const fs::path&) { z.add("C:\\escape.txt", "x"); },
                    "drive letter"},
        HostileCase{"symbolic link", [](ZipWriter& z, const fs::path& work) { z.addSymlink("outside", work.string()); },
                    "link"},
        HostileCase{"link then a file through it",
                    [](ZipWriter& z, const fs::path&) {
                        // Inside `dest` a link to ".." leads to the work folder, so the second
                        // entry, written through it, would come out as escape.txt beside `dest`.
                        z.addSymlink("outside", "..");
                        z.add("outside/escape.txt", "x");
                    },
                    "link"},
        HostileCase{"named pipe", [](ZipWriter& z, const fs::path&) { z.add(entry("outside", "", 010644)); },
                    "special file"},
        HostileCase{"device", [](ZipWriter& z, const fs::path&) { z.add(entry("outside", "", 020644)); },
                    "special file"},
        HostileCase{"folder with contents", [](ZipWriter& z, const fs::path&) { z.add(entry("outside/", "data")); },
                    "folder with contents"},
        HostileCase{"one entry over the size cap",
                    [](ZipWriter& z, const fs::path&) {
                        // The data is five bytes long and only the headers claim one byte over the
                        // cap, so the refusal has to come from the claimed size.
                        z.add(entry("outside", "small", 0100644, SkinArchiveUnpacker::kMaxTotalBytes + 1));
                    },
                    "MiB"},
        HostileCase{"entry nine folders deep",
                    [](ZipWriter& z, const fs::path&) { z.add("a/b/c/d/e/f/g/h/i/escape.txt", "x"); }, "folders deep"},
        HostileCase{"folder nine deep", [](ZipWriter& z, const fs::path&) { z.addFolder("a/b/c/d/e/f/g/h/i/"); },
                    "folders deep"},
        HostileCase{"entry two thousand folders deep",
                    [](ZipWriter& z, const fs::path&) {
                        // 2000 times "d/" makes 4000 characters, which together with the file name
                        // still fits the 16-bit name length of a ZIP header, so the name can be
                        // stored and depth is what gets tested.
                        std::string name;
                        for (int i = 0; i < 2000; ++i)
                            name += "d/";
                        z.add(name + "escape.txt", "x");
                    },
                    "folders deep"},
        HostileCase{"entries together over the size cap",
                    [](ZipWriter& z, const fs::path&) {
                        // Each entry claims half the cap plus one byte, so either alone would pass
                        // and only the sum is too large: with a cap of 100 that would be 51 + 51 =
                        // 102.
                        z.add(entry("outside1", "small", 0100644, SkinArchiveUnpacker::kMaxTotalBytes / 2 + 1));
                        z.add(entry("outside2", "small", 0100644, SkinArchiveUnpacker::kMaxTotalBytes / 2 + 1));
                    },
                    "MiB"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) {
        // GoogleTest allows only letters, digits and underscores here, so "parent folder" becomes
        // "parent_folder". The cast is needed because isalnum() is undefined for negative char
        // values.
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(SkinArchiveUnpackerTest, DamagedDataFailsTheUnpacking)
{
    struct Damage {
        const char* what;
        std::function<QByteArray()> archive;
    };
    const QByteArray data(4096, 'k');
    const std::vector<Damage> cases = {
        {"wrong checksum in the headers",
         [&] {
             ZipWriter::Entry e = entry("main.bmp", data);
             e.declaredCrc = 0x12345678;
             return ZipWriter().add(std::move(e)).bytes();
         }},
        {"a stored byte changed",
         [&] {
             ZipWriter z;
             // Stored without compression, so a changed byte in the archive is a changed byte of
             // the file. Offset 100 from the start of the data lies well inside the 4096 bytes, so
             // no header is touched.
             z.add("main.bmp", data, ZipWriter::Method::Stored);
             QByteArray bytes = z.bytes();
             bytes[z.dataOffset(0) + 100] = 'X';
             return bytes;
         }},
        {"larger than its header says", [&] { return ZipWriter().add(entry("main.bmp", data, 0100644, 100)).bytes(); }},
        {"not a ZIP file", [] { return QByteArray(512, '\x5a'); }},
    };
    for (const Damage& c : cases) {
        const fs::path path = work / "damaged.wsz";
        QFile file(q(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.archive());
        file.close();
        EXPECT_NE(extract(path), "") << c.what;
    }
    // A missing archive has to arrive as a SkinUnpackError as well; any other exception would get
    // past extract().
    EXPECT_NE(extract(work / "missing.wsz"), "");
}

TEST_F(SkinArchiveUnpackerTest, NeverWritesThroughALinkOrOverAFile)
{
    // What the destination already holds is left alone: an entry under a
    // link planted there, and an entry named like an existing file, fail.
    fs::create_directory(work / "outside");
    // The link is made by the test and not by an archive, so a check for link entries has nothing
    // to refuse. The writing itself must decline to go through it.
    fs::create_directory_symlink(work / "outside", destination / "planted");
    ZipWriter throughLink;
    throughLink.add("planted/escape.txt", "x");
    EXPECT_NE(extract(write(throughLink, "link.wsz")), "");
    EXPECT_TRUE(fs::is_empty(work / "outside"));

    test::ZipWriter duplicate;
    duplicate.add("main.bmp", "first");
    duplicate.add("main.bmp", "second");
    EXPECT_NE(extract(write(duplicate, "dup.wsz")), "");
    // The first entry was written before the second one failed, and it stays. An error found while
    // writing can thus leave files behind, unlike the refusals of HostileArchiveTest.
    EXPECT_EQ(readFile(destination / "main.bmp"), QByteArray("first"));
}

// Archives written by another archiver (Python's zipfile module) than our
// own test writer.
TEST_F(SkinArchiveUnpackerTest, ArchivesFromPythonsZipfile)
{
    const fs::path good = work / "python.wsz";
    const fs::path bad = work / "python-link.wsz";
    // For the second archive, create_system 3 means Unix, and the upper 16 bits of external_attr
    // hold the Unix mode: 0o120777 is a symbolic link, whose target is the entry's data.
    const QString script = QStringLiteral("import sys, zipfile\n"
                                          "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                          "    z.writestr('Winamp Skin/', '')\n"
                                          "    z.writestr('Winamp Skin/MAIN.BMP', b'BM' + bytes(range(256)) * 8)\n"
                                          "    z.writestr('Winamp Skin/readme.txt', 'hello')\n"
                                          "with zipfile.ZipFile(sys.argv[2], 'w') as z:\n"
                                          "    z.writestr('main.bmp', 'good')\n"
                                          "    link = zipfile.ZipInfo('viscolor.txt')\n"
                                          "    link.create_system = 3\n"
                                          "    link.external_attr = (0o120777 << 16)\n"
                                          "    z.writestr(link, '/etc/passwd')\n");
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, q(good), q(bad)});
    // False as well when python3 can't be started, so a machine without it fails this test and
    // does not skip it.
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();

    EXPECT_EQ(extract(good), "");
    EXPECT_EQ(listing(destination),
              (std::set<std::string>{"Winamp Skin/", "Winamp Skin/MAIN.BMP", "Winamp Skin/readme.txt"}));
    // "BM" is 2 bytes and the 256 byte values repeated 8 times are 2048, together 2050.
    EXPECT_EQ(readFile(destination / "Winamp Skin/MAIN.BMP").size(), 2 + 256 * 8);

    // Emptied so that the last check can show that main.bmp, the good entry ahead of the link, was
    // not written either.
    fs::remove_all(destination);
    fs::create_directory(destination);
    EXPECT_NE(extract(bad).find("link"), std::string::npos);
    EXPECT_TRUE(listing(destination).empty());
}

// Seeded random damage to a valid archive, names included: unpacking
// either succeeds or throws SkinUnpackError, and whatever it writes is a
// plain file or folder inside the destination.
TEST_F(SkinArchiveUnpackerTest, RandomlyDamagedArchivesNeverWriteOutside)
{
    ZipWriter zip;
    zip.addFolder("Skin/");
    zip.add("Skin/main.bmp", QByteArray(700, 'm'));
    zip.add("Skin/pledit.txt", "[Text]\r\nNormal=#00FF00\r\n", ZipWriter::Method::Stored);
    zip.add("aa/bb/cc.txt", "nested");
    const QByteArray original = zip.bytes();
    // Leaves out the archive and whatever starts with "dest/", the folder's own entry included.
    // Were `dest` itself replaced by a file or a link, it would be listed without the slash and so
    // count as outside.
    const auto outsideOfDestination = [&] {
        std::set<std::string> outside = listing(work);
        std::erase_if(outside, [](const std::string& p) { return p.starts_with("dest/") || p == "fuzz.wsz"; });
        return outside;
    };
    const std::set<std::string> outsideBefore = outsideOfDestination();

    // The standard fixes the numbers mt19937 gives for a seed, so each run makes the same damage.
    // pick(n) yields 0 to n - 1, and n must not be 0.
    std::mt19937 rng(20261219);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    static const char* const pieces[] = {"../", "/", "\\", "..", "C:", "\0"};
    int unpacked = 0;
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes = original;
        // One to four changes a round. About one in three writes a piece of a path over the bytes,
        // to hit the stored names; the others set a single random byte.
        for (std::size_t n = 1 + pick(4); n > 0; --n) {
            const auto at = static_cast<qsizetype>(pick(static_cast<std::size_t>(bytes.size())));
            if (pick(3) == 0) {
                const char* piece = pieces[pick(std::size(pieces))];
                // Clipped at the end of the archive, so a piece written near it neither runs over
                // the buffer nor changes the length.
                for (qsizetype i = 0; piece[i] && at + i < bytes.size(); ++i)
                    bytes[at + i] = piece[i];
            } else {
                bytes[at] = static_cast<char>(rng());
            }
        }
        const fs::path path = work / "fuzz.wsz";
        QFile file(q(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        // A main.bmp left from the round before would make the next unpacking fail as an existing
        // file, whatever the damage.
        fs::remove_all(destination);
        fs::create_directory(destination);
        try {
            SkinArchiveUnpacker::extract(q(path), q(destination));
            ++unpacked;
        } catch (const SkinUnpackError&) {
        }
        // Checked after a failure too, since an unpacking that throws may already have written
        // some entries.
        for (auto it = fs::recursive_directory_iterator(destination); it != fs::recursive_directory_iterator(); ++it)
            ASSERT_TRUE(it->is_regular_file() || (it->is_directory() && !it->is_symlink())) << it->path();
        ASSERT_EQ(outsideOfDestination(), outsideBefore) << "round " << round;
    }
    // If each round failed, the checks above might have had no unpacked files to look at.
    EXPECT_GT(unpacked, 0) << "some damage falls where it does no harm";
}

} // namespace
} // namespace kavio
