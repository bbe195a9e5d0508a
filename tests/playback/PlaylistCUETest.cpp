// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistCUE.h"

#include "PlaylistTestUtil.h"
#include "support/TestEnvironment.h"

namespace kavio::test {
namespace {

using Error = PlaylistCUE::CueParserError;

// One row of the table. With error set, parse() has to throw that kind and expected is not looked
// at; without it, parse() has to return exactly the entries in expected.
struct CueCase {
    const char* name;
    const char* text;
    std::vector<Expected> expected;
    std::optional<Error::Kind> error = std::nullopt;
};

// GoogleTest finds this by argument type and prints the case's name in place of the raw bytes of
// the struct.
void PrintTo(const CueCase& c, std::ostream* os) { *os << c.name; }

class CueParse : public ::testing::TestWithParam<CueCase> { };

// Both outcomes are checked: returning normally fails a case that names an error, and throwing
// fails one that names none. The assertion in the handler comes before the optional is read, which
// would be undefined when empty.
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

// Covers a sheet-wide performer and title, PERFORMER before and after TITLE, an INDEX 00 ahead of
// INDEX 01, and a third track without a performer. Track 2 starts at 4 * 60 + 10 = 250 seconds,
// its 37 frames dropped, and track 3 at 482, so the first two last 250 and 232 seconds.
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

// The sheet names its file without a folder, so the path is taken from where the sheet lies.
const QString flac = QStringLiteral("/music/Album/The Album.flac");

// An entry gives path, label, start and, where known, length, in seconds. The length is the next
// track's start minus this one's, so INDEX 01 at 1 and 5 seconds gives 4. It is absent when the
// next track belongs to another file, or when either track has no INDEX 01; a track without one
// starts at 0. Repeated TITLE lines are joined with nothing between them. Each name becomes part
// of a test name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, CueParse,
    ::testing::Values(
        CueCase{
            "Album", album, {{flac, "The Band - One", 0, 250}, {flac, "Guest - Two", 250, 232}, {flac, "Three", 482}}},
        CueCase{
            "PerformerOnly", "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nPERFORMER P\n", {{"/music/Album/a.wav", "P", 0}}},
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
    // The third track has no PERFORMER line, so its artist must be absent, not "The Band" from the
    // head of the sheet.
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
        // Each sheet has this one track line and no INDEX, so a track without a usable number must
        // still become an entry.
        const auto one = PlaylistCUE::parse(QStringLiteral("FILE \"a.wav\" WAVE\n%1\n").arg(QLatin1String(line)),
                                            QStringLiteral("/m/a.cue"));
        ASSERT_EQ(one.size(), 1u) << line;
        EXPECT_FALSE(one[0].trackNumber.has_value()) << line;
    }
}

TEST(CueTime, Conversion)
{
    // Minutes, seconds and frames, 75 frames to the second, with a part of a second dropped: 75
    // frames add one second, 74 add none. Seconds may pass 59, so 120:99:00 is 7200 + 99 = 7299.
    EXPECT_EQ(PlaylistCUE::parseCueTime(u"01:00:75"), 61);
    EXPECT_EQ(PlaylistCUE::parseCueTime(u"00:00:74"), 0);
    EXPECT_EQ(PlaylistCUE::parseCueTime(u"04:10:37"), 250);
    EXPECT_EQ(PlaylistCUE::parseCueTime(u"120:99:00"), 7299);
    // The conversion itself accepts a negative time; it is parse() that leaves such a start out.
    EXPECT_EQ(PlaylistCUE::parseCueTime(u"-1:00:00"), -60);
    EXPECT_EQ(PlaylistCUE::parseCueTime(u"+1:+1:+75"), 62);
    // Wrong field counts, empty fields, letters, blanks and fractions are refused. So are numbers
    // too large: the greatest 64-bit value would overflow when multiplied by 60, and the last one
    // is one more than the largest number the out-of-range test below still gets through the
    // conversion.
    for (const char16_t* bad : {u"", u"1:2", u"1:2:3:4", u"a:00:00", u"1: 2:3", u"1::2", u"1.5:00:00",
                                u"9223372036854775807:00:00", u"1099511627777:00:00"}) {
        EXPECT_THROW(PlaylistCUE::parseCueTime(bad), Error) << QString::fromUtf16(bad).toStdString();
    }
}

TEST(CueFiles, ReadsSheetBesideItsFiles)
{
    const auto dir = makeTempDir("cue");
    const auto sheet = dir / "My Album" / "album.cue";
    // Starts with a UTF-8 byte order mark, which must not change the entries.
    writeBytes(sheet, QByteArray("\xEF\xBB\xBF") + album);
    PlaylistCUE format;
    EXPECT_EQ(format.fileExtensions(), QStringList({"cue"}));
    const QString file = qpath(dir / "My Album" / "The Album.flac");
    expectItems(format.read(qpath(sheet)),
                {{file, "The Band - One", 0, 250}, {file, "Guest - Two", 250, 232}, {file, "Three", 482}});

    // Three ways to fail: a track ahead of its file, a byte that is not valid UTF-8, and no file
    // at all. Where parse() throws, read() gives an empty list and logs the reason.
    writeBytes(dir / "bad.cue", "TRACK 01 AUDIO\n");
    writeBytes(dir / "latin1.cue", "FILE \"caf\xE9.wav\" WAVE\nTRACK 01 AUDIO\n");
    for (const char* name : {"bad.cue", "latin1.cue", "missing.cue"}) {
        // Made anew for each file, so an earlier file's message can't satisfy the check for a
        // later one.
        LogCapture log;
        EXPECT_TRUE(format.read(qpath(dir / name)).empty()) << name;
        EXPECT_TRUE(log.containsError("Error reading CUE: ")) << name;
    }
}

// A sheet of `tracks` tracks of one file, track n starting at n seconds;
// the first track has `firstTitleLines` TITLE lines, every other one
// `titleLines`, each adding `piece`.
QByteArray generatedSheet(int tracks, int firstTitleLines, int titleLines, const QByteArray& piece)
{
    QByteArray text = "TITLE \"Album\"\nFILE \"big.flac\" WAVE\n";
    // Reserved ahead because the large sheet is put together from hundreds of thousands of small
    // appends.
    text.reserve(12 * 1024 * 1024);
    for (int n = 0; n < tracks; ++n) {
        text += "  TRACK " + QByteArray::number(n + 1) + " AUDIO\n";
        for (int i = 0, lines = n == 0 ? firstTitleLines : titleLines; i < lines; ++i)
            text += "    TITLE \"" + piece + "\"\n";
        // Not padded with zeros: track 62 has n = 61 and gets "1:1:00", which is 61 seconds.
        text += "    INDEX 01 " + QByteArray::number(n / 60) + ":" + QByteArray::number(n % 60) + ":00\n";
    }
    return text;
}

TEST(CueLarge, ATenMegabyteSheetReadsWithItsFieldsBounded)
{
    // 300,270 TITLE lines, 12 MB: the first track's title alone would be
    // 960,000 characters, built line by line.
    const QByteArray piece = "0123456789abcdefghijklmnopqrstuv";
    constexpr int tracks = 2971;
    // Lines per title are chosen to fall on both sides of the field bound: 30000 pieces of 32
    // characters go far beyond it, while 91 make 2912 and stay well below.
    const QByteArray text = generatedSheet(tracks, 30000, 91, piece);
    ASSERT_GT(text.size(), 10 * 1000 * 1000);
    LogCapture log;
    const auto items = PlaylistCUE::parse(QString::fromLatin1(text), QStringLiteral("/m/big.cue"));
    ASSERT_EQ(items.size(), size_t(tracks));
    ASSERT_TRUE(items[0].title.has_value());
    // Together these three checks leave a single length. With the bound of 65536 and pieces of 32
    // characters, it must lie above 65504, be at most 65536 and divide by 32, which is 2048 whole
    // lines.
    EXPECT_LE(items[0].title->size(), PlaylistCUE::kMaxFieldLength);
    EXPECT_GT(items[0].title->size(), PlaylistCUE::kMaxFieldLength - piece.size());
    EXPECT_EQ(items[0].title->size() % piece.size(), 0) << "cut at a whole line";
    EXPECT_TRUE(log.containsError("longer than 65536 characters is cut there"));
    const QString ninetyOne = QString::fromLatin1(piece.repeated(91));
    // Asserts instead of expecting, so a general mistake stops at the first wrong track and
    // doesn't print thousands of failures.
    for (size_t i = 1; i < items.size(); ++i) {
        ASSERT_EQ(items[i].title, ninetyOne) << i;
        ASSERT_EQ(items[i].beginOffset, int64_t(i)) << i;
        // Tracks start one second apart, so each lasts one second but the last, which has no
        // successor to end it.
        ASSERT_EQ(items[i].duration, i + 1 < items.size() ? std::optional<int64_t>(1) : std::nullopt) << i;
        ASSERT_EQ(items[i].album, QStringLiteral("Album")) << i;
    }
}

TEST(CueLarge, TracksBeyondTheBoundAreLeftOut)
{
    // Three tracks more than the bound, so the sheet goes on past the last track kept.
    constexpr int tracks = static_cast<int>(PlaylistCUE::kMaxTracks) + 3;
    LogCapture log;
    const auto items = PlaylistCUE::parse(QString::fromLatin1(generatedSheet(tracks, 1, 1, "t")),
                                          QStringLiteral("/m/big.cue"));
    ASSERT_EQ(items.size(), PlaylistCUE::kMaxTracks);
    EXPECT_EQ(items.back().trackNumber, static_cast<int>(PlaylistCUE::kMaxTracks));
    // Track 10001 starts a second later in the sheet, but it is not read and so can't give this
    // track an end.
    EXPECT_EQ(items.back().duration, std::nullopt) << "the last track read plays to the end of its file";
    EXPECT_TRUE(log.containsError("only the first 10000 tracks are read"));
}

TEST(CueTime, StartsOutOfRangeAreLeftOutAndTheirTracksKept)
{
    // The first track starts at 60 seconds and the third at 10; the second's start varies. refused
    // tells whether the start is outside the allowed range, which is logged, as opposed to merely
    // out of order, which is not.
    struct Case {
        const char* name;
        const char* second; // the second track's INDEX 01
        std::optional<int64_t> firstDuration;
        bool refused;
    };
    // 600000 minutes are 36000000 seconds, the latest start allowed, which leaves the first track
    // 36000000 - 60 seconds; one second more is refused. A second track at 30 would give the first
    // a length of 30 - 60 = -30, so it gets none.
    const Case cases[] = {
        {"frames beyond any recording", "00:00:1099511627776", std::nullopt, true},
        {"minutes beyond any recording", "1099511627776:00:00", std::nullopt, true},
        {"just past the latest start", "600000:01:00", std::nullopt, true},
        {"negative", "-1:00:00", std::nullopt, true},
        {"the latest start", "600000:00:00", PlaylistCUE::kMaxSeconds - 60, false},
        {"before the track ahead of it", "00:30:00", std::nullopt, false},
    };
    for (const Case& c : cases) {
        const QString text = QStringLiteral("FILE \"a.flac\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 01:00:00\n"
                                            " TRACK 02 AUDIO\n  INDEX 01 %1\n TRACK 03 AUDIO\n  INDEX 01 00:10:00\n")
                                 .arg(QLatin1String(c.second));
        LogCapture log;
        const auto items = PlaylistCUE::parse(text, QStringLiteral("/m/a.cue"));
        ASSERT_EQ(items.size(), 3u) << c.name << ": every track is kept";
        EXPECT_EQ(items[0].duration, c.firstDuration) << c.name;
        // Compared with refused, so a message in a case that should pass quietly fails as well.
        EXPECT_EQ(log.containsError("INDEX 01 times lie outside 0 to 36000000 seconds"), c.refused) << c.name;
        for (const PlaylistItem& item : items) {
            ASSERT_TRUE(item.beginOffset.has_value()) << c.name;
            EXPECT_GE(*item.beginOffset, 0) << c.name;
            EXPECT_LE(*item.beginOffset, PlaylistCUE::kMaxSeconds) << c.name;
            // An absent length counts as 1 here and passes; just a stored zero or negative length
            // fails.
            EXPECT_GT(item.duration.value_or(1), 0) << c.name << ": no length is negative or zero";
        }
        // A refused start is treated like a missing INDEX 01: the entry begins at 0 and has no
        // length.
        if (c.refused) {
            EXPECT_EQ(items[1].beginOffset, 0) << c.name << ": the track plays its whole file";
            EXPECT_EQ(items[1].duration, std::nullopt) << c.name;
        }
    }
}

} // namespace
} // namespace kavio::test
