// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/FeedbackTexts.h"

#include "classicskin/WindowRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace kavio {
namespace {

// Pins down the exact texts and numbers FeedbackTexts makes for times, volume, balance, seeking,
// the equalizer, the clutter bar and window titles. The calls go straight to its functions, with
// no window or shared state, so the tests can run in any order. Most are tables of input and
// expected text that sit on both sides of a limit, and several check what comes back for a
// missing, zero or out-of-range input.
TEST(FeedbackTextsTest, FormatTimeUsesHoursFromOneHourOn)
{
    // Zero reads "?" and not "0:00". Minutes get a leading zero only once there are hours: 3725 is
    // 1 h, 2 min and 5 s, and 36000 + 61 is 10 h, 1 min and 1 s.
    const std::vector<std::pair<long long, const char*>> cases{
        {0, "?"},        {1, "0:01"},       {59, "0:59"},      {60, "1:00"},
        {3599, "59:59"}, {3600, "1:00:00"}, {3725, "1:02:05"}, {36000 + 61, "10:01:01"}};
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(FeedbackTexts::formatTime(seconds), QString::fromLatin1(expected)) << seconds;
    // The song line's length never folds minutes into hours.
    EXPECT_EQ(FeedbackTexts::minutesSeconds(125), "2:05");
    // 7500 s is 125 whole minutes; formatTime would start an hours field here.
    EXPECT_EQ(FeedbackTexts::minutesSeconds(7500), "125:00");
}

TEST(FeedbackTextsTest, BalanceSnapsToTheCentreWithinTwentyThree)
{
    // 23 is the last value pulled to 0 on either side and 24 the first one kept. Values past the
    // limit come back unchanged, not shifted by the width of the snap.
    const std::vector<std::pair<int, int>> cases{{-100, -100}, {-24, -24}, {-23, 0}, {0, 0},
                                                 {1, 0},       {23, 0},    {24, 24}, {100, 100}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(FeedbackTexts::balanceDetent(in), out) << in;
}

TEST(FeedbackTextsTest, VolumeAndBalanceTexts)
{
    EXPECT_EQ(FeedbackTexts::volumeText(45), "Volume: 45%");
    EXPECT_EQ(FeedbackTexts::volumeText(0), "Volume: 0%");
    EXPECT_EQ(FeedbackTexts::balanceText(0), "Balance: Center");
    // The sign only picks the side; the number shown is the distance from the centre.
    EXPECT_EQ(FeedbackTexts::balanceText(24), "Balance: 24% Right");
    EXPECT_EQ(FeedbackTexts::balanceText(-24), "Balance: 24% Left");
    EXPECT_EQ(FeedbackTexts::balanceText(-100), "Balance: 100% Left");
}

TEST(FeedbackTextsTest, SeekTextShowsTargetLengthAndShareAndSurvivesZeroLength)
{
    // 83 s is 1:23 and 296 s is 4:56; 83 * 100 / 296 is 28.04, shown as 28%. Unlike formatTime,
    // minutes are padded to two digits.
    EXPECT_EQ(FeedbackTexts::seekText(83, 296), "Seek to: 01:23/04:56 (28%)");
    EXPECT_EQ(FeedbackTexts::seekText(0, 296), "Seek to: 00:00/04:56 (0%)");
    EXPECT_EQ(FeedbackTexts::seekText(296, 296), "Seek to: 04:56/04:56 (100%)");
    // No length (a stream, or a track under a second): no division by zero.
    EXPECT_EQ(FeedbackTexts::seekText(0, 0), "Seek to: 00:00/00:00 (0%)");
    // A negative length is shown as zero, while the target keeps its own time.
    EXPECT_EQ(FeedbackTexts::seekText(5, -1), "Seek to: 00:05/00:00 (0%)");
    // Long tracks keep counting minutes past 99.
    EXPECT_EQ(FeedbackTexts::seekText(6000, 12000), "Seek to: 100:00/200:00 (50%)");
}

TEST(FeedbackTextsTest, EqualizerDecibelsRunFromPlusToMinusTwelve)
{
    EXPECT_FLOAT_EQ(FeedbackTexts::equalizerDecibels(0), 12.0f);
    EXPECT_FLOAT_EQ(FeedbackTexts::equalizerDecibels(63), -12.0f);
    // The scale is linear over 0 to 63, so its middle, 31.5, falls between two positions. Both
    // neighbours must read exactly 0, while 30 already gives 12 - 24 * 30 / 63 = 0.571.
    EXPECT_EQ(FeedbackTexts::equalizerDecibels(31), 0.0f);
    EXPECT_EQ(FeedbackTexts::equalizerDecibels(32), 0.0f);
    EXPECT_NEAR(FeedbackTexts::equalizerDecibels(30), 0.571f, 0.001f);
    // Minus zero compares equal to 0, so the checks above would let it pass, yet it could print as
    // "-0.0". Hence the separate look at the sign bit.
    EXPECT_FALSE(std::signbit(FeedbackTexts::equalizerDecibels(32)));
}

TEST(FeedbackTextsTest, EqualizerBandTextNamesTheBandWithItsUnit)
{
    // Tag 0 is the preamp and 1 to 10 are the bands. Value 16 gives 12 - 24 * 16 / 63 = 5.905,
    // shown as +5.9, and 40 gives -3.238, shown as -3.2.
    const std::vector<std::tuple<int, int, const char*>> cases{
        {0, 0, "EQ: PREAMP: +12.0 DB"}, {1, 31, "EQ: 70HZ: +0.0 DB"},   {4, 32, "EQ: 600HZ: +0.0 DB"},
        {5, 63, "EQ: 1KHZ: -12.0 DB"},  {10, 16, "EQ: 16KHZ: +5.9 DB"}, {7, 40, "EQ: 6KHZ: -3.2 DB"}};
    for (const auto& [tag, value, expected] : cases)
        EXPECT_EQ(FeedbackTexts::equalizerBandText(tag, value), QString::fromLatin1(expected)) << tag << " " << value;
    // One below and one above the valid tags: there is no text at all, not an empty name.
    EXPECT_FALSE(FeedbackTexts::equalizerBandText(-1, 31));
    EXPECT_FALSE(FeedbackTexts::equalizerBandText(11, 31));
}

TEST(FeedbackTextsTest, ClutterBarTextsFollowTheModes)
{
    EXPECT_EQ(FeedbackTexts::clutterBarText(0, false, false), "Options menu");
    // The second argument is the always-on-top state and the third double size. The text names
    // what a click would do, so the mode being off reads "Enable".
    EXPECT_EQ(FeedbackTexts::clutterBarText(1, false, true), "Enable always on top");
    EXPECT_EQ(FeedbackTexts::clutterBarText(1, true, false), "Disable always on top");
    EXPECT_EQ(FeedbackTexts::clutterBarText(2, true, true), "File info box");
    // Double size's text depends on double size alone.
    EXPECT_EQ(FeedbackTexts::clutterBarText(3, true, false), "Enable double size mode");
    EXPECT_EQ(FeedbackTexts::clutterBarText(3, false, true), "Disable double size mode");
    EXPECT_EQ(FeedbackTexts::clutterBarText(4, false, false), "Visualization menu");
    EXPECT_FALSE(FeedbackTexts::clutterBarText(5, false, false));
    EXPECT_FALSE(FeedbackTexts::clutterBarText(-1, false, false));
}

TEST(FeedbackTextsTest, TitleAndPlaylistInfo)
{
    EXPECT_EQ(FeedbackTexts::itemTitle(4, QString("Song"), "/m/a.mp3"), "4. Song");
    EXPECT_EQ(FeedbackTexts::itemTitle(std::nullopt, QString("Song"), "/m/a.mp3"), "Song");
    // Without a title the path stands in for it, and the number is still put in front.
    EXPECT_EQ(FeedbackTexts::itemTitle(1, std::nullopt, "/m/a.mp3"), "1. /m/a.mp3");

    using Durations = std::optional<std::vector<std::int64_t>>;
    // The selected durations are added up first: 30 + 45 = 75 s, shown as 1:15 before the total.
    EXPECT_EQ(FeedbackTexts::playlistInfo(Durations({30, 45}), 3600), "1:15/1:00:00");
    EXPECT_EQ(FeedbackTexts::playlistInfo(std::nullopt, 3600), "0:00/1:00:00");
    EXPECT_EQ(FeedbackTexts::playlistInfo(std::nullopt, std::nullopt), "0:00/0:00");
    // An empty list differs from no list: its sum of 0 reads "?", as in formatTime, while a
    // missing list reads 0:00.
    EXPECT_EQ(FeedbackTexts::playlistInfo(Durations(std::vector<std::int64_t>{}), 3600), "?/1:00:00");

    EXPECT_EQ(FeedbackTexts::defaultTitle("1.2", "345"), "Kavio 1.2(345)");
    EXPECT_EQ(FeedbackTexts::defaultTitle("", ""), "Kavio ()");
}

TEST(FeedbackTextsTest, DesktopTitlesNameTheEntryPlayingAndEachWindow)
{
    // A null string counts as nothing playing, so the title has no stray " - " in front of the
    // program's name.
    const std::vector<std::pair<std::optional<QString>, const char*>> main{
        {std::nullopt, "Kavio"},
        {QString(), "Kavio"},
        {QStringLiteral("Artist - Song"), "Artist - Song - Kavio"},
        {QStringLiteral("/music/untitled.mp3"), "/music/untitled.mp3 - Kavio"}};
    for (const auto& [entry, title] : main)
        EXPECT_EQ(FeedbackTexts::mainWindowTitle(entry), QString::fromLatin1(title)) << title;

    // An unknown or empty identifier gives no title, so a caller can tell it from a real window.
    const std::vector<std::pair<QString, std::optional<QString>>> windows{
        {WindowRecords::mainId, "Kavio"},
        {WindowRecords::playlistId, "Kavio Playlist"},
        {WindowRecords::equalizerId, "Kavio Equalizer"},
        {WindowRecords::albumArtId, "Kavio Album Art"},
        {WindowRecords::mediaLibraryId, "Kavio Media Library"},
        {QStringLiteral("no such window"), std::nullopt},
        {QString(), std::nullopt}};
    for (const auto& [id, title] : windows)
        EXPECT_EQ(FeedbackTexts::windowTitle(id), title) << id.toStdString();
}

} // namespace
} // namespace kavio
