// SPDX-License-Identifier: GPL-3.0-or-later
#include "MLTestSupport.h"

#include "medialibrary/MLDatabase.h"
#include "medialibrary/MLDateText.h"
#include "medialibrary/MLPlaylistRepository.h"
#include "medialibrary/MLTracksRepository.h"
#include "support/TestEnvironment.h"

#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>

namespace kavio {
namespace {

using test::inspect;
using test::makeTrack;
using test::scalar;

class MLTracksRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = test::newLibraryPath();
        // A fixed locale: the order of texts doesn't depend on the machine's setting.
        database_ = std::make_unique<MLDatabase>(path_, "en_US");
    }
    MLTracksRepository& tracks() { return database_->tracks(); }
    std::vector<MLTrackItem> all(MLSortType sort = MLSortType::title, bool ascending = true)
    {
        return tracks().fetchTracks(std::nullopt, {}, sort, ascending);
    }
    static std::vector<QString> paths(const std::vector<MLTrackItem>& items)
    {
        std::vector<QString> result;
        for (const auto& item : items)
            result.push_back(item.filePath);
        return result;
    }

    QString path_;
    std::unique_ptr<MLDatabase> database_;
};

TEST_F(MLTracksRepositoryTest, InsertedTrackReadsBackWithEveryField)
{
    MLTrackItem item = makeTrack("/music/Song.flac", "Song", "Artist", "Album", "Rock", "FLAC");
    item.duration = 215;
    item.comment = "a comment";
    item.track = 3;
    item.tracks = 12;
    item.disc = 1;
    item.discs = 2;
    item.bitrate = 910;
    item.frequency = 44100;
    item.year = "1999-04-01";
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    tracks().saveTracks({item}, false);

    const auto fetched = all();
    ASSERT_EQ(fetched.size(), 1u);
    MLTrackItem got = fetched[0];
    EXPECT_GT(got.trackId, 0);
    EXPECT_GE(got.addedAt, before);
    EXPECT_LE(got.addedAt, QDateTime::currentDateTime().addSecs(2));
    EXPECT_EQ(got.addedAt, got.updatedAt);
    EXPECT_FALSE(got.playCount);
    EXPECT_FALSE(got.rating);
    EXPECT_FALSE(got.lastPlayed);
    item.trackId = got.trackId;
    item.addedAt = got.addedAt;
    item.updatedAt = got.updatedAt;
    EXPECT_EQ(got, item);

    SQLite::Database db = inspect(path_);
    // Stored in local time as "yyyy-MM-dd HH:mm:ss".
    SQLite::Statement text(db, "SELECT addedAt FROM tracks");
    ASSERT_TRUE(text.executeStep());
    EXPECT_EQ(QString::fromStdString(text.getColumn(0).getString()), MLDateText::format(got.addedAt));
}

TEST_F(MLTracksRepositoryTest, EverySortTypeFetches)
{
    // Every sort type makes a statement SQLite accepts.
    tracks().saveTracks({makeTrack("/a.mp3", "a", "x")}, false);
    for (MLSortType type : allMLSortTypes) {
        EXPECT_EQ(tracks().fetchTracks(std::nullopt, {}, type, true).size(), 1u) << rawValue(type);
        EXPECT_EQ(tracks().fetchTracks(QString("a"), {}, type, false).size(), 1u) << rawValue(type);
    }
}

TEST_F(MLTracksRepositoryTest, SortsAsTheSongsListShowsThem)
{
    auto track = [](const char* path, const char* title, const char* artist, const char* album, const char* genre,
                    const char* type, int disc, int number) {
        MLTrackItem item = makeTrack(path, title, artist, album, genre, type);
        item.disc = disc;
        item.track = number;
        item.duration = number * 10;
        return item;
    };
    tracks().saveTracks({track("/1", "Beta", "Zed", "Second", "Pop", "MP3", 1, 2),
                         track("/2", "alpha", "Abba", "First", "Rock", "FLAC", 1, 1),
                         track("/3", "Gamma", "Abba", "First", "Rock", "FLAC", 1, 3),
                         track("/4", "Delta", "Abba", "Best", "Pop", "OGG", 2, 1),
                         makeTrack("/5", QString(), QString(), QString(), QString(), "MP3")},
                        false);
    struct Case {
        MLSortType type;
        bool ascending;
        std::vector<QString> paths;
    };
    const Case cases[] = {
        // NULL first ascending; the locale's order: letters in any case together.
        {MLSortType::title, true, {"/5", "/2", "/1", "/4", "/3"}},
        {MLSortType::title, false, {"/3", "/4", "/1", "/2", "/5"}},
        {MLSortType::artist, true, {"/5", "/4", "/2", "/3", "/1"}},
        {MLSortType::artist, false, {"/1", "/3", "/2", "/4", "/5"}},
        {MLSortType::album, true, {"/5", "/4", "/2", "/3", "/1"}},
        {MLSortType::genre, true, {"/5", "/4", "/1", "/2", "/3"}},
        {MLSortType::mediaType, true, {"/2", "/3", "/5", "/1", "/4"}},
        {MLSortType::duration, true, {"/2", "/4", "/1", "/3", "/5"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paths(all(c.type, c.ascending)), c.paths) << rawValue(c.type) << (c.ascending ? " asc" : " desc");
}

// Names in the order a reader of the locale expects, whatever the machine's
// locale: each case's names, saved in a scrambled order, come back sorted
// by title and, as artists, by artist.
TEST(MLTracksRepositoryCollation, SortsInTheLocalesOrder)
{
    auto u = [](const char* text) { return QString::fromUtf8(text); };
    struct Case {
        const char* locale;
        std::vector<QString> sorted;
    };
    const Case cases[] = {
        // English: letters with marks beside their base letter, Ø with O, Æ
        // as AE, case no matter before the letters do.
        {"en_US",
         {u("\xC3\x86gir"), u("apple"), u("\xC3\x85sa"), u("Banana"), u("caf\xC3\xA9"), u("Cafe Noir"),
          u("\xC3\x89milie"), u("Oslo"), u("\xC3\x98ystein"), u("Peter"), u("Wenche"), u("Zorro")}},
        // Norwegian: Æ, Ø and Å are letters of their own after Z.
        {"nb_NO",
         {u("apple"), u("Banana"), u("caf\xC3\xA9"), u("Cafe Noir"), u("\xC3\x89milie"), u("Oslo"), u("Peter"),
          u("Wenche"), u("Zorro"), u("\xC3\x86gir"), u("\xC3\x98ystein"), u("\xC3\x85sa")}},
        // Swedish: Å, Ä, Ö after Z, Æ with Ä and Ø with Ö.
        {"sv_SE",
         {u("apple"), u("Banana"), u("caf\xC3\xA9"), u("Cafe Noir"), u("\xC3\x89milie"), u("Oslo"), u("Peter"),
          u("Wenche"), u("Zorro"), u("\xC3\x85sa"), u("\xC3\x86gir"), u("\xC3\x98ystein")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const QString path = test::newLibraryPath();
        MLDatabase database(path, c.locale);
        std::vector<MLTrackItem> items;
        for (std::size_t i = 0; i < c.sorted.size(); ++i) {
            const QString& name = c.sorted[(i * 5) % c.sorted.size()]; // 5 and 12 share no factor
            items.push_back(makeTrack(QString("/%1.mp3").arg(i), name, name));
        }
        database.tracks().saveTracks(items, false);
        for (const MLSortType sort : {MLSortType::title, MLSortType::artist}) {
            SCOPED_TRACE(rawValue(sort));
            std::vector<QString> titles;
            for (const auto& track : database.tracks().fetchTracks(std::nullopt, {}, sort, true))
                titles.push_back(*track.title);
            EXPECT_EQ(titles, c.sorted);
            const auto page = database.tracks().fetchFirstTracks(std::nullopt, sort, false, 3);
            ASSERT_EQ(page.tracks.size(), 3u);
            EXPECT_EQ(*page.tracks[0].title, c.sorted.back());
            EXPECT_EQ(*page.tracks[2].title, c.sorted[c.sorted.size() - 3]);
        }
    }
}

// Searching matches letters as the locale does: any case, a letter with a
// mark found by its base letter where the mark makes no letter of its own.
TEST(MLTracksRepositoryCollation, SearchesMatchLettersAsTheLocaleDoes)
{
    auto u = [](const char* text) { return QString::fromUtf8(text); };
    struct Case {
        const char* locale;
        QString query;
        std::vector<QString> found; // titles, in title order
    };
    const Case cases[] = {
        {"en_US", u("cafe"), {u("caf\xC3\xA9"), u("CAF\xC3\x89 BLEU"), u("Cafe Noir")}},
        {"en_US", u("CAF\xC3\x89"), {u("caf\xC3\xA9"), u("CAF\xC3\x89 BLEU"), u("Cafe Noir")}},
        {"en_US", u("\xC3\xB8y"), {u("\xC3\x98ystein")}},
        {"en_US", u("asa"), {u("\xC3\x85sa")}},
        {"nb_NO", u("asa"), {}},
        {"nb_NO", u("\xC3\xA5sa"), {u("\xC3\x85sa")}},
        {"nb_NO", u("cafe"), {u("caf\xC3\xA9"), u("CAF\xC3\x89 BLEU"), u("Cafe Noir")}},
        {"en_US",
         u("stra\xC3\x9F"),
         {u("Stra\xC3\x9F"
            "e")}},
        {"en_US",
         u("STRASS"),
         {u("Stra\xC3\x9F"
            "e")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale << " " << c.query.toStdString());
        const QString path = test::newLibraryPath();
        MLDatabase database(path, c.locale);
        std::vector<MLTrackItem> items;
        int i = 0;
        for (const QString& title :
             {u("caf\xC3\xA9"), u("CAF\xC3\x89 BLEU"), u("Cafe Noir"), u("\xC3\x98ystein"), u("\xC3\x85sa"),
              u("Stra\xC3\x9F"
                "e"),
              u("Other")})
            items.push_back(makeTrack(QString("/%1.mp3").arg(i++), title, "Someone"));
        database.tracks().saveTracks(items, false);
        std::vector<QString> titles;
        for (const auto& track : database.tracks().fetchTracks(c.query, {}, MLSortType::title, true))
            titles.push_back(*track.title);
        EXPECT_EQ(titles, c.found);
    }
}

TEST_F(MLTracksRepositoryTest, SearchesTitlesAndArtists)
{
    tracks().saveTracks({makeTrack("/1", "Beat It", "Michael"), makeTrack("/2", "Other", "The Beatles"),
                         makeTrack("/3", "Upbeat", QString()), makeTrack("/4", "Quiet", "Nobody"),
                         makeTrack("/5", "100% pure", "Nobody"), makeTrack("/6", "under_score", "Nobody"),
                         makeTrack("/7", QString::fromUtf8("Caf\xC3\xA9"), "Nobody"),
                         makeTrack("/8", "back\\slash", "Nobody"), makeTrack("/9", "Tiger Sun", "Nobody"),
                         makeTrack("/10", "1000 Miles", "Nobody")},
                        false);
    struct Case {
        QString query;
        std::vector<QString> paths;
    };
    const Case cases[] = {
        {"", {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9", "/10"}}, // the empty text is no filter
        {"beat", {"/1", "/2", "/3"}},
        {"BEAT", {"/1", "/2", "/3"}},
        {"nobody", {"/4", "/5", "/6", "/7", "/8", "/9", "/10"}},
        // "%", "_" and the escape character are found as they are, never wildcards.
        {"%", {"/5"}},
        {"100%", {"/5"}},
        {"0% P", {"/5"}},
        {"_", {"/6"}},
        {"r_s", {"/6"}}, // not "Tiger Sun"
        {"B_at", {}},
        {"r\\_s", {}},
        {"\\", {"/8"}},
        {"k\\s", {"/8"}},
        {"\\%", {}},
        {"%%", {}},
        {"' OR 1=1 --", {}},
        {QString::fromUtf8("caf\xC3\xA9"), {"/7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        auto found = paths(tracks().fetchTracks(c.query, {}, MLSortType::title, true));
        auto expected = c.paths;
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected);
    }
    EXPECT_EQ(paths(tracks().fetchTracks(QString("beat"), {}, MLSortType::title, true)),
              (std::vector<QString>{"/1", "/2", "/3"}));
}

// A search looks in every field the songs list shows, as it shows it, and
// always in the file's name; an untitled track shows, sorts and is found by
// its file's name. Hidden fields are not looked in.
TEST_F(MLTracksRepositoryTest, SearchesEveryShownFieldAndTheFileName)
{
    MLTrackItem bjork = makeTrack("/music/Bj\xC3\xB6rk/07 J\xC3\xB3ga.flac", QString::fromUtf8("J\xC3\xB3ga"),
                                  QString::fromUtf8("Bj\xC3\xB6rk"), "Homogenic", "Electronic", "FLAC");
    bjork.year = QString("1997");
    bjork.track = 7;
    bjork.tracks = 10;
    bjork.bitrate = 1011;
    bjork.frequency = 44100;
    bjork.duration = 305; // 05:05
    MLTrackItem untitled = makeTrack("/rips/Track_04 (live).ogg", QString(), QString(), QString(), QString(), "OGG");
    untitled.duration = 3725; // 01:02:05
    MLTrackItem other = makeTrack("/music/other/b.mp3", "Hunter", "Someone", "Post", "Pop", "MP3");
    other.year = QString("1995");
    tracks().saveTracks({bjork, untitled, other}, false);
    const QString bjorkPath = bjork.filePath;
    // The dates are searched as stored: fixed ones, so no query below
    // matches the time of the run (at 05:05 "05:05" would).
    inspect(path_).exec("UPDATE tracks SET addedAt = '2001-02-03 10:11:12', updatedAt = '2001-02-03 10:11:12'");

    const MLSearchFields all = MLSearchFields::songsColumns();
    const MLSearchFields titleOnly{MLSortType::title};
    struct Case {
        QString query;
        MLSearchFields fields;
        std::vector<QString> paths;
    };
    const Case cases[] = {
        {"homo", all, {bjorkPath}}, // album
        {"ELECTRONIC", all, {bjorkPath}}, // genre, any case
        {"1997", all, {bjorkPath}}, // year
        {"199", all, {bjorkPath, "/music/other/b.mp3"}},
        {"flac", all, {bjorkPath}}, // the file type, and the name's extension
        {"44100", all, {bjorkPath}}, // frequency
        {"1011", all, {bjorkPath}}, // bit rate
        {"05:05", all, {bjorkPath}}, // the length as shown
        {"01:02:05", all, {"/rips/Track_04 (live).ogg"}},
        {"jóga", all, {bjorkPath}},
        {"joga", all, {bjorkPath}}, // the accent folded, as titles are
        {"bjork", all, {bjorkPath}}, // artist, and a folder of the path
        {"music", all, {bjorkPath, "/music/other/b.mp3"}}, // the path's folders
        {"track_04", all, {"/rips/Track_04 (live).ogg"}}, // the untitled one by its name
        {"k_0", all, {"/rips/Track_04 (live).ogg"}}, // "_" is no wildcard
        {"k%0", all, {}},
        {"(live)", all, {"/rips/Track_04 (live).ogg"}},
        // The title alone shown: the name is still found, the rest is not.
        {"homo", titleOnly, {}},
        {"1997", titleOnly, {}},
        {"music", titleOnly, {}}, // a folder is no part of the name
        {"07 j", titleOnly, {bjorkPath}},
        {"b.mp3", titleOnly, {"/music/other/b.mp3"}},
        {"live", titleOnly, {"/rips/Track_04 (live).ogg"}},
        {"hunt", MLSearchFields{}, {}}, // no field: the file's name alone
        {"b.mp", MLSearchFields{}, {"/music/other/b.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        for (const MLSortType sort : {MLSortType::title, MLSortType::artist}) {
            auto found = paths(tracks().fetchTracks(c.query, {}, sort, true, c.fields));
            auto first = paths(tracks().fetchFirstTracks(c.query, sort, true, 10, c.fields).tracks);
            auto listed = tracks().fetchTrackList(c.query, {}, sort, true, c.fields).records();
            auto expected = c.paths;
            std::sort(found.begin(), found.end());
            std::sort(first.begin(), first.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(found, expected) << rawValue(sort);
            EXPECT_EQ(first, expected) << rawValue(sort);
            EXPECT_EQ(listed.size(), expected.size()) << rawValue(sort);
        }
    }

    // The untitled track shows, and sorts by, its file's name.
    const auto byTitle = this->all();
    ASSERT_EQ(byTitle.size(), 3u);
    EXPECT_EQ(byTitle[0].title, QString("Hunter"));
    EXPECT_EQ(byTitle[1].title, QString::fromUtf8("J\xC3\xB3ga"));
    EXPECT_EQ(byTitle[2].title, std::nullopt);
    EXPECT_EQ(byTitle[2].shownTitle(), "Track_04 (live)");
}

// A pass over every row gives the pages it read back: what stays cached
// after the whole library's list or a search is no part of the file's size,
// while a first page keeps the little it read.
TEST_F(MLTracksRepositoryTest, AWholeFetchHoldsNoCachedPages)
{
    std::vector<MLTrackItem> items;
    for (int i = 0; i < 20000; ++i)
        items.push_back(makeTrack(QString("/music/folder %1/track %2.mp3").arg(i % 97).arg(i),
                                  QString("Song %1").arg(i), QString("Artist %1").arg(i % 300)));
    tracks().saveTracks(items, false);
    const auto page = tracks().fetchFirstTracks(std::nullopt, MLSortType::title, true, 50);
    ASSERT_EQ(page.tracks.size(), 50u);
    const std::int64_t afterPage = database_->cachedBytes();
    EXPECT_GT(afterPage, 0);

    constexpr std::int64_t fewPages = 64 * 1024; // the file is several MiB
    EXPECT_EQ(tracks().fetchTrackList(std::nullopt, {}, MLSortType::artist, true).size(), 20000u);
    EXPECT_LT(database_->cachedBytes(), fewPages);
    tracks().fetchFirstTracks(std::nullopt, MLSortType::title, true, 50);
    EXPECT_EQ(tracks().fetchTracks(QString("song 1"), {}, MLSortType::title, true).size(), 11111u);
    EXPECT_LT(database_->cachedBytes(), fewPages);
    EXPECT_EQ(tracks().fetchTracks(std::nullopt, {}, MLSortType::duration, false).size(), 20000u);
    EXPECT_LT(database_->cachedBytes(), fewPages);
}

TEST_F(MLTracksRepositoryTest, EverySortAndSearchGivesTheSameNames)
{
    const std::vector<MLTrackItem> saved = {
        makeTrack("/1", "Beat It", "Michael", "Thriller", "Pop", "MP3"),
        makeTrack("/2", "Other", "The Beatles", "Abbey Road", "Rock", "FLAC"),
        makeTrack("/3", "Upbeat", QString(), QString(), QString(), "OGG"),
        makeTrack("/4", "Quiet", "Michael", "Bad", "Pop", "MP3"),
        makeTrack("/5", "Loud", "Beat Group", "Thriller", QString(), "MP3"),
    };
    tracks().saveTracks(saved, false);
    auto names = [](const MLTrackItem& item) {
        return std::make_tuple(item.filePath, item.artist, item.album, item.genre, item.mediaType);
    };
    auto byPath = [&](std::vector<MLTrackItem> items) {
        std::sort(items.begin(), items.end(),
                  [](const MLTrackItem& a, const MLTrackItem& b) { return a.filePath < b.filePath; });
        std::vector<decltype(names(items[0]))> result;
        for (const auto& item : items)
            result.push_back(names(item));
        return result;
    };
    std::vector<MLTrackItem> beat;
    for (const auto& item : saved)
        if (item.filePath != "/4")
            beat.push_back(item);
    for (MLSortType type : allMLSortTypes) {
        SCOPED_TRACE(rawValue(type));
        EXPECT_EQ(byPath(tracks().fetchTracks(std::nullopt, {}, type, true)), byPath(saved));
        // Title or artist: "/5" only by its artist, "/2" by its artist, "/3" by its title.
        EXPECT_EQ(byPath(tracks().fetchTracks(QString("beat"), {}, type, false)), byPath(beat));
    }
}

TEST_F(MLTracksRepositoryTest, FirstRowsAreTheStartOfTheWholeFetch)
{
    tracks().saveTracks({makeTrack("/1", "Beat It", "Michael"), makeTrack("/2", "Other", "The Beatles"),
                         makeTrack("/3", "Upbeat", QString()), makeTrack("/4", "Quiet", "Nobody"),
                         makeTrack("/5", "Anthem", "Beat Group"), makeTrack("/6", "Zero", "Nobody")},
                        false);
    {
        // A row the fetch can't read still counts as read: it is no end.
        SQLite::Database db = inspect(path_);
        db.exec("UPDATE tracks SET mediaTypeId = NULL WHERE filePath = '/2'");
    }
    struct Case {
        std::optional<QString> query;
        MLSortType sort;
        bool ascending;
        std::size_t count;
        std::vector<QString> paths;
        bool complete;
    };
    const Case cases[] = {
        {std::nullopt, MLSortType::title, true, 2, {"/5", "/1"}, false},
        {std::nullopt, MLSortType::filePath, true, 2, {"/1"}, false}, // "/2" read, not shown
        {std::nullopt, MLSortType::filePath, false, 3, {"/6", "/5", "/4"}, false},
        {std::nullopt, MLSortType::title, true, 6, {"/5", "/1", "/4", "/3", "/6"}, false}, // a full page can't tell
        {std::nullopt, MLSortType::title, true, 7, {"/5", "/1", "/4", "/3", "/6"}, true},
        {QString("beat"), MLSortType::artist, false, 2, {"/1"}, false}, // after "The Beatles" ("/2")
        {QString("beat"), MLSortType::title, true, 10, {"/5", "/1", "/3"}, true},
        {QString("nothing like it"), MLSortType::title, true, 5, {}, true},
        {std::nullopt, MLSortType::title, true, 0, {"/5"}, false}, // at least one row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.query.value_or("-").toStdString() << " " << rawValue(c.sort) << " "
                                        << c.ascending << " " << c.count);
        const auto page = tracks().fetchFirstTracks(c.query, c.sort, c.ascending, c.count);
        EXPECT_EQ(paths(page.tracks), c.paths);
        EXPECT_EQ(page.complete, c.complete);
        // The page is what the whole fetch starts with, record for record.
        const auto whole = tracks().fetchTracks(c.query, {}, c.sort, c.ascending);
        ASSERT_LE(page.tracks.size(), whole.size());
        EXPECT_TRUE(std::equal(page.tracks.begin(), page.tracks.end(), whole.begin()));
    }
}

// A large library: the first rows of a title sort, of a search that finds
// many rows and of one that finds only a few far down the order, with a
// titled row whose stored key is missing and one that shares its title
// with others; each page is the start of the whole fetch.
TEST_F(MLTracksRepositoryTest, FirstRowsOfALargeLibraryAreTheStartOfTheWholeFetch)
{
    std::vector<MLTrackItem> items;
    for (int i = 0; i < 20000; ++i) {
        MLTrackItem item = makeTrack(QString("/t%1.mp3").arg(i), QString("Song %1").arg(i % 7000), "Someone");
        item.track = i % 5;
        items.push_back(std::move(item));
    }
    // Found by title and by artist, at the end of the order and in the middle.
    items.push_back(makeTrack("/rare1.mp3", "Zz rare", "Someone"));
    items.push_back(makeTrack("/rare2.mp3", "Song 6999", "Rare Band"));
    items.push_back(makeTrack("/rare3.mp3", "Zz last", "Rare Band"));
    items.push_back(makeTrack("/rare4.mp3", "Song 3", "Rare Band"));
    // Untitled rows: by their files' names, after the songs.
    items.push_back(makeTrack("/untitled1.mp3", QString(), "Rare Band"));
    items.push_back(makeTrack("/untitled2.mp3", QString(), "Someone"));
    tracks().saveTracks(items, false);
    const auto last = tracks().fetchFirstTracks(std::nullopt, MLSortType::title, false, 3).tracks;
    ASSERT_EQ(last.size(), 3u);
    EXPECT_EQ(last[0].title, QString("Zz rare"));
    EXPECT_EQ(last[1].title, QString("Zz last"));
    EXPECT_EQ(last[2].filePath, "/untitled2.mp3");
    const auto whole = tracks().fetchFirstTracks(std::nullopt, MLSortType::title, true, 20006).tracks;
    ASSERT_EQ(whole.size(), 20006u);
    EXPECT_EQ(whole[20001].title, QString("Song 999"));
    EXPECT_EQ(whole[20002].filePath, "/untitled1.mp3");
    EXPECT_EQ(whole[20003].filePath, "/untitled2.mp3");

    struct Case {
        std::optional<QString> query;
        bool ascending;
        std::size_t count;
        std::size_t found; // rows in the page
        bool complete;
    };
    const Case cases[] = {
        {std::nullopt, true, 256, 256, false},      {std::nullopt, false, 256, 256, false},
        {QString("song 1"), true, 256, 256, false}, // "Song 1", "Song 10"...: many rows
        {QString("rare"), true, 256, 5, true},      {QString("rare"), false, 3, 3, false},
        {QString("zz"), false, 256, 2, true},       {QString("nowhere"), true, 256, 0, true},
    };
    auto check = [&](const char* what) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << what << " " << c.query.value_or("-").toStdString() << " " << c.ascending << " " << c.count);
            const auto page = tracks().fetchFirstTracks(c.query, MLSortType::title, c.ascending, c.count);
            EXPECT_EQ(page.tracks.size(), c.found);
            EXPECT_EQ(page.complete, c.complete);
            const auto whole = tracks().fetchTracks(c.query, {}, MLSortType::title, c.ascending);
            ASSERT_LE(page.tracks.size(), whole.size());
            EXPECT_TRUE(std::equal(page.tracks.begin(), page.tracks.end(), whole.begin()));
        }
    };
    check("keys stored");
    // The whole library by title is in the order of the same library read
    // as a list of every id, both ways.
    std::vector<std::int64_t> ids;
    for (const auto& track : all(MLSortType::filePath))
        ids.push_back(track.trackId);
    for (const bool ascending : {true, false}) {
        const auto walked = tracks().fetchTracks(std::nullopt, {}, MLSortType::title, ascending);
        ASSERT_EQ(walked.size(), 20006u);
        EXPECT_TRUE(walked == tracks().fetchTracks(std::nullopt, ids, MLSortType::title, ascending)) << ascending;
    }
    {
        // Rows written by another tool: titles without their stored keys.
        SQLite::Database db = inspect(path_);
        db.exec("UPDATE tracks SET titleKey = NULL WHERE filePath IN ('/rare1.mp3', '/t5.mp3')");
    }
    check("keys missing");
}

TEST_F(MLTracksRepositoryTest, IdListIsOneParameterAndKeepsTheSort)
{
    std::vector<MLTrackItem> items;
    for (int i = 0; i < 40; ++i)
        items.push_back(
            makeTrack(QString("/t%1").arg(i, 2, 10, QChar('0')), QString("T%1").arg(39 - i, 2, 10, QChar('0'))));
    tracks().saveTracks(items, false);
    const auto stored = all(MLSortType::filePath);
    ASSERT_EQ(stored.size(), 40u);

    const auto two = tracks().fetchTracks(std::nullopt, {stored[5].trackId, stored[9].trackId}, MLSortType::title,
                                          true);
    EXPECT_EQ(paths(two), (std::vector<QString>{"/t09", "/t05"})); // sorted, not in the order of the ids

    // A list far longer than SQLite's host-parameter limit still works, as
    // one statement; unknown ids are simply absent.
    std::vector<std::int64_t> many;
    for (std::int64_t id = 1; id <= 100000; ++id)
        many.push_back(id);
    EXPECT_EQ(tracks().fetchTracks(std::nullopt, many, MLSortType::title, true).size(), 40u);
    // ids win over a query
    EXPECT_EQ(tracks().fetchTracks(QString("nothing"), {stored[0].trackId}, MLSortType::title, true).size(), 1u);

    tracks().deleteTracks(many);
    EXPECT_TRUE(all().empty());
}

TEST_F(MLTracksRepositoryTest, NamesAreSharedPerBatchAndEmptyNamesAreNull)
{
    MLTrackItem noArtist = makeTrack("/3", "c", "", "", "", "");
    tracks().saveTracks({makeTrack("/1", "a", "Queen", "Album"), makeTrack("/2", "b", "Queen", "Album"),
                         makeTrack("/4", "d", "queen"), noArtist},
                        false);
    SQLite::Database db = inspect(path_);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM artists"), 2); // Queen and queen
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM albums"), 1);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM genres"), 0);
    EXPECT_EQ(
        scalar(db, "SELECT artistId IS NULL AND albumId IS NULL AND genreId IS NULL FROM tracks WHERE filePath = '/3'"),
        1);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM mediaTypes WHERE name = ''"), 1);
    const auto fetched = tracks().fetchTracks(std::nullopt, {}, MLSortType::filePath, true);
    ASSERT_EQ(fetched.size(), 4u);
    EXPECT_EQ(fetched[2].mediaType, "");
    EXPECT_FALSE(fetched[2].artist);

    // A later batch finds the stored names.
    tracks().saveTracks({makeTrack("/5", "e", "Queen")}, false);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM artists"), 2);
}

TEST_F(MLTracksRepositoryTest, InsertingAKnownPathKeepsTheRow)
{
    tracks().saveTracks({makeTrack("/same.mp3", "First", "One")}, false);
    test::LogCapture capture;
    tracks().saveTracks({makeTrack("/same.mp3", "Second", "Two")}, false);
    EXPECT_TRUE(capture.entries().empty());
    const auto fetched = all();
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0].title, "First");
    EXPECT_EQ(fetched[0].artist, "One");
    SQLite::Database db = inspect(path_);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM artists"), 2); // the skipped item's name stays
}

TEST_F(MLTracksRepositoryTest, UpdateChangesTagsAndUpdatedAtOnly)
{
    MLTrackItem item = makeTrack("/u.mp3", "Old", "Old Artist", "Old Album", "Old Genre", "MP3");
    item.bitrate = 128;
    tracks().saveTracks({item}, false);
    {
        SQLite::Database db = inspect(path_);
        db.exec("UPDATE tracks SET addedAt = '2001-02-03 04:05:06', updatedAt = '2001-02-03 04:05:06'");
    }
    MLTrackItem changed = all()[0];
    changed.title = "New";
    changed.artist = "New Artist";
    changed.album = std::nullopt;
    changed.genre = "";
    changed.track = 7;
    changed.filePath = "/elsewhere.mp3";
    changed.duration = 999;
    changed.bitrate = 320;
    changed.mediaType = "FLAC";
    tracks().saveTracks({changed}, true);

    const auto got = all();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].title, "New");
    EXPECT_EQ(got[0].artist, "New Artist");
    EXPECT_FALSE(got[0].album);
    EXPECT_FALSE(got[0].genre);
    EXPECT_EQ(got[0].track, 7);
    EXPECT_EQ(got[0].filePath, "/u.mp3");
    EXPECT_EQ(got[0].duration, 60);
    EXPECT_EQ(got[0].bitrate, 128);
    EXPECT_EQ(got[0].mediaType, "MP3");
    EXPECT_EQ(MLDateText::format(got[0].addedAt), "2001-02-03 04:05:06");
    EXPECT_GT(got[0].updatedAt, QDateTime::currentDateTime().addSecs(-5));
}

TEST_F(MLTracksRepositoryTest, UnreadableRowsAndDates)
{
    tracks().saveTracks(
        {makeTrack("/ok", "ok"), makeTrack("/nomedia", "x"), makeTrack("/baddate", "y"), makeTrack("/played", "z")},
        false);
    {
        SQLite::Database db = inspect(path_);
        db.exec("UPDATE tracks SET mediaTypeId = NULL WHERE filePath = '/nomedia'");
        db.exec("UPDATE tracks SET addedAt = '03/04/2020 10:00', updatedAt = 12 WHERE filePath = '/baddate'");
        db.exec("UPDATE tracks SET lastPlayed = '2020-02-30 10:00:00' WHERE filePath = '/ok'");
        db.exec("UPDATE tracks SET lastPlayed = '2020-02-28 23:59:59' WHERE filePath = '/played'");
    }
    test::LogCapture capture;
    const auto got = all(MLSortType::filePath);
    EXPECT_EQ(paths(got), (std::vector<QString>{"/baddate", "/ok", "/played"}));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].addedAt, QDateTime::fromSecsSinceEpoch(0));
    EXPECT_EQ(got[0].updatedAt, QDateTime::fromSecsSinceEpoch(0));
    EXPECT_TRUE(capture.containsError("Can't read addedAt of track"));
    EXPECT_TRUE(capture.containsError("Can't read updatedAt of track"));
    EXPECT_FALSE(got[1].lastPlayed);
    ASSERT_TRUE(got[2].lastPlayed);
    EXPECT_EQ(MLDateText::format(*got[2].lastPlayed), "2020-02-28 23:59:59");
}

TEST_F(MLTracksRepositoryTest, HostileTextIsStoredAsText)
{
    const QString nul = QString("before") + QChar(0) + QString("after");
    const std::vector<QString> texts{
        "'; DROP TABLE tracks; --",
        "Robert'); DELETE FROM artists WHERE ('1'='1",
        "\" OR \"\"=\"",
        nul,
        QString::fromUtf8("\xF0\x9F\x8E\xB5 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xE2\x80\xAE reversed"),
        QString(100000, QChar('x')),
        "%_\\[]*?",
        "line\nbreak\ttab\r",
    };
    std::vector<MLTrackItem> items;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        MLTrackItem item = makeTrack(QString("/h/%1/").arg(i) + texts[i], texts[i], texts[i], texts[i], texts[i],
                                     texts[i].left(20));
        item.comment = texts[i];
        item.year = texts[i];
        items.push_back(item);
    }
    tracks().saveTracks(items, false);
    const auto got = all(MLSortType::filePath);
    ASSERT_EQ(got.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        const MLTrackItem& item = got[i];
        EXPECT_EQ(item.filePath, QString("/h/%1/").arg(i) + texts[i]);
        EXPECT_EQ(item.title, texts[i]);
        EXPECT_EQ(item.artist, texts[i]);
        EXPECT_EQ(item.album, texts[i]);
        EXPECT_EQ(item.genre, texts[i]);
        EXPECT_EQ(item.comment, texts[i]);
        EXPECT_EQ(item.year, texts[i]);
        EXPECT_EQ(item.mediaType, texts[i].left(20));
        // Each hostile text finds itself as a search; one longer than
        // SQLite's LIKE pattern limit fails as an empty result.
        if (texts[i].size() < 50000) {
            EXPECT_FALSE(tracks().fetchTracks(texts[i], {}, MLSortType::title, true).empty());
        } else {
            test::LogCapture capture;
            EXPECT_TRUE(tracks().fetchTracks(texts[i], {}, MLSortType::title, true).empty());
            EXPECT_TRUE(capture.containsError("Failed to fetch tracks: LIKE or GLOB pattern too complex"));
        }
    }
    SQLite::Database db = inspect(path_);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"), 9);
}

TEST_F(MLTracksRepositoryTest, ItemFailuresAreLoggedAndTheRestKept)
{
    MLTrackItem good = makeTrack("/good", "good");
    MLTrackItem bad = makeTrack("/bad", "bad");
    tracks().saveTracks({good}, false);
    // An update that breaks a constraint fails alone.
    {
        SQLite::Database db = inspect(path_);
        db.exec("CREATE TRIGGER refuse BEFORE UPDATE ON tracks WHEN NEW.title = 'refused' "
                "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END");
    }
    auto stored = all();
    ASSERT_EQ(stored.size(), 1u);
    MLTrackItem refused = stored[0];
    refused.title = "refused";
    test::LogCapture capture;
    tracks().saveTracks({refused}, true);
    EXPECT_TRUE(capture.containsError("Update item error. Item path: /good. Error: refused by trigger"));
    EXPECT_EQ(all()[0].title, "good");

    tracks().saveTracks({bad}, false);
    EXPECT_EQ(all().size(), 2u);

    // Inserts go many rows to a statement: a refused row among them is
    // logged alone and every other row of the batch is stored, a path given
    // twice keeps its first row, and all rows get the batch's time.
    {
        SQLite::Database db = inspect(path_);
        db.exec("CREATE TRIGGER refuseInsert BEFORE INSERT ON tracks WHEN NEW.title = 'refused' "
                "BEGIN SELECT RAISE(ABORT, 'insert refused by trigger'); END");
    }
    std::vector<MLTrackItem> batch;
    for (int i = 0; i < 150; ++i)
        batch.push_back(makeTrack(QString("/batch/%1").arg(i, 3, 10, QChar('0')), QString("Batch %1").arg(i)));
    batch[10].title = "refused";
    batch[140].title = "refused";
    batch.push_back(makeTrack("/batch/005", "Again"));
    test::LogCapture inserts;
    tracks().saveTracks(batch, false);
    EXPECT_TRUE(inserts.containsError("Insert item error. Item path: /batch/010. Error: insert refused by trigger"));
    EXPECT_TRUE(inserts.containsError("Insert item error. Item path: /batch/140. Error: insert refused by trigger"));
    EXPECT_EQ(inserts.entries().size(), 2u);
    const auto stored150 = tracks().fetchTracks(std::nullopt, {}, MLSortType::filePath, true);
    ASSERT_EQ(stored150.size(), 2u + 148u);
    // The two rows stored before the batch may carry an earlier second.
    const auto firstOfBatch = std::find_if(stored150.begin(), stored150.end(), [](const MLTrackItem& track) {
        return track.filePath.startsWith("/batch/");
    });
    ASSERT_NE(firstOfBatch, stored150.end());
    for (const auto& track : stored150) {
        if (!track.filePath.startsWith("/batch/"))
            continue;
        EXPECT_NE(track.title, "refused");
        EXPECT_NE(track.filePath, "/batch/010");
        EXPECT_NE(track.filePath, "/batch/140");
        EXPECT_EQ(track.addedAt, firstOfBatch->addedAt);
        EXPECT_EQ(track.updatedAt, track.addedAt);
        if (track.filePath == "/batch/005") {
            EXPECT_EQ(track.title, "Batch 5");
        }
    }
}

} // namespace
} // namespace kavio
