// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistCUE.h"

#include "PlaylistTestUtil.h"
#include "support/TestEnvironment.h"

namespace kavio::test {
namespace {

using Error = PlaylistCUE::CueParserError;

struct CueCase {
    const char* name;
    const char* text;
    std::vector<Expected> expected;
    std::optional<Error::Kind> error = std::nullopt;
};

void PrintTo(const CueCase& c, std::ostream* os) { *os << c.name; }

class CueParse : public ::testing::TestWithParam<CueCase> { };

TEST_P(CueParse, GivesTheEntries)
{
    const CueCase& c = GetParam();
    try {
        const auto items = PlaylistCUE::parse(QString::fromUtf8(c.text), QStringLiteral("/music/Album/album.cue"));
        EXPECT_FALSE(c.error.has_value());
        expectItems(items, c.expected);
    } catch (const Error& e) {
        ASSERT_TRUE(c.error.has_value()) << e.what();
        EXPECT_EQ(e.kind(), *c.error);
    }
}

const char* album = R"(REM GENRE Rock
PERFORMER "The Band"
TITLE "The Album"
FILE "The Album.flac" WAVE
  TRACK 01 AUDIO
    TITLE "One"
    PERFORMER "The Band"
    INDEX 01 00:00:00
  TRACK 02 AUDIO
    PERFORMER "Guest"
    TITLE "Two"
    INDEX 00 04:08:00
    INDEX 01 04:10:37
  TRACK 03 AUDIO
    TITLE "Three"
    INDEX 01 08:02:00
)";

const QString flac = QStringLiteral("/music/Album/The Album.flac");

INSTANTIATE_TEST_SUITE_P(
    Table, CueParse,
    ::testing::Values(
        CueCase{
            "Album", album, {{flac, "The Band - One", 0, 250}, {flac, "Guest - Two", 250, 232}, {flac, "Three", 482}}},
        CueCase{
            "PerformerOnly", "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nPERFORMER P\n", {{"/music/Album/a.wav", "P - ", 0}}},
        CueCase{"TwoTitlesRunTogether",
                "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nTITLE A\nTITLE \"B\"\n",
                {{"/music/Album/a.wav", "AB", 0}}},
        CueCase{"TitleWithoutBlankIsEmpty",
                "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nTITLE\n",
                {{"/music/Album/a.wav", "", 0}}},
        CueCase{"TrackBeforeFile", "TRACK 01 AUDIO\nFILE \"a.wav\" WAVE\n", {}, Error::Kind::invalidFileFormat},
        CueCase{"FileWithoutQuote", "FILE a.wav WAVE\nTRACK 01 AUDIO\n", {}, Error::Kind::invalidFileFormat},
        CueCase{"LaterUnusableFileDropsEarlierOne",
                "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nFILE x\nTRACK 02 AUDIO\n",
                {},
                Error::Kind::invalidFileFormat},
        CueCase{"TwoFieldTime",
                "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:10\n",
                {},
                Error::Kind::invalidTimeFormat},
        CueCase{"HugeMinutesAreInvalid",
                "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 99999999999999999:00:00\n",
                {},
                Error::Kind::invalidTimeFormat},
        CueCase{"Index00ChangesNothing",
                "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 00 zz\nINDEX 01 00:01:00\n"
                "TRACK 02 AUDIO\nINDEX 01 00:05:00\n",
                {{"/music/Album/a.wav", {}, 1, 4}, {"/music/Album/a.wav", {}, 5}}},
        CueCase{"IndexBeforeTrackNotLookedAt",
                "INDEX 01 garbage\nFILE \"a.wav\" WAVE\nTRACK 01 AUDIO\n",
                {{"/music/Album/a.wav", {}, 0}}},
        CueCase{"MissingIndexPlaysWhole",
                "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nTRACK 02 AUDIO\nINDEX 01 00:05:00\n"
                "TRACK 03 AUDIO\nINDEX 01 00:09:00\n",
                {{"/music/Album/a.wav", {}, 0}, {"/music/Album/a.wav", {}, 5, 4}, {"/music/Album/a.wav", {}, 9}}},
        // The next track's INDEX 01 is missing: this one's end is unknown.
        CueCase{"NextIndexMissingPlaysWhole",
                "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:05:00\n"
                "TRACK 02 AUDIO\n",
                {{"/music/Album/a.wav", {}, 0}, {"/music/Album/a.wav", {}, 0}}},
        CueCase{
            "TwoFiles",
            "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
            "INDEX 01 03:00:00\nFILE \"sub/b c.wav\" WAVE\nTRACK 03 AUDIO\nINDEX 01 00:00:00\n",
            {{"/music/Album/a.wav", {}, 0, 180}, {"/music/Album/a.wav", {}, 180}, {"/music/Album/sub/b c.wav", {}, 0}}},
        // The last track of each file runs from its start to that file's end.
        CueCase{"TwoFilesEachWithLaterTracks",
                "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                "TRACK 02 AUDIO\nINDEX 01 03:00:00\nFILE \"b.wav\" WAVE\n"
                "TRACK 03 AUDIO\nINDEX 01 00:00:00\nTRACK 04 AUDIO\nINDEX 01 01:30:00\n",
                {{"/music/Album/a.wav", {}, 0, 180},
                 {"/music/Album/a.wav", {}, 180},
                 {"/music/Album/b.wav", {}, 0, 90},
                 {"/music/Album/b.wav", {}, 90}}},
        CueCase{"AbsoluteAndEscapedNames", "FILE \"/x/y%20z.wav\" WAVE\nTRACK 01 AUDIO\n", {{"/x/y z.wav", {}, 0}}},
        CueCase{"CommandsAreCaseSensitive",
                "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\ntitle X\n",
                {{"/music/Album/a.wav", {}, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CueParseFields, PerformerTitleNumberAndAlbumStayApart)
{
    const auto items = PlaylistCUE::parse(QString::fromUtf8(album), QStringLiteral("/music/Album/album.cue"));
    ASSERT_EQ(items.size(), 3u);
    const struct {
        std::optional<QString> artist;
        QString title;
        int number;
    } expected[] = {{QStringLiteral("The Band"), QStringLiteral("One"), 1},
                    {QStringLiteral("Guest"), QStringLiteral("Two"), 2},
                    {std::nullopt, QStringLiteral("Three"), 3}};
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].artist, expected[i].artist) << "the sheet's own PERFORMER is no track's";
        EXPECT_EQ(items[i].title, expected[i].title);
        EXPECT_EQ(items[i].trackNumber, expected[i].number);
        EXPECT_EQ(items[i].album, QStringLiteral("The Album"));
        EXPECT_EQ(items[i].tags, PlaylistItem::Tags::pending);
    }
    // A number that is no number of 1 and up gives none.
    for (const char* line : {"TRACK AUDIO", "TRACK 00 AUDIO", "TRACK x1 AUDIO", "TRACK"}) {
        const auto one = PlaylistCUE::parse(QStringLiteral("FILE \"a.wav\" WAVE\n%1\n").arg(QLatin1String(line)),
                                            QStringLiteral("/m/a.cue"));
        ASSERT_EQ(one.size(), 1u) << line;
        EXPECT_FALSE(one[0].trackNumber.has_value()) << line;
    }
}

TEST(CueTime, Conversion)
{
    EXPECT_EQ(PlaylistCUE::parseCueTime(u"01:00:75"), 61);
    EXPECT_EQ(PlaylistCUE::parseCueTime(u"00:00:74"), 0);
    EXPECT_EQ(PlaylistCUE::parseCueTime(u"04:10:37"), 250);
    EXPECT_EQ(PlaylistCUE::parseCueTime(u"120:99:00"), 7299);
    EXPECT_EQ(PlaylistCUE::parseCueTime(u"-1:00:00"), -60);
    EXPECT_EQ(PlaylistCUE::parseCueTime(u"+1:+1:+75"), 62);
    for (const char16_t* bad : {u"", u"1:2", u"1:2:3:4", u"a:00:00", u"1: 2:3", u"1::2", u"1.5:00:00",
                                u"9223372036854775807:00:00", u"1099511627777:00:00"}) {
        EXPECT_THROW(PlaylistCUE::parseCueTime(bad), Error) << QString::fromUtf16(bad).toStdString();
    }
}

TEST(CueFiles, ReadsSheetBesideItsFiles)
{
    const auto dir = makeTempDir("cue");
    const auto sheet = dir / "My Album" / "album.cue";
    writeBytes(sheet, QByteArray("\xEF\xBB\xBF") + album);
    PlaylistCUE format;
    EXPECT_EQ(format.fileExtensions(), QStringList({"cue"}));
    const QString file = qpath(dir / "My Album" / "The Album.flac");
    expectItems(format.read(qpath(sheet)),
                {{file, "The Band - One", 0, 250}, {file, "Guest - Two", 250, 232}, {file, "Three", 482}});

    writeBytes(dir / "bad.cue", "TRACK 01 AUDIO\n");
    writeBytes(dir / "latin1.cue", "FILE \"caf\xE9.wav\" WAVE\nTRACK 01 AUDIO\n");
    for (const char* name : {"bad.cue", "latin1.cue", "missing.cue"}) {
        LogCapture log;
        EXPECT_TRUE(format.read(qpath(dir / name)).empty()) << name;
        EXPECT_TRUE(log.containsError("Error reading CUE: ")) << name;
    }
}

} // namespace
} // namespace kavio::test
