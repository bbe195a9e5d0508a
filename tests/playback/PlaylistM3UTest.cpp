// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistM3U.h"

#include "PlaylistTestUtil.h"
#include "fixtures/hostile/FileSizeLimit.h"
#include "fixtures/hostile/HostileFiles.h"
#include "fixtures/hostile/HostilePlaylists.h"
#include "playback/PlaylistText.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QUrl>

#include <sys/resource.h>
#include <sys/stat.h>

namespace kavio::test {
namespace {

// One row of the table. The name also becomes the name of the test, so it may hold only letters,
// digits and underscores; the text is UTF-8.
struct M3UCase {
    const char* name;
    const char* text;
    // The fields of Expected are path, title, offset and length, in that order, and one left out
    // means the entry has no such value. "#EXTINF:60,T" with "#EXTOFFSET:120" is thus written
    // {"/a.mp3", "T", 120, 60}, the offset first.
    std::vector<Expected> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// M3UCase. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const M3UCase& c, std::ostream* os) { *os << c.name; }

class M3UParse : public ::testing::TestWithParam<M3UCase> { };

TEST_P(M3UParse, GivesTheEntries)
{
    const M3UCase& c = GetParam();
    // The last argument says that the list is a local file, so relative names are joined to
    // /music, the folder of the list. In a plain path "%20" stays as it is; only a file: URL is
    // decoded. A name with a colon needs "./" in front to be read as a file and not as an address.
    expectItems(PlaylistM3U::parse(QString::fromUtf8(c.text), QStringLiteral("/music/list.m3u"), false), c.expected);
    // Handed over in parts, the same entries.
    std::vector<PlaylistItem> parts;
    // The first member, which would be told how many entries to expect, is left empty here: the
    // hint is optional. The second takes each part and answers true to be given the next.
    PlaylistM3U::parse(QString::fromUtf8(c.text), QStringLiteral("/music/list.m3u"), false,
                       {{}, [&](std::vector<PlaylistItem>& part) {
                            parts.insert(parts.end(), part.begin(), part.end());
                            return true;
                        }});
    expectItems(parts, c.expected);
}

// Streams in the table have this as path and as title, because an entry that is an absolute
// address is titled with that address, whatever #EXTINF says.
const QString stream = QStringLiteral("http://radio.example/stream");

// A title, length or offset waits for the next entry and is then cleared: in
// PendingValuesClearedAfterEntry a.mp3 gets all three and b.mp3 none. Only a positive whole number
// counts as a length, yet the title is kept without one: "10.5,T" gives just T, and a 0 after a 10
// leaves the 10. An #EXTINF without a comma, or with nothing before or after it, is passed over.
// Offsets may be zero or negative, and one that is no number clears the one before it. A stream
// uses up the waiting values without taking them.
INSTANTIATE_TEST_SUITE_P(
    Table, M3UParse,
    ::testing::Values(
        M3UCase{"Empty", "", {}}, M3UCase{"HeaderOnly", "#EXTM3U\n", {}},
        M3UCase{"BarePathsWithoutHeader", "/a/x.mp3\nrel.mp3\n", {{"/a/x.mp3"}, {"/music/rel.mp3"}}},
        M3UCase{
            "FullEntry", "#EXTM3U\n#EXTINF:123,Artist - Song\n/a/x.mp3\n", {{"/a/x.mp3", "Artist - Song", {}, 123}}},
        M3UCase{"DurationZeroKeepsTitle", "#EXTINF:0,T\n/a.mp3", {{"/a.mp3", "T"}}},
        M3UCase{"DurationMinusOneKeepsTitle", "#EXTINF:-1,T\n/a.mp3", {{"/a.mp3", "T"}}},
        M3UCase{"LeadingCommaIsPassedOver", "#EXTINF:,Title\n/a.mp3", {{"/a.mp3"}}},
        M3UCase{"NoCommaIsPassedOver", "#EXTINF:123\n/a.mp3", {{"/a.mp3"}}},
        M3UCase{"EmptyTagIsPassedOver", "#EXTINF:\n/a.mp3", {{"/a.mp3"}}},
        M3UCase{"NothingAfterCommaIsPassedOver", "#EXTINF:10,\n/a.mp3", {{"/a.mp3"}}},
        M3UCase{"BlankBeforeDuration", "#EXTINF: 10,T\n/a.mp3", {{"/a.mp3", "T"}}},
        M3UCase{"DecimalDuration", "#EXTINF:10.5,T\n/a.mp3", {{"/a.mp3", "T"}}},
        M3UCase{"SignedDuration", "#EXTINF:+7,T\n/a.mp3", {{"/a.mp3", "T", {}, 7}}},
        M3UCase{"CommasInTitle", "#EXTINF:10,a, b, c\n/a.mp3", {{"/a.mp3", "a, b, c", {}, 10}}},
        M3UCase{"TwoCommasKeepTheSecond", "#EXTINF:10,,T\n/a.mp3", {{"/a.mp3", ",T", {}, 10}}},
        M3UCase{"TitleIsTrimmed", "#EXTINF:5,  T \t\n/a.mp3", {{"/a.mp3", "T", {}, 5}}},
        M3UCase{"SecondExtinfWins", "#EXTINF:10,A\n#EXTINF:20,B\n/a.mp3", {{"/a.mp3", "B", {}, 20}}},
        M3UCase{"SecondDurationOnlyWhenPositive", "#EXTINF:10,A\n#EXTINF:0,B\n/a.mp3", {{"/a.mp3", "B", {}, 10}}},
        M3UCase{"StreamIsTitledWithItsAddress", "#EXTINF:300,Radio\nhttp://radio.example/stream\n", {{stream, stream}}},
        M3UCase{"StreamDropsPendingValues",
                "#EXTINF:300,Radio\nhttp://radio.example/stream\n/a.mp3",
                {{stream, stream}, {"/a.mp3"}}},
        M3UCase{"Offset", "#EXTINF:60,T\n#EXTOFFSET:120\n/a.mp3", {{"/a.mp3", "T", 120, 60}}},
        M3UCase{"OffsetZeroAndNegative",
                "#EXTOFFSET:0\n/a.mp3\n#EXTOFFSET:-5\n/b.mp3",
                {{"/a.mp3", {}, 0}, {"/b.mp3", {}, -5}}},
        M3UCase{"OffsetNotANumber", "#EXTOFFSET:12\n#EXTOFFSET:x\n/a.mp3", {{"/a.mp3"}}},
        M3UCase{"PendingValuesClearedAfterEntry",
                "#EXTINF:10,A\n#EXTOFFSET:3\n/a.mp3\n/b.mp3",
                {{"/a.mp3", "A", 3, 10}, {"/b.mp3"}}},
        M3UCase{"OtherCommentsKeepPending", "#EXTINF:10,A\n#EXTGRP:rock\n# note\n/a.mp3", {{"/a.mp3", "A", {}, 10}}},
        M3UCase{"TagsAreCaseSensitive", "#extinf:10,A\n/a.mp3", {{"/a.mp3"}}},
        M3UCase{"RelativeWithBlank", "my song.mp3", {{"/music/my song.mp3"}}},
        M3UCase{"PercentIsAnOrdinaryCharacter", "a%20b.mp3", {{"/music/a%20b.mp3"}}},
        M3UCase{"HashAndQuestionMarkInName", "./#1 hit?.mp3", {{"/music/#1 hit?.mp3"}}},
        M3UCase{"DotSlashKeepsColonName", "./AC:DC - x.mp3", {{"/music/AC:DC - x.mp3"}}},
        M3UCase{"ParentFolder", "../up/z.mp3", {{"/up/z.mp3"}}},
        M3UCase{"DotSegmentsInAbsolutePath", "/a/./b/../c.mp3", {{"/a/c.mp3"}}},
        M3UCase{"FileUrlIsDecoded", "#EXTINF:10,T\nfile:///x/01%20y%25z.mp3", {{"/x/01 y%z.mp3", "T", {}, 10}}},
        M3UCase{"FileUrlOfLocalhost", "file://localhost/a/b%23c.mp3", {{"/a/b#c.mp3"}}},
        M3UCase{"FileUrlInAnyCase", "FILE:///a/%C3%BC.mp3\nFile:/b.mp3", {{"/a/\u00fc.mp3"}, {"/b.mp3"}}},
        M3UCase{"FileUrlOfAnotherHostIsLeftOut", "file://server/a.mp3\n/b.mp3", {{"/b.mp3"}}},
        M3UCase{"FileUrlWithANulIsLeftOut", "file:///a%00b.mp3\nfile:relative.mp3\n/b.mp3", {{"/b.mp3"}}},
        M3UCase{"OtherSchemesAreStreams",
                "#EXTINF:5,T\nmms://radio.example/live\nrtsp+x://h/y",
                {{"mms://radio.example/live", "mms://radio.example/live"}, {"rtsp+x://h/y", "rtsp+x://h/y"}}},
        M3UCase{"NonAsciiNames", "/música/ñandú.flac\nvöö.mp3", {{"/música/ñandú.flac"}, {"/music/vöö.mp3"}}},
        M3UCase{"CrLf", "#EXTM3U\r\n#EXTINF:5,T\r\n/a.mp3\r\n/b.mp3\r\n", {{"/a.mp3", "T", {}, 5}, {"/b.mp3"}}},
        M3UCase{"OldMacLineEnds", "#EXTINF:5,T\r/a.mp3\r/b.mp3", {{"/a.mp3", "T", {}, 5}, {"/b.mp3"}}},
        M3UCase{"UnicodeLineSeparators", "/a.mp3\u2028/b.mp3\u0085/c.mp3", {{"/a.mp3"}, {"/b.mp3"}, {"/c.mp3"}}},
        M3UCase{"LinesAreTrimmed", "  \t/a.mp3 \u00a0\n\n   \n", {{"/a.mp3"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(M3URemote, EntriesStayHttpAddresses)
{
    // With true the list came from the web, and its entries are resolved against its address.
    // "rel/song.mp3" lands in /dir/, "/abs.mp3" at the root of the host, and "//other.example/x
    // y.mp3" takes over the scheme and has its blank encoded. The file: and ftp: lines and the
    // http: line without a host are left out, so a list from the web can't name a file of this
    // machine.
    const auto items = PlaylistM3U::parse(QStringLiteral("#EXTM3U\n"
                                                         "http://a.example/live\n"
                                                         "#EXTINF:30,Relative\n"
                                                         "rel/song.mp3\n"
                                                         "/abs.mp3\n"
                                                         "file:///etc/passwd\n"
                                                         "ftp://b.example/x.mp3\n"
                                                         "http:no-authority\n"
                                                         "//other.example/x y.mp3\n"
                                                         "HTTPS://C.example/Up\n"),
                                          QStringLiteral("http://host.example/dir/list.m3u"), true);
    expectItems(items, {{"http://a.example/live", "http://a.example/live"},
                        {"http://host.example/dir/rel/song.mp3", "Relative", {}, 30},
                        {"http://host.example/abs.mp3"},
                        {"http://other.example/x%20y.mp3"},
                        {"HTTPS://C.example/Up", "HTTPS://C.example/Up"}});
}

std::vector<PlaylistItem> sampleItems()
{
    // Mind the order: makeItem takes the title, then the length, then the offset, while Expected
    // has the offset before the length. The items cover a title with a length, an offset alone, a
    // stream with an offset, and an offset of 0, which is not the same as none.
    return {makeItem("/music/a.mp3", QStringLiteral("Artist - A"), 61),
            makeItem("/music/sub/b.mp3", std::nullopt, std::nullopt, 120),
            makeItem("http://radio.example/live", QStringLiteral("Live"), std::nullopt, 30),
            makeItem("/other/c, d.mp3", QStringLiteral("Title, with, commas"), 1, 0)};
}

TEST(M3URender, WritesTheDocumentedLayout)
{
    EXPECT_EQ(PlaylistM3U::render({}, "/music", true).toStdString(), "#EXTM3U\n");
    // A missing length is written as -1 and a missing title as nothing after the comma. The
    // stream's offset of 30 is not written, but the offset 0 of the last file is.
    EXPECT_EQ(PlaylistM3U::render(sampleItems(), "/music", true).toStdString(),
              "#EXTM3U\n"
              "#EXTINF:61,Artist - A\n/music/a.mp3\n"
              "#EXTINF:-1,\n#EXTOFFSET:120\n/music/sub/b.mp3\n"
              "#EXTINF:-1,Live\nhttp://radio.example/live\n"
              "#EXTINF:1,Title, with, commas\n#EXTOFFSET:0\n/other/c, d.mp3\n");
    // Relative to /music, a file in another folder is reached with "../", while the address of the
    // stream stays as it is.
    EXPECT_EQ(PlaylistM3U::render(sampleItems(), "/music", false).toStdString(),
              "#EXTM3U\n"
              "#EXTINF:61,Artist - A\na.mp3\n"
              "#EXTINF:-1,\n#EXTOFFSET:120\nsub/b.mp3\n"
              "#EXTINF:-1,Live\nhttp://radio.example/live\n"
              "#EXTINF:1,Title, with, commas\n#EXTOFFSET:0\n../other/c, d.mp3\n");
}

TEST(M3URender, LineBreaksInTitlesBecomeBlanks)
{
    // A break left in a title would end the #EXTINF line early, and the rest of the title would be
    // read as an entry. The reader also splits at U+0085 and U+2028, so replacing "\n" and "\r"
    // alone would not do.
    const auto items = std::vector{
        makeItem("/m/a.mp3", QString::fromUtf8("one\ntwo\rthree\u0085four\u2028five\u2029six\vseven"))};
    const QString text = PlaylistM3U::render(items, "/m", true);
    EXPECT_EQ(text.toStdString(), "#EXTM3U\n#EXTINF:-1,one two three four five six seven\n/m/a.mp3\n");
    expectItems(PlaylistM3U::parse(text, "/m/list.m3u", false), {{"/m/a.mp3", "one two three four five six seven"}});
}

TEST(M3URender, NamesThatWouldReadAsSchemeOrCommentGetDotSlash)
{
    // "AC:DC - x.mp3" and "sub:dir/y.mp3" start like an address with a scheme, and "#1 hit.mp3"
    // like a comment, so these get "./". "dir/z:1.mp3" needs none, because a slash comes before
    // its colon and no scheme can hold one; neither does a "#" further inside a name.
    const auto items = std::vector{makeItem("/m/AC:DC - x.mp3"), makeItem("/m/#1 hit.mp3"),
                                   makeItem("/m/sub:dir/y.mp3"), makeItem("/m/dir/z:1.mp3"),
                                   makeItem("/m/100% #hash?.mp3")};
    const QString text = PlaylistM3U::render(items, "/m", false);
    EXPECT_EQ(text.toStdString(), "#EXTM3U\n#EXTINF:-1,\n./AC:DC - x.mp3\n#EXTINF:-1,\n./#1 hit.mp3\n"
                                  "#EXTINF:-1,\n./sub:dir/y.mp3\n#EXTINF:-1,\ndir/z:1.mp3\n"
                                  "#EXTINF:-1,\n100% #hash?.mp3\n");
    // Reading back has to give the paths without the "./", which was only there for the reader.
    expectItems(
        PlaylistM3U::parse(text, "/m/list.m3u", false),
        {{"/m/AC:DC - x.mp3"}, {"/m/#1 hit.mp3"}, {"/m/sub:dir/y.mp3"}, {"/m/dir/z:1.mp3"}, {"/m/100% #hash?.mp3"}});
}

class M3UFiles : public ::testing::Test {
protected:
    std::filesystem::path dir = makeTempDir("m3u");
    PlaylistM3U format;
    // Gathers messages for the whole test. Tests that check what a single read logged open a
    // LogCapture of their own around it.
    LogCapture log;
};

TEST_F(M3UFiles, ALongListIsHandedOverInPartsAndStopsWhenTold)
{
    // A saved queue's layout: a tag line before each entry.
    constexpr int total = 5000;
    QByteArray text = "#EXTM3U\n";
    // Lengths start at 1, as a length of 0 would be read as no length and the comparison of
    // durations would not cover the first entry.
    for (int i = 0; i < total; ++i)
        text += "#EXTINF:" + QByteArray::number(i + 1) + ",Song " + QByteArray::number(i) + "\n/m/" +
                QByteArray::number(i) + ".mp3\n";
    const auto path = dir / "long.m3u";
    writeBytes(path, text);
    // The list read in one go is the yardstick: the parts are compared with it entry by entry.
    const std::vector<PlaylistItem> whole = format.read(qpath(path));
    ASSERT_EQ(whole.size(), size_t(total));

    struct Case {
        const char* name;
        int partsWanted; // the take answers false after this many parts; 0: never
    };
    for (const Case c :
         {Case{"read to the end", 0}, Case{"stopped after the first part", 1}, Case{"stopped after three parts", 3}}) {
        std::vector<PlaylistItem> got;
        std::vector<size_t> sizes;
        std::vector<size_t> hints;
        // The hint must come before any part is handed over, so that the receiver can make room in
        // time; sizes still being empty shows that.
        format.readInParts(qpath(path), {[&](size_t expected) {
                                             EXPECT_TRUE(sizes.empty()) << c.name << ": told before the first part";
                                             hints.push_back(expected);
                                         },
                                         [&](std::vector<PlaylistItem>& part) {
                                             sizes.push_back(part.size());
                                             got.insert(got.end(), part.begin(), part.end());
                                             // For three parts wanted, the first two calls answer
                                             // true and the third false. The size is recorded
                                             // first, so a part handed over after the stop would
                                             // show up in the count.
                                             return c.partsWanted == 0 || int(sizes.size()) < c.partsWanted;
                                         }});
        ASSERT_EQ(hints.size(), 1u) << c.name;
        // The hint, taken from the first part (whose lines are a little
        // shorter here), is about the rest of the list.
        EXPECT_GE(hints[0] + sizes.front(), size_t(total) * 9 / 10) << c.name;
        // For 5000 entries the hint and the first part together may lie between 4500 and 6250.
        // There is more room upwards because the first lines have shorter numbers: entries taken
        // to be that short make the rest of the file look like more of them than it holds.
        EXPECT_LE(hints[0] + sizes.front(), size_t(total) * 5 / 4) << c.name;
        // A full reading has no fixed number of parts, so the number seen is taken as it is, and
        // the number of entries is checked below instead.
        const size_t wanted = c.partsWanted == 0 ? sizes.size() : size_t(c.partsWanted);
        EXPECT_EQ(sizes.size(), wanted) << c.name << ": nothing is handed over after a stop";
        EXPECT_GT(sizes.front(), 0u);
        EXPECT_LT(sizes.front(), size_t(total)) << c.name << ": the first part comes before the list is parsed whole";
        if (c.partsWanted == 0)
            EXPECT_EQ(got.size(), size_t(total)) << c.name;
        else
            EXPECT_LT(got.size(), size_t(total)) << c.name;
        // After a stop, what was received must be the beginning of the whole list, with nothing
        // skipped or out of order.
        for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].path, whole[i].path) << c.name << " " << i;
            ASSERT_EQ(got[i].title, whole[i].title) << c.name << " " << i;
            ASSERT_EQ(got[i].duration, whole[i].duration) << c.name << " " << i;
        }
    }
}

TEST_F(M3UFiles, TheRoomHintedNeverPassesTheLinesLeft)
{
    // Short entries first, then a long tail of comments: a guess from the
    // first part alone would ask for room for hundreds of thousands.
    QByteArray text;
    // These lines take at most 5 bytes each and the comments about 4.3 million bytes together, so
    // a guess from size alone would come to more than 800,000 entries.
    for (int i = 0; i < 300; ++i)
        text += "/" + QByteArray::number(i) + "\n";
    text += "/last.mp3\n";
    for (int i = 0; i < 100000; ++i)
        text += "# a comment line that names nothing at all\n";
    const auto path = dir / "tail.m3u";
    writeBytes(path, text);
    std::vector<size_t> hints;
    size_t got = 0;
    format.readInParts(qpath(path), {[&](size_t expected) { hints.push_back(expected); },
                                     [&](std::vector<PlaylistItem>& part) {
                                         got += part.size();
                                         return true;
                                     }});
    EXPECT_EQ(got, 301u);
    ASSERT_EQ(hints.size(), 1u);
    // The limit counts on a first part of at least 256 entries: of 301 lines that name one, no
    // more than 45 are then left. Comment lines must not count.
    EXPECT_LE(hints[0], 301u - 256u) << "at most the lines left that can name an entry";
}

TEST_F(M3UFiles, DescribesItself)
{
    EXPECT_EQ(format.fileExtensions(), QStringList({"m3u", "m3u8"}));
    EXPECT_FALSE(format.description().isEmpty());
}

TEST_F(M3UFiles, SaveAndReadBackRelativeAndAbsolute)
{
    const auto music = dir / "Music Folder";
    // The first name holds a blank and the second a literal "%20", which must come back undecoded.
    // The stream has a length of 7 and an offset of 99 but no title; it is read back with neither
    // number and titled with its address.
    const std::vector<PlaylistItem> items = {
        makeItem(qpath(music / "a b.mp3"), QStringLiteral("A"), 10, 5),
        makeItem(qpath(music / "x" / "ü%20.flac"), QStringLiteral("Ü")),
        makeItem("http://radio.example/live?x=1", std::nullopt, 7, 99),
    };
    for (bool absolute : {false, true}) {
        SCOPED_TRACE(absolute);
        const auto file = dir / "lists" / "saved.m3u8";
        // The folder has to exist before the save, which does not create it. It lies beside the
        // music folder, so relative names start with "../Music Folder".
        std::filesystem::create_directories(file.parent_path());
        format.save(items, qpath(file), absolute);
        const QByteArray bytes = readBytes(file);
        // The relative form must appear only when absolute is false. The entries read back are the
        // same for both.
        EXPECT_EQ(bytes.contains("../Music Folder/a b.mp3"), !absolute);
        expectItems(format.read(qpath(file)), {{qpath(music / "a b.mp3"), "A", 5, 10},
                                               {qpath(music / "x" / "ü%20.flac"), "Ü"},
                                               {"http://radio.example/live?x=1", "http://radio.example/live?x=1"}});
    }
    // The log of the fixture covers both rounds, so neither the saving nor the reading may have
    // reported anything.
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(M3UFiles, FileUrlLinesNameTheFilesTheyEncode)
{
    // As other players write them: every character a URL can't hold
    // percent-encoded, the "%" of a name too.
    const auto music = dir / "My Music";
    // The names hold what a URL has to encode: a blank, a "%" and a "#", and letters outside
    // ASCII. Decoded once too often or not at all, they would no longer name the files written
    // here.
    const QString names[] = {QStringLiteral("01 Opening.flac"), QStringLiteral("100% #1 (live).mp3"),
                             QStringLiteral("\u00e9t\u00e9.ogg")};
    QByteArray text = "#EXTM3U\n";
    std::vector<Expected> expected;
    for (const QString& name : names) {
        const QString path = qpath(music / name.toStdString());
        writeBytes(music / name.toStdString(), "x");
        text += "#EXTINF:10," + name.toUtf8() + "\n" + QUrl::fromLocalFile(path).toEncoded() + "\n";
        expected.push_back({path, name, {}, 10});
    }
    text += "file://localhost" + QUrl::fromLocalFile(qpath(music / "01 Opening.flac")).toEncoded().mid(7) + "\n";
    expected.push_back({qpath(music / "01 Opening.flac")});
    // These two make sure that the text really is encoded before it is read; with plain names in
    // it, the test would prove nothing about decoding.
    ASSERT_TRUE(text.contains("01%20Opening.flac")) << text.toStdString();
    ASSERT_TRUE(text.contains("100%25%20%231")) << text.toStdString();
    const auto list = dir / "lists" / "urls.m3u";
    writeBytes(list, text);
    const auto items = format.read(qpath(list));
    expectItems(items, expected);
    for (const PlaylistItem& item : items)
        EXPECT_TRUE(QFileInfo(item.path).isFile()) << item.path.toStdString();

    // A stream of another scheme is written back as it stands.
    const auto saved = dir / "lists" / "saved.m3u";
    // Saved with relative names on purpose: the address must not be turned into a path relative to
    // the folder of the list.
    ASSERT_TRUE(format.save({PlaylistItem(QStringLiteral("mms://radio.example/live"))}, qpath(saved), false));
    expectItems(format.read(qpath(saved)), {{"mms://radio.example/live", "mms://radio.example/live"}});
}

TEST_F(M3UFiles, EmptyListSavesHeaderOnly)
{
    const auto file = dir / "empty.m3u";
    format.save({}, qpath(file), false);
    EXPECT_EQ(readBytes(file), QByteArray("#EXTM3U\n"));
    EXPECT_TRUE(format.read(qpath(file)).empty());
}

TEST_F(M3UFiles, ByteOrderMarkIsSkipped)
{
    const auto file = dir / "bom.m3u";
    // If the three bytes of the mark stayed, the line would no longer begin with a slash and would
    // be taken for a name relative to the folder of the list.
    writeBytes(file, "\xEF\xBB\xBF/a.mp3\n");
    expectItems(format.read(qpath(file)), {{"/a.mp3"}});
}

TEST_F(M3UFiles, ALineThatIsNotUtf8IsReadAsWindows1252)
{
    const auto mixed = dir / "mixed.m3u";
    // The encoding is chosen line by line. In Windows-1252 the byte E9 is é and 80 is the euro
    // sign, and neither is valid UTF-8 where it stands here. The third line is valid UTF-8 and
    // must keep its two é, although other lines of the file were converted.
    writeBytes(mixed, "#EXTINF:10,Caf\xE9 \x80\n/caf\xE9.mp3\n#EXTINF:5,\xC3\xA9t\xC3\xA9\n/b.mp3\n");
    LogCapture capture;
    expectItems(format.read(qpath(mixed)),
                {{QStringLiteral("/caf\u00e9.mp3"), QStringLiteral("Caf\u00e9 \u20ac"), {}, 10},
                 {"/b.mp3", QStringLiteral("\u00e9t\u00e9"), {}, 5}});
    // The two are the first #EXTINF line and the path after it.
    EXPECT_TRUE(capture.contains("2 lines that are not UTF-8 were read as Windows-1252"));
}

TEST_F(M3UFiles, OverlongLinesAndOversizedFilesAreRefused)
{
    const auto longLine = dir / "long.m3u";
    // The slash and ".mp3" bring the middle line to five bytes above the limit. Only that line is
    // dropped; its neighbours are still read.
    writeBytes(longLine, "/a.mp3\n/" + QByteArray(PlaylistText::kMaxLineBytes, 'x') + ".mp3\n/b.mp3\n");
    LogCapture capture;
    expectItems(format.read(qpath(longLine)), {{"/a.mp3"}, {"/b.mp3"}});
    EXPECT_TRUE(capture.contains("1 lines longer than 65536 bytes were left out"));

    const auto huge = dir / "huge.m3u";
    // A sparse file has the size without taking up the disk space. One byte above the limit, the
    // whole file is refused instead of being read up to the limit.
    makeSparseFile(huge, PlaylistText::kMaxLocalFileBytes + 1);
    EXPECT_TRUE(format.read(qpath(huge)).empty());
    EXPECT_TRUE(capture.containsError("Error reading M3U: The file is larger than"));
}

TEST_F(M3UFiles, ANameWithANulIsAnInvalidLine)
{
    const auto file = dir / "nul.m3u";
    // A C file call would end the first name at the NUL and open tone.flac, a file the line does
    // not name. The address with a NUL in it is left out for the same reason: no part of such a
    // line may be used.
    static const char raw[] = "#EXTM3U\n#EXTINF:5,Cut short\ntone.flac\0/etc/passwd\n/b.mp3\n"
                              "http://radio.example/a\0b\n";
    // The length is given because the text has NULs inside, where a plain conversion would stop.
    // The -1 leaves out only the one that closes the literal.
    writeBytes(file, QByteArray(raw, sizeof raw - 1));
    // The title of the invalid line goes with it, read whole or in parts.
    expectItems(format.read(qpath(file)), {{"/b.mp3"}});
    std::vector<PlaylistItem> inParts;
    format.readInParts(qpath(file), {{}, [&](std::vector<PlaylistItem>& part) {
                                         inParts.insert(inParts.end(), part.begin(), part.end());
                                         return true;
                                     }});
    expectItems(inParts, {{"/b.mp3"}});
}

TEST_F(M3UFiles, ANameResolvedLongerThanTheQueueKeepsIsLeftOut)
{
    // Each line fits, but not joined to the playlist's folder.
    const auto deep = dir / QString(200, u'd').toStdString();
    std::filesystem::create_directories(deep);
    const auto file = deep / "list.m3u";
    // The name alone is ten bytes under the limit for a line, but the folder adds more than 200,
    // so the joined path goes beyond it. The length has to be checked again after joining, not
    // only when the line is read.
    const QByteArray name = QByteArray(PlaylistText::kMaxLineBytes - 10, 'n');
    writeBytes(file, "/a.mp3\n" + name + "\n/b.mp3\n");
    expectItems(format.read(qpath(file)), {{"/a.mp3"}, {"/b.mp3"}});
}

TEST_F(M3UFiles, ClimbsAboveTheRootAreReadFromTheRoot)
{
    const auto nested = dir / "a" / "b";
    std::filesystem::create_directories(nested);
    const auto file = nested / "list.m3u";
    const int depth = PlaylistText::folderDepth(qpath(file));
    // One "../" for each folder above the list, so this climbs exactly to the root; each further
    // ".." in the lines below goes above it and has to stay there.
    const QByteArray up = QByteArray("../").repeated(depth);
    // Each line as the reader reads it, whether or not it is rewritten
    // first: resolved the same (RFC 3986 keeps ".." at the root).
    const QByteArray text = "#EXTM3U\n#EXTINF:7,Far up\n" + up + "../../tone.flac\n" + // above: rewritten
                            up + "x.mp3\n" + // exactly at the root
                            QByteArray("../") + "sibling.mp3\n" + // within the tree
                            "  ./" + up + ".././y z.mp3\n" + // blanks, "." segments
                            up + "..//../w.mp3\n" + // doubled slashes
                            "../" + QByteArray("../").repeated(depth + 3) + "\n" + // the root itself
                            "#" + up + "../comment.mp3\n" + "..." + up + "dots.mp3\n";
    writeBytes(file, text);
    // Parsing the text directly gives the result to match: however read() shortens the climbs
    // beforehand, paths and titles must come out the same.
    const auto unrewritten = PlaylistM3U::parse(QString::fromUtf8(text), qpath(file), false);
    // Read whole, and a stretch of lines at a time as the queue reads it.
    for (const bool inParts : {false, true}) {
        SCOPED_TRACE(inParts ? "in parts" : "whole");
        LogCapture capture;
        std::vector<PlaylistItem> read;
        if (inParts) {
            format.readInParts(qpath(file), {{}, [&](std::vector<PlaylistItem>& part) {
                                                 read.insert(read.end(), part.begin(), part.end());
                                                 return true;
                                             }});
        } else {
            read = format.read(qpath(file));
        }
        // Equal sizes come first, as the loop uses one index for both lists.
        ASSERT_EQ(read.size(), unrewritten.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].path, unrewritten[i].path) << i;
            EXPECT_EQ(read[i].title, unrewritten[i].title) << i;
        }
        ASSERT_GE(read.size(), 5u);
        EXPECT_EQ(read[0].path, QStringLiteral("/tone.flac"));
        EXPECT_EQ(read[0].title, QStringLiteral("Far up"));
        EXPECT_EQ(read[1].path, QStringLiteral("/x.mp3"));
        // An ordinary "../" within the tree must still lead one folder up, from a/b to a, and not
        // to the root.
        EXPECT_EQ(read[2].path, qpath(dir / "a" / "sibling.mp3"));
        EXPECT_EQ(read[3].path, QStringLiteral("/y z.mp3"));
        // Counted are the lines of tone.flac, "y z.mp3" and w.mp3 and the one that names the root
        // itself. The line that ends exactly at the root is not counted, nor is the comment.
        EXPECT_TRUE(capture.contains("4 lines climb above the root folder"));
    }
}

// 100,000 lines of 500 "../" each (151 MB): the list costs no more than the
// file's bytes and its entries, however deep the climbs, read whole or a
// stretch at a time as the queue reads it. Each measured in a child process
// of its own.
TEST_F(M3UFiles, AListOfAbsurdClimbsCostsNoMoreThanItsBytes)
{
    const auto file = dir / "absurd.m3u";
    writeClimbingPlaylist(file, 100000, 500);
    const auto size = static_cast<long>(std::filesystem::file_size(file));
    for (const bool inParts : {false, true}) {
        SCOPED_TRACE(inParts ? "in parts" : "whole");
        // RLIM_INFINITY sets no limit on file sizes; the helper is used here for its child
        // process. ru_maxrss is the highest use so far and never falls, so a second reading in the
        // same process could hide behind the peak of the first.
        test::expectWithFileSizeLimit(RLIM_INFINITY, [&] {
            rusage before{};
            ::getrusage(RUSAGE_SELF, &before);
            std::vector<PlaylistItem> items;
            if (inParts) {
                PlaylistM3U().readInParts(qpath(file), {{}, [&](std::vector<PlaylistItem>& part) {
                                                            items.insert(items.end(), part.begin(), part.end());
                                                            return true;
                                                        }});
            } else {
                items = PlaylistM3U().read(qpath(file));
            }
            rusage after{};
            ::getrusage(RUSAGE_SELF, &after);
            // Linux gives ru_maxrss in KiB, which is why the limit below is divided by 1024.
            const long grownKiB = after.ru_maxrss - before.ru_maxrss;
            // The growth may reach the size of the file plus 100 MiB for the entries: about 244
            // MiB for a file of 151 MB. The number of entries and the last path are checked as
            // well, so that a reader which gave up early could not pass by using little memory.
            const bool held = items.size() == 100000 && items.back().path == QStringLiteral("/tone.flac") &&
                              grownKiB < (size + (100L << 20)) / 1024;
            // The result is only true or false, so the figures behind a failure are printed here.
            if (!held)
                test::say() << items.size() << " entries, the peak grew by " << grownKiB / 1024 << " MiB for a file of "
                            << size / (1 << 20) << " MiB" << std::endl;
            return held;
        });
    }
}

TEST_F(M3UFiles, UnreadableInputGivesEmptyListAndMessage)
{
    // Opening a FIFO to read normally waits until something opens it to write, and nothing does
    // here. The reader has to turn it down without waiting, or the test would hang.
    const auto fifo = dir / "fifo.m3u";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto zero = dir / "zero.m3u";
    makeHostileFile(zero, HostileKind::LinkToFifo);
    // A FIFO, a link to one, a missing file and a folder all have to end the same way: no entries
    // and a logged error.
    for (const auto& path : {fifo, zero, dir / "missing.m3u", dir}) {
        SCOPED_TRACE(path.string());
        // A new capture for each path, so the message of one can't make up for a missing message
        // of the next.
        LogCapture capture;
        EXPECT_TRUE(format.read(qpath(path)).empty());
        EXPECT_TRUE(capture.containsError("Error reading M3U: "));
    }
}

TEST_F(M3UFiles, FailedSaveLogsAndLeavesNothing)
{
    const auto file = dir / "no-such-folder" / "x.m3u";
    // The folder does not exist and saving must not create it: the save fails, logs the error and
    // leaves no file behind.
    format.save({makeItem("/a.mp3")}, qpath(file), true);
    EXPECT_TRUE(log.containsError("Error saving M3U: "));
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(M3UFiles, SaveReplacesTheOldFileWhole)
{
    const auto file = dir / "replace.m3u";
    // The old file is far longer than the 27 bytes that replace it. Written over in place without
    // being cut short, it would still end in a long row of x, which the comparison of the whole
    // content would show.
    writeBytes(file, QByteArray(10000, 'x'));
    format.save({makeItem("/a.mp3")}, qpath(file), true);
    EXPECT_EQ(readBytes(file), QByteArray("#EXTM3U\n#EXTINF:-1,\n/a.mp3\n"));
}

} // namespace
} // namespace kavio::test
