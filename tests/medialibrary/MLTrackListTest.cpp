// SPDX-License-Identifier: GPL-3.0-or-later
#include "MLTestSupport.h"

#include "foundation/TextCollator.h"
#include "medialibrary/MLDatabase.h"
#include "medialibrary/MLTrackList.h"
#include "medialibrary/MLTracksRepository.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace kavio {
namespace {

using test::inspect;
using test::makeTrack;

class MLTrackListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = test::newLibraryPath("tracklist");
        database_ = std::make_unique<MLDatabase>(path_, "en_US");
    }
    MLTracksRepository& tracks() { return database_->tracks(); }

    // A library of awkward rows: NULLs and empty texts in every column that
    // takes them, equal sort keys, letters outside ASCII, a row stored
    // without its title key, one without a media type (never listed), a
    // text where a number belongs; and enough plain rows to span pages.
    void seedAwkwardLibrary()
    {
        std::vector<MLTrackItem> items = {
            makeTrack("/a/ärger-1.mp3", "Ärger", "Ödön", "Ünter", "Pop", "MP3"),
            makeTrack("/a/ärger-2.mp3", "Ärger", "Ödön", "Ünter", "Pop", "MP3"),
            makeTrack("/a/éclair.flac", "Éclair", "Zoë", QString(), QString(), "FLAC"),
            makeTrack("/a/tokyo.ogg", "東京", "東京事変", "教育", "J-Pop", "OGG"),
            makeTrack("/a/empty.mp3", QString(""), QString(""), QString(""), QString(""), "MP3"),
            makeTrack("/a/zebra.mp3", "zebra", "ABBA", "Zebra", "rock", "MP3"),
            makeTrack("/a/Zebra.mp3", "Zebra", "abba", "zebra", "Rock", "mp3"),
            makeTrack("/a/no-media.mp3", "Hidden", "Nobody", QString(), QString(), "MP3"),
            makeTrack("/a/no-key.mp3", "Apfel", "Nobody", QString(), QString(), "MP3"),
        };
        items[0].disc = 2;
        items[0].track = 1;
        items[1].disc = 1;
        items[1].track = 7;
        items[2].comment = QString("");
        items[3].comment = QString("über");
        items[3].year = QString("2004");
        items[4].year = QString("");
        items[5].tracks = 12;
        items[5].discs = 2;
        items[6].bitrate = 320;
        items[6].frequency = 44100;
        MLTrackItem untitled = makeTrack("/a/untitled.wav", QString(), QString(), QString(), QString(), "WAV");
        untitled.title.reset();
        untitled.artist.reset();
        items.push_back(untitled);
        for (int i = 0; i < 150; ++i) {
            MLTrackItem filler = makeTrack(QString("/b/%1.mp3").arg(i, 3, 10, QChar('0')),
                                           QString("Song %1").arg(i % 40), QString("Band %1").arg(i % 9),
                                           QString("Album %1").arg(i % 13), i % 2 ? "Jazz" : "Folk", "MP3");
            filler.track = i % 11;
            if (i % 3)
                filler.year = QString::number(1980 + i % 30);
            items.push_back(std::move(filler));
        }
        tracks().saveTracks(items, false);
        SQLite::Database db = inspect(path_);
        db.exec("UPDATE tracks SET mediaTypeId = NULL WHERE filePath = '/a/no-media.mp3'");
        db.exec("UPDATE tracks SET titleKey = NULL, titleSearch = NULL WHERE filePath = '/a/no-key.mp3'");
        db.exec("UPDATE tracks SET playCount = 3, rating = 5, lastPlayed = '2021-06-01 10:00:00' "
                "WHERE filePath LIKE '/a/%r%'");
        db.exec("UPDATE tracks SET playCount = 'often' WHERE filePath = '/a/tokyo.ogg'");
        db.exec("UPDATE tracks SET addedAt = '2001-02-03 04:05:06' WHERE filePath LIKE '/b/0%'");
        db.exec("UPDATE tracks SET updatedAt = 'not a date' WHERE filePath = '/b/007.mp3'");
    }

    QString path_;
    std::unique_ptr<MLDatabase> database_;
};

// The list's rows, read through its pages and in one go, are the records
// of the full fetch, for every sort column both ways, the whole library, a
// search and a list of ids.
TEST_F(MLTrackListTest, RowsAreTheRecordsOfTheFullFetch)
{
    seedAwkwardLibrary();
    std::vector<std::int64_t> someIds;
    for (const MLTrackItem& t : tracks().fetchTracks(std::nullopt, {}, MLSortType::filePath, true))
        if (t.trackId % 3 == 0)
            someIds.push_back(t.trackId);
    ASSERT_GT(someIds.size(), 40u);
    struct Filter {
        const char* name;
        std::optional<QString> query;
        std::vector<std::int64_t> ids;
    };
    const Filter filters[] = {
        {"whole", std::nullopt, {}},
        {"search", QString("e"), {}},
        {"non-ASCII search", QString("ÄRG"), {}},
        {"ids", std::nullopt, someIds},
    };
    for (const Filter& filter : filters) {
        for (const MLSortType sort : allMLSortTypes) {
            for (const bool ascending : {true, false}) {
                SCOPED_TRACE(testing::Message() << filter.name << " " << rawValue(sort) << " " << ascending);
                const std::vector<MLTrackItem> whole = tracks().fetchTracks(filter.query, filter.ids, sort, ascending);
                const MLTrackList list = tracks().fetchTrackList(filter.query, filter.ids, sort, ascending);
                ASSERT_EQ(list.size(), whole.size());
                ASSERT_FALSE(whole.empty());
                EXPECT_EQ(list.records(), whole);
                // Paths alone, of every row and of some rows out of order.
                std::vector<int> rows(whole.size()), some;
                QStringList paths, somePaths;
                for (std::size_t row = 0; row < whole.size(); ++row) {
                    rows[row] = static_cast<int>(row);
                    paths.push_back(whole[row].filePath);
                }
                for (std::size_t row = whole.size(); row-- > 0;) {
                    if (row % 3 == 0) {
                        some.push_back(static_cast<int>(row));
                        somePaths.push_back(whole[row].filePath);
                    }
                }
                EXPECT_EQ(list.paths(rows), paths);
                EXPECT_EQ(list.paths(some), somePaths);
                for (std::size_t row = 0; row < whole.size(); ++row) {
                    EXPECT_EQ(list.trackId(row), whole[row].trackId) << row;
                    const MLTrackItem* record = list.find(row);
                    ASSERT_NE(record, nullptr) << row;
                    EXPECT_EQ(*record, whole[row]) << row;
                }
            }
        }
    }
    // Every stored row, the unlisted one included: paths alone leave out
    // what records leave out.
    std::vector<std::int64_t> stored;
    {
        SQLite::Database db = inspect(path_);
        SQLite::Statement select(db, "SELECT trackId FROM tracks ORDER BY filePath DESC");
        while (select.executeStep())
            stored.push_back(select.getColumn(0).getInt64());
    }
    const MLTrackList everyRow(
        stored, [&](const std::vector<std::int64_t>& ids) { return tracks().readTracks(ids); },
        [&](const std::vector<std::int64_t>& ids) { return tracks().readPaths(ids); });
    std::vector<int> everyIndex(stored.size());
    for (std::size_t row = 0; row < stored.size(); ++row)
        everyIndex[row] = static_cast<int>(row);
    QStringList recordPaths;
    for (const MLTrackItem& t : everyRow.records(everyIndex))
        recordPaths.push_back(t.filePath);
    EXPECT_EQ(stored.size(), 160u);
    EXPECT_EQ(recordPaths.size(), 159);
    EXPECT_EQ(everyRow.paths(everyIndex), recordPaths);

    // The row without a media type is in neither; the one without its key is.
    const auto all = tracks().fetchTrackList(std::nullopt, {}, MLSortType::title, true).records();
    EXPECT_EQ(all.size(), 159u);
    EXPECT_TRUE(std::none_of(all.begin(), all.end(), [](const MLTrackItem& t) { return t.title == "Hidden"; }));
    // By the shown title: the row without its key by its title, the
    // untitled and the empty-titled rows by their files' names.
    EXPECT_EQ(all[0].title, QString("Apfel"));
    const TextCollator collator("en_US");
    for (std::size_t row = 1; row < all.size(); ++row)
        EXPECT_LE(collator.sortKey(all[row - 1].shownTitle()), collator.sortKey(all[row].shownTitle())) << row;
    const auto untitled = std::find_if(all.begin(), all.end(), [](const MLTrackItem& t) { return !t.title; });
    ASSERT_NE(untitled, all.end());
    EXPECT_EQ(untitled->shownTitle(), "untitled");
    EXPECT_EQ(std::prev(untitled)->title, QString("Song 9"));
}

// Records are read a page at a time for the rows asked for, a few pages
// are kept, a track gone from the library reads as none, and so does every
// row once the library is closed.
TEST_F(MLTrackListTest, ReadsOnlyThePagesOfTheRowsAskedFor)
{
    // More rows than paths are looked up one by one.
    const int count = static_cast<int>(MLTracksRepository::scanFromIds) + 500;
    std::vector<MLTrackItem> items;
    for (int i = 0; i < count; ++i)
        items.push_back(makeTrack(QString("/c/%1.mp3").arg(i, 4, 10, QChar('0')), QString("T%1").arg(i)));
    tracks().saveTracks(items, false);
    const MLTrackList list = tracks().fetchTrackList(std::nullopt, {}, MLSortType::filePath, true);
    ASSERT_EQ(list.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(list.recordsBuilt(), 0u) << "the order alone builds no record";
    EXPECT_EQ(list.rowsKept(), 0u);

    ASSERT_NE(list.find(700), nullptr);
    EXPECT_EQ(list.find(700)->filePath, QString("/c/0700.mp3"));
    EXPECT_EQ(list.find(640)->filePath, QString("/c/0640.mp3")); // the same page
    EXPECT_EQ(list.recordsBuilt(), MLTrackList::pageRows);
    EXPECT_EQ(list.rowsKept(), MLTrackList::pageRows);

    for (std::size_t row = 0; row < list.size(); row += MLTrackList::pageRows)
        EXPECT_EQ(list[row].filePath, items[row].filePath);
    EXPECT_LE(list.rowsKept(), MLTrackList::pageRows * MLTrackList::keptPages);
    const std::size_t builtBefore = list.recordsBuilt();
    EXPECT_EQ(list.records({3, 999, 3}).size(), 3u);
    EXPECT_EQ(list.recordsBuilt(), builtBefore + 2) << "a row asked twice is read once";
    EXPECT_EQ(list.paths({999, 3, 3, count, -1}), (QStringList{"/c/0999.mp3", "/c/0003.mp3", "/c/0003.mp3"}));
    EXPECT_EQ(list.recordsBuilt(), builtBefore + 2) << "paths need no record";

    // Rows read in one go keep the asked order; a gone track is left out.
    const std::int64_t goneId = list.trackId(5);
    tracks().deleteTracks({goneId});
    const auto some = list.records({9, 5, 1});
    EXPECT_EQ(list.paths({9, 5, 1}), (QStringList{"/c/0009.mp3", "/c/0001.mp3"}));
    ASSERT_EQ(some.size(), 2u);
    EXPECT_EQ(some[0].filePath, QString("/c/0009.mp3"));
    EXPECT_EQ(some[1].filePath, QString("/c/0001.mp3"));
    // Every row's path, in the list's order and backwards.
    std::vector<int> every(list.size());
    for (std::size_t row = 0; row < every.size(); ++row)
        every[row] = static_cast<int>(row);
    QStringList expected;
    for (const MLTrackItem& t : items)
        if (t.filePath != "/c/0005.mp3")
            expected.push_back(t.filePath);
    EXPECT_EQ(list.paths(every), expected);
    std::reverse(every.begin(), every.end());
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(list.paths(every), expected);
    EXPECT_EQ(list.recordsBuilt(), builtBefore + 4) << "the two reads of records above, no more";

    const MLTrackList fresh = tracks().fetchTrackList(std::nullopt, {}, MLSortType::filePath, true);
    const MLTrackList stale = MLTrackList(
        list.trackIds(), [&](const std::vector<std::int64_t>& ids) { return tracks().readTracks(ids); });
    EXPECT_EQ(fresh.size(), static_cast<std::size_t>(count - 1));
    EXPECT_EQ(stale.find(5), nullptr);
    EXPECT_EQ(stale[5].trackId, goneId);
    EXPECT_EQ(stale[5].filePath, QString());
    EXPECT_EQ(stale.find(6)->filePath, QString("/c/0006.mp3"));

    database_.reset();
    EXPECT_EQ(fresh.find(900), nullptr);
    EXPECT_TRUE(fresh.records({1, 2}).empty());
    EXPECT_TRUE(fresh.paths({1, 2}).empty());
    EXPECT_EQ(fresh.size(), static_cast<std::size_t>(count - 1));
}

// A list that holds its records, and which lists start with which.
TEST(MLTrackList, HeldRecordsAndPrefixes)
{
    auto record = [](std::int64_t id, const QString& title) {
        MLTrackItem t = makeTrack(QString("/h/%1").arg(id), title);
        t.trackId = id;
        return t;
    };
    const MLTrackList held({record(4, "d"), record(2, "b"), record(9, "i")});
    EXPECT_EQ(held.size(), 3u);
    EXPECT_EQ(held.trackIds(), (std::vector<std::int64_t>{4, 2, 9}));
    EXPECT_EQ(held[1].title, QString("b"));
    EXPECT_EQ(held.find(3), nullptr);
    EXPECT_EQ(held.records({2, 0, 7, -1}), (std::vector<MLTrackItem>{record(9, "i"), record(4, "d")}));
    EXPECT_EQ(held.paths({2, 0, 7, -1}), (QStringList{"/h/9", "/h/4"}));
    EXPECT_EQ(held.recordsBuilt(), 0u);

    int reads = 0;
    const MLTrackList byIds({4, 2, 9, 11}, [&](const std::vector<std::int64_t>& ids) {
        ++reads;
        std::vector<MLTrackItem> found;
        for (auto id : ids)
            found.push_back(record(id, "x"));
        return found;
    });
    struct Case {
        const MLTrackList& list;
        const MLTrackList& prefix;
        bool starts;
    };
    const MLTrackList changed({record(4, "d"), record(2, "B")});
    const MLTrackList same({record(4, "d"), record(2, "b")});
    const MLTrackList other({record(4, "d"), record(3, "b")});
    const MLTrackList none;
    const Case cases[] = {
        {byIds, held, true}, // the same tracks; the records of an id list are read anew
        {held, same, true},   {held, changed, false}, // a row changed between the two reads
        {held, other, false}, {held, byIds, false}, // longer than the list
        {held, none, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.list.startsWith(c.prefix), c.starts);
    EXPECT_EQ(reads, 0) << "comparing ids reads no record";
}

} // namespace
} // namespace kavio
