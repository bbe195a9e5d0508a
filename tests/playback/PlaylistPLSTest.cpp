// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistPLS.h"

#include "PlaylistTestUtil.h"
#include "support/TestEnvironment.h"

namespace kavio::test {
namespace {

// One row of the parser table. Expected is filled in the order path, title, offset, length,
// whereas makeItem takes the length before the offset: Offset1=5 with Length1=61 is written {...,
// 5, 61} here.
struct PLSCase {
    const char* name;
    const char* text;
    std::vector<Expected> expected;
    // Set for rows whose number of entries differs from NumberOfEntries; those rows also expect an
    // empty list.
    bool countMismatch = false;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in its
// messages instead of the struct's raw bytes.
void PrintTo(const PLSCase& c, std::ostream* os) { *os << c.name; }

class PLSParse : public ::testing::TestWithParam<PLSCase> { };

TEST_P(PLSParse, GivesTheEntries)
{
    const PLSCase& c = GetParam();
    PlaylistPLS::ParseError error = PlaylistPLS::ParseError::None;
    // The list's own path supplies the folder for relative values: "rel y.mp3" becomes "/music/rel
    // y.mp3", and "../x.mp3" becomes "/x.mp3".
    expectItems(PlaylistPLS::parse(QString::fromUtf8(c.text), QStringLiteral("/music/list.pls"), &error), c.expected);
    // Works in both directions: a row without the flag fails if a mismatch is reported.
    EXPECT_EQ(error == PlaylistPLS::ParseError::CountMismatch, c.countMismatch);
}

// The entry count must equal the last NumberOfEntries, and a missing or non-numeric one doesn't
// match a list with entries. A File line with a second "=" makes no entry and isn't counted, so
// two File lines with one such value match a count of 1. A title is cut there instead: "a=b" gives
// "a". Fields are looked up by the number exactly as written, so File01 takes Title01 and not
// Title1. Row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, PLSParse,
    ::testing::Values(
        PLSCase{"WrittenEmptyList", "[playlist]\n\nNumberOfEntries=0\nVersion=2", {}}, PLSCase{"Empty", "", {}},
        PLSCase{"Full",
                "[playlist]\n\nFile1=/a/x.mp3\nTitle1=X\nLength1=61\nOffset1=5\n\n"
                "File2=rel y.mp3\n\nFile3=http://radio.example/live\nTitle3=Live\nLength3=-1\n\n"
                "NumberOfEntries=3\nVersion=2",
                {{"/a/x.mp3", "X", 5, 61}, {"/music/rel y.mp3"}, {"http://radio.example/live", "Live"}}},
        PLSCase{"MissingCountEmptiesList", "[playlist]\nFile1=/a.mp3\n", {}, true},
        PLSCase{"WrongCountEmptiesList", "[playlist]\nFile1=/a.mp3\nNumberOfEntries=2\n", {}, true},
        PLSCase{"CountNotANumberIsZero", "File1=/a.mp3\nNumberOfEntries=x\n", {}, true},
        PLSCase{"LaterCountWins", "NumberOfEntries=5\nFile1=/a.mp3\nNumberOfEntries=1\n", {{"/a.mp3"}}},
        PLSCase{"ValueWithEqualsMakesNoEntry", "File1=http://h.example/s?a=b\nNumberOfEntries=1\n", {}, true},
        PLSCase{"ValueWithEqualsNotCounted",
                "File1=http://h.example/s?a=b\nFile2=/b.mp3\nNumberOfEntries=1\n",
                {{"/b.mp3"}}},
        PLSCase{"TitleFoundAnywhere", "Title3=Before\nFile3=/c.mp3\nNumberOfEntries=1\n", {{"/c.mp3", "Before"}}},
        PLSCase{"FirstFieldLineWins", "File1=/a.mp3\nTitle1=One\nTitle1=Two\nNumberOfEntries=1\n", {{"/a.mp3", "One"}}},
        PLSCase{"LeadingZeroNeedsItsOwnKeys",
                "File01=/a.mp3\nTitle1=No\nTitle01=Yes\nNumberOfEntries=1\n",
                {{"/a.mp3", "Yes"}}},
        PLSCase{"IndentedTitleIsNotFound", "  File1=/a.mp3\n  Title1=T\nNumberOfEntries=1\n", {{"/a.mp3"}}},
        PLSCase{"LengthAndOffsetRules",
                "File1=/a.mp3\nLength1=0\nOffset1=0\nFile2=/b.mp3\nLength2=x\nOffset2=-3\n"
                "NumberOfEntries=2\n",
                {{"/a.mp3", {}, 0}, {"/b.mp3", {}, -3}}},
        PLSCase{"TitleCutAtEquals", "File1=/a.mp3\nTitle1=a=b\nNumberOfEntries=1\n", {{"/a.mp3", "a"}}},
        PLSCase{"EmptyTitleKept", "File1=/a.mp3\nTitle1=\nNumberOfEntries=1\n", {{"/a.mp3", ""}}},
        PLSCase{"OtherCaseKeysMakeNoEntries", "file1=/a.mp3\nNumberOfEntries=1\n", {}, true},
        PLSCase{"AbsolutePathIsLiteral", "File1=/m/100%25 #1?.mp3\nNumberOfEntries=1\n", {{"/m/100%25 #1?.mp3"}}},
        PLSCase{"RelativeValueDecodesEscapes", "File1=sub/a%20b.mp3\nNumberOfEntries=1\n", {{"/music/sub/a b.mp3"}}},
        PLSCase{"RelativeValueParentFolder", "File1=../x.mp3\nNumberOfEntries=1\n", {{"/x.mp3"}}},
        PLSCase{"FileUrlValue", "File1=file:///x/a%20b.mp3\nNumberOfEntries=1\n", {{"/x/a b.mp3"}}},
        PLSCase{"FileUrlOfLocalhost", "File1=file://localhost/x/%23a.mp3\nNumberOfEntries=1\n", {{"/x/#a.mp3"}}},
        PLSCase{"FileUrlOfAnotherHostIsLeftOut",
                "File1=file://server/x/a.mp3\nFile2=/b.mp3\nNumberOfEntries=2\n",
                {{"/b.mp3"}}},
        PLSCase{"OtherSchemesAreStreams",
                "File1=mms://radio.example/live\nTitle1=Live\nNumberOfEntries=1\n",
                {{"mms://radio.example/live", "Live"}}},
        PLSCase{"CrLfAndByteOrder",
                "[playlist]\r\nFile1=/a.mp3\r\nTitle1=T\r\nNumberOfEntries=1\r\nVersion=2",
                {{"/a.mp3", "T"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PLSRender, WritesTheDocumentedLayout)
{
    // The second item sets nothing but its path and so gets a File line alone, while an offset of
    // 0 on the first is still written. The stream address stays whole even though relative paths
    // are asked for.
    const std::vector<PlaylistItem> items = {makeItem("/music/a.mp3", QStringLiteral("A"), 61, 0),
                                             makeItem("/music/sub/b.mp3"),
                                             makeItem("http://radio.example/live", std::nullopt, -1)};
    EXPECT_EQ(PlaylistPLS::render({}, "/music", false).toStdString(), "[playlist]\n\nNumberOfEntries=0\nVersion=2");
    EXPECT_EQ(PlaylistPLS::render(items, "/music", false).toStdString(),
              "[playlist]\n\n"
              "File1=a.mp3\nTitle1=A\nLength1=61\nOffset1=0\n\n"
              "File2=sub/b.mp3\n\n"
              "File3=http://radio.example/live\nLength3=-1\n\n"
              "NumberOfEntries=3\nVersion=2");
    // Position 12 is directly after the header: "[playlist]" has 10 characters and two line feeds
    // follow. From /lists the path has to climb one folder first.
    EXPECT_EQ(PlaylistPLS::render(items, "/lists", false).toStdString().find("File1=../music/a.mp3\n"), 12u);
}

TEST(PLSRender, TitlesStayOnOneLine)
{
    // Written as it is, this title would add a second File line and a second count.
    const auto items = std::vector{makeItem("/m/a.mp3", QStringLiteral("x\nFile2=/etc/passwd\rNumberOfEntries=2"))};
    const QString text = PlaylistPLS::render(items, "/m", true);
    // The line feed comes back as a space, and the reader then cuts the title at its next "=",
    // which leaves "x File2". The count is still 1, so the list isn't emptied.
    expectItems(PlaylistPLS::parse(text, "/m/l.pls"), {{"/m/a.mp3", "x File2"}});
}

class PLSFiles : public ::testing::Test {
protected:
    std::filesystem::path dir = makeTempDir("pls");
    PlaylistPLS format;
};

TEST_F(PLSFiles, SaveAndReadBack)
{
    // None of these audio files is created, so reading must not depend on their existence. The
    // colon in the second name must not make the path look like an address with a scheme.
    const std::vector<PlaylistItem> items = {
        makeItem(qpath(dir / "music" / "a b.mp3"), QStringLiteral("A"), 10, 5),
        makeItem(qpath(dir / "music" / "AC:DC - x.mp3"), QStringLiteral("Colon")),
        makeItem("http://radio.example/live", QStringLiteral("Live")),
    };
    const auto file = dir / "lists" / "saved.pls";
    // Saving into a folder that doesn't exist fails with a logged error, as ErrorsAreLogged shows,
    // so the folder is made first.
    std::filesystem::create_directories(file.parent_path());
    // Both passes write the same file, so the second also covers saving over an existing list. The
    // result must be the same whether paths were stored relative or absolute.
    for (bool absolute : {false, true}) {
        SCOPED_TRACE(absolute);
        LogCapture log;
        format.save(items, qpath(file), absolute);
        expectItems(format.read(qpath(file)), {{qpath(dir / "music" / "a b.mp3"), "A", 5, 10},
                                               {qpath(dir / "music" / "AC:DC - x.mp3"), "Colon"},
                                               {"http://radio.example/live", "Live"}});
        EXPECT_TRUE(log.entries().empty());
    }
}

TEST_F(PLSFiles, AbsolutePathsWithSpecialCharactersRoundTrip)
{
    // Read as a URL, "#" and "?" would end the path and "%" would start an escape. An absolute
    // path is taken literally, so all three survive.
    const QString odd = qpath(dir / "100% #1 ?.mp3");
    const auto file = dir / "odd.pls";
    format.save({makeItem(odd)}, qpath(file), true);
    expectItems(format.read(qpath(file)), {{odd}});
}

TEST_F(PLSFiles, ErrorsAreLogged)
{
    const auto noCount = dir / "nocount.pls";
    writeBytes(noCount, "[playlist]\nFile1=/a.mp3\n");
    {
        LogCapture log;
        EXPECT_TRUE(format.read(qpath(noCount)).empty());
        EXPECT_TRUE(log.containsError("Error reading PLS: Items count not equal number of entries"));
    }
    // A missing file and a folder in place of a file both fail on reading. Only the common prefix
    // is checked, as the reason after it may differ.
    for (const auto& path : {dir / "missing.pls", dir}) {
        LogCapture log;
        EXPECT_TRUE(format.read(qpath(path)).empty());
        EXPECT_TRUE(log.containsError("Error reading PLS: "));
    }
    {
        LogCapture log;
        format.save({}, qpath(dir / "nope" / "x.pls"), true);
        EXPECT_TRUE(log.containsError("Error saving PLS: "));
    }
    // An empty list is saved with NumberOfEntries=0, which matches its entries. Reading it gives
    // the same empty result as the failures above, so the silent log is what tells them apart.
    const auto empty = dir / "empty.pls";
    format.save({}, qpath(empty), true);
    LogCapture log;
    EXPECT_TRUE(format.read(qpath(empty)).empty());
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(PLSFiles, ALineThatIsNotUtf8IsReadAsWindows1252)
{
    const auto latin1 = dir / "latin1.pls";
    writeBytes(latin1,
               "[playlist]\nFile1=/caf\xE9.mp3\nTitle1=\x93Quoted\x94\nFile2=/\xC3\xA9.mp3\nNumberOfEntries=2\n");
    LogCapture log;
    expectItems(format.read(qpath(latin1)), {{QStringLiteral("/caf\u00e9.mp3"), QStringLiteral("\u201cQuoted\u201d")},
                                             {QStringLiteral("/\u00e9.mp3")}});
    EXPECT_TRUE(log.contains("2 lines that are not UTF-8 were read as Windows-1252"));
    // The fallback is reported, but not as a read error, and the entries are kept.
    EXPECT_FALSE(log.containsError("Error reading PLS"));
}

TEST_F(PLSFiles, ByteOrderMarkIsSkipped)
{
    const auto file = dir / "bom.pls";
    // Starts with the three bytes of the UTF-8 byte order mark. The test goes through read because
    // parse takes text that is already decoded.
    writeBytes(file, "\xEF\xBB\xBF[playlist]\nFile1=/a.mp3\nNumberOfEntries=1\n");
    expectItems(format.read(qpath(file)), {{"/a.mp3"}});
}

} // namespace
} // namespace kavio::test
