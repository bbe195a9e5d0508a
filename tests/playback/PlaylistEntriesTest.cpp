// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistEntries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kavio::test {
namespace {

// Checks a compact list of playlist entries against a plain vector of PlaylistItem that serves as
// its model. The sample entries go into both, the same edit is then made to each, and a comparison
// reads the list back by index and as a whole copy. Fields are compared as printed text, so a
// mismatch shows the exact values on both sides. Two further tests stand apart: one checks the
// index of the first active entry against a linear scan after a chain of edits, the other drives
// the string pool directly through acquire and release.
std::string shown(const std::optional<QString>& s)
{
    if (!s)
        return "absent";
    std::string units;
    for (const QChar c : *s)
        units += std::to_string(c.unicode()) + ' ';
    // The UTF-8 text is for the reader of a failure; the code units make the comparison exact,
    // since toStdString() can't represent a lone surrogate and replaces it. "A" prints as "A" [65
    // ], and an empty text as "" [], which stays distinct from absent.
    return "\"" + s->toStdString() + "\" [" + units + "]";
}

// Serves the optional numbers. For an optional QString both overloads match equally well and the
// non-template one above wins.
template <typename T>
std::string shown(const std::optional<T>& n)
{
    return n ? std::to_string(*n) : std::string("absent");
}

// Field for field, texts code unit for code unit.
void expectSame(const PlaylistItem& actual, const PlaylistItem& expected)
{
    EXPECT_EQ(shown(std::optional<QString>(actual.path)), shown(std::optional<QString>(expected.path)));
    EXPECT_EQ(shown(actual.title), shown(expected.title));
    EXPECT_EQ(shown(actual.artist), shown(expected.artist));
    EXPECT_EQ(shown(actual.album), shown(expected.album));
    EXPECT_EQ(shown(actual.trackNumber), shown(expected.trackNumber));
    EXPECT_EQ(shown(actual.beginOffset), shown(expected.beginOffset));
    EXPECT_EQ(shown(actual.duration), shown(expected.duration));
    EXPECT_EQ(actual.selected, expected.selected);
    EXPECT_EQ(actual.active, expected.active);
    // Cast to int so that a failure prints the tag state as a number.
    EXPECT_EQ(int(actual.tags), int(expected.tags));
}

// Texts left out stay absent, which is not the same as passing "": that stores a text that is
// present and empty. Numbers and flags keep what PlaylistItem's constructor gives them, and
// callers set them afterwards through t.back().
PlaylistItem entry(const QString& path, std::optional<QString> title = std::nullopt,
                   std::optional<QString> artist = std::nullopt, std::optional<QString> album = std::nullopt)
{
    PlaylistItem item(path);
    item.title = std::move(title);
    item.artist = std::move(artist);
    item.album = std::move(album);
    return item;
}

// Every kind of entry the queue holds: files sharing folders and tags,
// texts in and beyond Latin-1, texts with no UTF-8 form, streams, sheet
// tracks, fields absent, empty and at their limits.
std::vector<PlaylistItem> table()
{
    // Positions matter here: the tests below address entries 1, 2 and 4 by index, so new entries
    // belong at the end or those indexes must be adjusted.
    std::vector<PlaylistItem> t;
    t.push_back(entry("/music/Album/01 One.mp3"));
    t.push_back(entry("/music/Album/02 Two.mp3", "Two", "Artist", "Album"));
    t.back().trackNumber = 2;
    t.back().duration = 187;
    t.back().tags = PlaylistItem::Tags::read;
    t.push_back(entry("/music/Album/03 Three.mp3", "Three", "Artist", "Album"));
    t.back().trackNumber = 3;
    t.back().selected = true;
    // The path ends in its slash, so nothing is left for a file name.
    t.push_back(entry("/music/Album/", "a folder's own path"));
    // Same name and tags as entry 1, in a folder one letter shorter than "/music/Album/". A lookup
    // that compares folders by prefix, or names alone, would mix the two up.
    t.push_back(entry("/music/Albu/02 Two.mp3", "Two", "Artist", "Album"));
    t.push_back(entry(QString::fromUtf8("/musique/Café/Été à Paris.flac"), QString::fromUtf8("Été à Paris"),
                      QString::fromUtf8("Édith"), QString::fromUtf8("Café")));
    t.push_back(entry(QString::fromUtf8("/музыка/Кино/Группа крови.mp3"), QString::fromUtf8("Группа крови"),
                      QString::fromUtf8("Кино"), QString::fromUtf8("")));
    // The emoji and the clef lie beyond the 16-bit range and take two code units each, so a store
    // that counts characters instead of units would cut them.
    t.push_back(entry(QString::fromUtf8("/音楽/アルバム/曲 🎵 𝄞.opus"), QString::fromUtf8("曲 🎵"),
                      QString::fromUtf8("歌手"), QString::fromUtf8("アルバム")));
    // Lone surrogates: UTF-16 that no UTF-8 keeps.
    QString loneHigh = QStringLiteral("/odd/");
    loneHigh += QChar(char16_t(0xd800));
    loneHigh += QStringLiteral("x.mp3");
    QString loneLow = QStringLiteral("title ");
    loneLow += QChar(char16_t(0xdc00));
    // The same malformed text is used as path and album, and the other as title and artist, so
    // sharing is tested across fields as well.
    t.push_back(entry(loneHigh, loneLow, loneLow, loneHigh));
    // The title is three units, 97 0 98. Anything that treats it as a C string would end it after
    // the "a".
    t.push_back(entry(QStringLiteral("/odd/nul"), QString(QStringLiteral("a%1b")).arg(QChar(u'\0'))));
    // A 304-unit file name and a 20000-unit title: neither length fits in a single byte.
    t.push_back(entry(QStringLiteral("/odd/") + QString(300, QChar(u'n')) + QStringLiteral(".mp3"),
                      QString(20000, QChar(u't'))));
    t.push_back(entry("relative.mp3", ""));
    t.push_back(entry(""));
    t.push_back(entry("/"));
    t.push_back(entry("http://radio.example:8000/live", "http://radio.example:8000/live"));
    // The last slash is inside the query, so splitting folder from name there gives "y&z=1#f" as
    // the name. The pieces must still join to the same address.
    t.push_back(entry("https://example.org/a/b?x=/y&z=1#f", "Live Title"));
    // A negative duration is a value of its own and must not read back as absent.
    t.back().duration = -1;
    t.push_back(entry("https://example.org/a/b?x=/y&z=1#f"));
    t.push_back(entry("/music/Album/CD.flac", "Track One", "Performer"));
    // An offset of zero is present, unlike the absent one of an ordinary file, so zero can't
    // double as the mark for "no offset".
    t.back().beginOffset = 0;
    t.back().duration = 240;
    t.back().tags = PlaylistItem::Tags::kept;
    t.push_back(entry("/music/Album/CD.flac", "Track Two"));
    t.back().beginOffset = 240;
    t.push_back(entry("/music/Album/CD.flac"));
    t.back().beginOffset = INT64_MAX;
    t.back().duration = INT64_MIN;
    t.back().trackNumber = INT_MAX;
    // The table's single active entry; its single selected one is entry 2.
    t.back().active = true;
    t.push_back(entry("/music/Album/04.mp3", std::nullopt, "", std::nullopt));
    t.back().trackNumber = 0;
    t.back().duration = 0;
    t.push_back(entry("/music/Album/05.mp3", std::nullopt, std::nullopt, "Album"));
    t.back().trackNumber = -7;
    t.back().tags = PlaylistItem::Tags::read;
    return t;
}

// The sizes are asserted before any indexing, because a short list would otherwise be read past
// its end. A failed ASSERT leaves this function but not the test that called it, so later steps
// still run.
void expectTable(const PlaylistEntries& entries, const std::vector<PlaylistItem>& expected)
{
    ASSERT_EQ(entries.size(), expected.size());
    const std::vector<PlaylistItem> copied = entries.copy();
    ASSERT_EQ(copied.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i) + " " + expected[i].path.toStdString());
        expectSame(entries.item(i), expected[i]);
        expectSame(copied[i], expected[i]);
        EXPECT_EQ(entries.path(i), expected[i].path);
        EXPECT_TRUE(entries.hasPath(i, expected[i].path));
        // One unit more than the stored path must not match, which catches a comparison that stops
        // at the stored length.
        EXPECT_FALSE(entries.hasPath(i, expected[i].path + u'x'));
        // One unit less must not match either: for "/" the text tried is "". An empty path has
        // nothing to chop and would match itself, so the second condition switches the check off
        // for it.
        EXPECT_FALSE(entries.hasPath(i, QStringView(expected[i].path).chopped(expected[i].path.isEmpty() ? 0 : 1)) &&
                     !expected[i].path.isEmpty());
        EXPECT_EQ(entries.isSelected(i), expected[i].selected);
        EXPECT_EQ(entries.isActive(i), expected[i].active);
    }
}

TEST(PlaylistEntries, KeepsEveryFieldExactly)
{
    PlaylistEntries entries;
    const std::vector<PlaylistItem> t = table();
    entries.insert(0, t);
    expectTable(entries, t);
    // A path that differs only in its folder, or only in its name, is another path.
    EXPECT_FALSE(entries.hasPath(1, QStringLiteral("/music/Albun/02 Two.mp3")));
    EXPECT_FALSE(entries.hasPath(1, QStringLiteral("/music/Album/02 Twx.mp3")));
    // Entry 4 has this name but lives in "/music/Albu/".
    EXPECT_FALSE(entries.hasPath(4, QStringLiteral("/music/Album/02 Two.mp3")));
}

// The vector t mirrors the list through the whole test. Each step builds on the state the one
// before left, so a change to one edit shifts the indexes and counts of those after it.
TEST(PlaylistEntries, EditsKeepTheOtherEntriesExactly)
{
    PlaylistEntries entries;
    std::vector<PlaylistItem> t = table();
    entries.insert(0, t);

    // Entries of one folder and artist changed, dropped and put back: the
    // others that share those texts read back the same.
    entries.modify(1, [](PlaylistItem& item) {
        item.artist = QStringLiteral("Another");
        item.title.reset();
        item.path = QStringLiteral("/elsewhere/02 Two.mp3");
        item.tags = PlaylistItem::Tags::pending;
    });
    t[1].artist = QStringLiteral("Another");
    t[1].title.reset();
    t[1].path = QStringLiteral("/elsewhere/02 Two.mp3");
    t[1].tags = PlaylistItem::Tags::pending;
    expectTable(entries, t);

    // An edit that changes nothing still has to leave the entry as it was.
    entries.modify(2, [](PlaylistItem&) {});
    expectTable(entries, t);

    // Drops four of the 22 entries: 01, 03, 04 and 05. Entry 1 escapes since its path was changed
    // above, and the folder itself and the three CD.flac entries go on using "/music/Album/".
    entries.removeIf([](const PlaylistItem& item) { return item.path.startsWith(u"/music/Album/0"); });
    std::erase_if(t, [](const PlaylistItem& item) { return item.path.startsWith(u"/music/Album/0"); });
    expectTable(entries, t);

    entries.insert(2, {entry("/music/Album/02 Two.mp3", "Two", "Artist", "Album")});
    t.insert(t.begin() + 2, entry("/music/Album/02 Two.mp3", "Two", "Artist", "Album"));
    expectTable(entries, t);

    entries.reverse();
    std::reverse(t.begin(), t.end());
    expectTable(entries, t);

    entries.swap(0, t.size() - 1);
    std::swap(t[0], t[t.size() - 1]);
    entries.setSelected(3, true);
    t[3].selected = true;
    expectTable(entries, t);

    std::vector<size_t> order;
    for (size_t i = 0; i < t.size(); ++i)
        order.push_back((i * 7) % t.size());
    // Guards the test's own data: 19 entries are left, and stepping by 7 gives 0, 7, 14, 2, 9 and
    // so on without repeats. With a multiple of 7 entries the order would repeat indexes and be no
    // permutation.
    ASSERT_EQ(std::set<size_t>(order.begin(), order.end()).size(), t.size());
    // Place i receives the entry that was at order[i], as the loop below builds it, and not the
    // other way round.
    entries.reorder(order);
    std::vector<PlaylistItem> ordered;
    for (size_t i : order)
        ordered.push_back(t[i]);
    expectTable(entries, ordered);

    // A path removes all its entries, not just the first: three for CD.flac and one for the other,
    // which takes 19 down to 15.
    entries.removePaths({QStringLiteral("/music/Album/CD.flac"), QString::fromUtf8("/музыка/Кино/Группа крови.mp3")});
    std::erase_if(ordered, [](const PlaylistItem& item) {
        return item.path == u"/music/Album/CD.flac" || item.path == QString::fromUtf8("/музыка/Кино/Группа крови.mp3");
    });
    expectTable(entries, ordered);

    entries.clear();
    EXPECT_TRUE(entries.empty());
    entries.insert(0, table());
    expectTable(entries, table());
}

TEST(PlaylistEntries, SharedTextsOutliveTheirOtherUsers)
{
    // The last user of a folder or an artist going first must not take the
    // text from the entries that still have it, in any order of removal.
    for (int dropFirst = 0; dropFirst < 3; ++dropFirst) {
        SCOPED_TRACE("dropped first: " + std::to_string(dropFirst));
        PlaylistEntries entries;
        std::vector<PlaylistItem> t;
        // Artist and album hold the same text, so "Same" has six uses across three entries, and
        // two of them go with each entry dropped.
        for (int i = 0; i < 3; ++i)
            t.push_back(entry(QStringLiteral("/shared/%1.mp3").arg(i), QStringLiteral("T%1").arg(i), "Same", "Same"));
        entries.insert(0, t);
        // The predicate reads t by reference, so the list has to be edited before t is; after the
        // erase, t[dropFirst] would be another entry or past the end.
        entries.removeIf([&](const PlaylistItem& item) { return item.path == t[size_t(dropFirst)].path; });
        t.erase(t.begin() + dropFirst);
        expectTable(entries, t);
        // Two entries are left, and this takes "Same" from the first of them, so the second is now
        // its last user.
        entries.modify(0, [](PlaylistItem& item) {
            item.artist.reset();
            item.album = QStringLiteral("Other");
        });
        t[0].artist.reset();
        t[0].album = QStringLiteral("Other");
        expectTable(entries, t);
        entries.insert(2, {entry("/shared/new.mp3", std::nullopt, "Same", "Other")});
        t.push_back(entry("/shared/new.mp3", std::nullopt, "Same", "Other"));
        expectTable(entries, t);
    }
}

TEST(PlaylistEntries, TheFirstActiveEntryFollowsEveryEdit)
{
    // firstActive() answers from a count of the flagged entries where it
    // can; after each edit it must name what a scan of the entries finds.
    PlaylistEntries entries;
    // Works from a full copy and the flags alone, so it shares nothing with firstActive() and can
    // serve as its reference.
    const auto scanned = [&]() -> std::optional<int> {
        const std::vector<PlaylistItem> all = entries.copy();
        const auto it = std::find_if(all.begin(), all.end(), [](const PlaylistItem& i) { return i.active; });
        return it == all.end() ? std::nullopt : std::optional<int>(static_cast<int>(it - all.begin()));
    };
    const auto flagged = [](const char* path) {
        PlaylistItem item = entry(QString::fromUtf8(path));
        item.active = true;
        return item;
    };
    struct Step {
        const char* name;
        std::function<void()> edit;
        std::optional<int> expected;
    };
    std::vector<PlaylistItem> plain;
    for (int i = 0; i < 12; ++i)
        plain.push_back(entry(QStringLiteral("/plain/%1.mp3").arg(i)));
    // Those and the four entries the steps put in.
    const int size = static_cast<int>(plain.size()) + 4;
    // The steps run in order on one list and each expected index depends on all before it. The
    // reversal, for example, finds 16 entries with the flag at 8, which moves to 16 - 1 - 8 = 7,
    // or size - 9.
    const std::vector<Step> steps = {
        {"an empty list", [] {}, std::nullopt},
        {"entries without a flag", [&] { entries.insert(0, plain); }, std::nullopt},
        {"one made active", [&] { entries.setActive(3); }, 3},
        {"made active again", [&] { entries.setActive(3); }, 3},
        {"entries put in before it",
         [&] {
             entries.insert(0, {entry("/a.mp3"), entry("/b.mp3")});
         },
         5},
        {"its flag cleared", [&] { ASSERT_TRUE(entries.clearActive()); }, std::nullopt},
        {"a later one made active", [&] { entries.setActive(6); }, 6},
        {"restored entries flagged before it",
         [&] {
             // Two flagged entries go in at 1 and 2 and push the flag at 6 to 8, so three are set
             // at once. The next two steps then uncover 2 and 8 in turn.
             entries.insert(1, {flagged("/r1.mp3"), flagged("/r2.mp3")});
         },
         1},
        {"the first flag cleared, another kept", [&] { ASSERT_TRUE(entries.clearActive()); }, 2},
        {"one entry changed", [&] { entries.modify(2, [](PlaylistItem& i) { i.active = false; }); }, 8},
        {"the list reversed", [&] { entries.reverse(); }, size - 9},
        {"the flagged entry dropped", [&] { entries.removeIf([](const PlaylistItem& i) { return i.active; }); },
         std::nullopt},
        {"the list emptied and one flagged entry put in",
         [&] {
             entries.clear();
             entries.insert(0, {entry("/x.mp3"), flagged("/y.mp3")});
         },
         1},
    };
    for (const Step& step : steps) {
        step.edit();
        // The scan is held to the expected index first, which tells a wrong edit apart from a
        // wrong firstActive().
        EXPECT_EQ(scanned(), step.expected) << step.name << ": the table";
        EXPECT_EQ(entries.firstActive(), scanned()) << step.name;
    }
}

// Each acquire() counts as one use and needs its own release(). The text stays under its number
// until the last use is released.
TEST(PlaylistStringPool, OneCopyPerTextNumbersReused)
{
    PlaylistStringPool pool;
    const uint32_t a = pool.acquire(QStringLiteral("/music/"));
    const uint32_t b = pool.acquire(QStringLiteral("/music/"));
    const uint32_t c = pool.acquire(QStringLiteral("/other/"));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Zero is not handed out for a text, and releasing it near the end changes nothing.
    EXPECT_NE(a, 0u);
    EXPECT_EQ(pool.size(), 2u);
    pool.release(a);
    EXPECT_EQ(pool.text(b), QStringLiteral("/music/"));
    pool.release(b);
    EXPECT_EQ(pool.size(), 1u);
    // The number let go names the next new text; the old text is gone.
    EXPECT_EQ(pool.acquire(QStringLiteral("/new/")), a);
    EXPECT_EQ(pool.text(a), QStringLiteral("/new/"));
    // "/music/" was dropped with its last use, so it comes in as a new text and must not take the
    // number "/other/" still holds.
    EXPECT_NE(pool.acquire(QStringLiteral("/music/")), c);
    EXPECT_EQ(pool.text(c), QStringLiteral("/other/"));
    pool.release(0);
    // "/new/", "/other/" and the returned "/music/".
    EXPECT_EQ(pool.size(), 3u);
}

} // namespace
} // namespace kavio::test
