// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistTitleFormat.h"

#include <gtest/gtest.h>

#include <optional>

namespace kavio::test {
namespace {

using Tags = PlaylistItem::Tags;

PlaylistItem entry(Tags tags, std::optional<QString> artist, std::optional<QString> title,
                   const QString& path = QStringLiteral("/m/live.at home.flac"))
{
    PlaylistItem item(path);
    item.tags = tags;
    item.artist = std::move(artist);
    item.title = std::move(title);
    return item;
}

std::string describe(const std::optional<QString>& s) { return s ? "\"" + s->toStdString() + "\"" : "none"; }

TEST(PlaylistTitleFormat, TheDefaultShowsWhatThereIsWithoutStraySeparators)
{
    const struct {
        const char* name;
        PlaylistItem item;
        std::optional<QString> text;
    } cases[] = {
        {"not read, nothing given: none (the path shows)", entry(Tags::pending, {}, {}), std::nullopt},
        {"a playlist file's title as it is", entry(Tags::pending, {}, QStringLiteral("Björk - Jóga")),
         QStringLiteral("Björk - Jóga")},
        {"tags with both", entry(Tags::read, QStringLiteral("Artist"), QStringLiteral("Song")),
         QStringLiteral("Artist - Song")},
        {"tags with a title only", entry(Tags::read, {}, QStringLiteral("Lonely")), QStringLiteral("Lonely")},
        {"tags with an artist only", entry(Tags::read, QStringLiteral("Band"), {}), QStringLiteral("Band")},
        {"tags with neither: the file name", entry(Tags::read, {}, {}), QStringLiteral("live.at home")},
        {"unreadable, nothing given: the file name", entry(Tags::kept, {}, {}), QStringLiteral("live.at home")},
        {"unreadable, a given title stays", entry(Tags::kept, {}, QStringLiteral("Given")), QStringLiteral("Given")},
        {"a sheet's performer and title", entry(Tags::pending, QStringLiteral("P"), QStringLiteral("T")),
         QStringLiteral("P - T")},
        {"a sheet's performer alone", entry(Tags::kept, QStringLiteral("P"), {}), QStringLiteral("P")},
        {"a sheet's title alone", entry(Tags::kept, {}, QStringLiteral("T")), QStringLiteral("T")},
        {"a stream without a title: none", entry(Tags::pending, {}, {}, QStringLiteral("http://radio.example/")),
         std::nullopt},
        {"an empty given title stays empty", entry(Tags::pending, {}, QString()), QString()},
        {"a module's empty artist tag", entry(Tags::read, QString(), QStringLiteral("TestSong")),
         QStringLiteral("TestSong")},
        {"an empty title tag", entry(Tags::read, QStringLiteral("Band"), QString()), QStringLiteral("Band")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(PlaylistTitleFormat::standard().text(c.item)), describe(c.text)) << c.name;
    EXPECT_EQ(PlaylistTitleFormat::standard().format(), PlaylistRowOptions::defaultTitleFormat);
    EXPECT_EQ(PlaylistTitleFormat::standard().textOrPath(entry(Tags::pending, {}, {})),
              QStringLiteral("/m/live.at home.flac"));
}

TEST(PlaylistTitleFormat, TemplatesTakeEveryField)
{
    PlaylistItem full = entry(Tags::read, QStringLiteral("Artist"), QStringLiteral("Song"), "/m/01 Song.mp3");
    full.album = QStringLiteral("Album");
    full.trackNumber = 3;
    full.duration = 65;
    const PlaylistItem bare = entry(Tags::read, {}, QStringLiteral("Song"), "/m/01 Song.mp3");
    const struct {
        const char* format;
        const char* full;
        const char* bare;
    } cases[] = {
        {"%track%. %title% [%album%] (%length%) by %artist%", "3. Song [Album] (1:05) by Artist", "Song"},
        {"%artist% - %album% - %title%", "Artist - Album - Song", "Song"},
        {"by %artist%: %title% (%length%)", "by Artist: Song (1:05)", "Song"},
        {"%title% (%album%)", "Song (Album)", "Song"},
        {"<%title%>", "<Song>", "<Song>"},
        {"%file%: 100%%", "01 Song: 100%", "01 Song: 100%"},
        {"%album%", "Album", "01 Song"}, // nothing but blanks: the file name
        {"%foo% - %title%", "%foo% - Song", "%foo% - Song"}, // not a field: kept as text
        {"%title", "%title", "%title"}, // unclosed
        {"", "01 Song", "01 Song"},
        {"%title%%artist%", "SongArtist", "Song"},
    };
    for (const auto& c : cases) {
        const PlaylistTitleFormat format(QString::fromUtf8(c.format));
        EXPECT_EQ(format.text(full), QString::fromUtf8(c.full)) << c.format;
        EXPECT_EQ(format.text(bare), QString::fromUtf8(c.bare)) << c.format;
    }
    // A title given whole shows as it is, whatever the template.
    EXPECT_EQ(PlaylistTitleFormat("%album% %track%").text(entry(Tags::pending, {}, QStringLiteral("Given"))),
              QStringLiteral("Given"));
}

} // namespace
} // namespace kavio::test
