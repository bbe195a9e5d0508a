// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistManager.h"

#include "PlaylistTestUtil.h"
#include "support/TestEnvironment.h"
#include "fixtures/audio/AudioFixtures.h"
#include "playback/PlaylistM3U.h"
#include "tags/TagLibWrapper.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtTest/QTest>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

namespace kavio::test {
namespace {

// Large fills: the windows' reads answer while entries go in, and tag
// results arrive in batches.
class LargeFillTest : public ::testing::Test {
protected:
    LargeFillTest()
    {
        queue->setPlaylistChangedCallback([this] { ++changes; });
        queue->setSupportedExtensions({"mp3", "flac"});
    }

    // An M3U of `n` entries naming files that don't exist (their tag reads
    // fail at once, so the fill itself is what's measured).
    QString bigPlaylist(int n)
    {
        QByteArray text = "#EXTM3U\n";
        for (int i = 0; i < n; ++i)
            text += "/nowhere/artist " + QByteArray::number(i % 50) + "/track " + QByteArray::number(i) + ".mp3\n";
        const auto path = dir / "big.m3u";
        writeBytes(path, text);
        return qpath(path);
    }

    std::filesystem::path dir = makeTempDir("fill");
    std::unique_ptr<PlaylistManager> queue = std::make_unique<PlaylistManager>();
    std::atomic<int> changes{0};
};

TEST_F(LargeFillTest, TheWindowsReadsAnswerWhileAMillionEntryScaleFillRuns)
{
    constexpr int total = 300000;
    const QString list = bigPlaylist(total);

    // The main loop runs a chain of zero-delay events, each doing what a
    // window does on a change: one summary and one row. A read that waited
    // for the fill would hold the chain until every entry is in.
    int rounds = 0;
    int roundsWhileFilling = 0;
    std::set<int> partialCounts;
    bool done = false;
    std::atomic<int> seen{0};
    // The fill waits (a while at most) after each of its first two slices
    // until a read has seen it, so the reads get their turn however busy
    // the machine is.
    int slicesHeld = 0;
    queue->setFillSliceCallback([&](size_t in) {
        if (++slicesHeld > 2)
            return;
        for (int i = 0; i < 2000 && seen.load() < static_cast<int>(in); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    std::function<void()> round = [&] {
        const PlaylistSummary now = queue->summary();
        seen = now.count;
        const auto row = queue->currentItem(now.count / 2);
        EXPECT_EQ(row.has_value(), now.count > 0);
        ++rounds;
        if (now.count > 0 && now.count < total) {
            partialCounts.insert(now.count);
            ++roundsWhileFilling;
        }
        if (now.count == total) {
            done = true;
            return;
        }
        QTimer::singleShot(0, round);
    };
    queue->add({list});
    QTimer::singleShot(0, round);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 120000));

    EXPECT_GE(partialCounts.size(), 2u) << "entries go in a slice at a time and the reads see each";
    EXPECT_GE(roundsWhileFilling, static_cast<int>(partialCounts.size()));
    EXPECT_GT(rounds, roundsWhileFilling) << "the main loop turned before the fill and after it";
    EXPECT_EQ(queue->count(), total);
    EXPECT_EQ(queue->item(total - 1)->path, QStringLiteral("/nowhere/artist 49/track 299999.mp3"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue->pendingTagReads() == 0; }, 120000));
    queue->queue().sync([] {}); // the last results' change is told
    const int slices = (total + 8191) / 8192;
    // The reader's batches shrink at the end of each run of requests, so how
    // many it hands over depends on how the threads were scheduled: count them.
    const auto batches = static_cast<int>(queue->tagBatchesDelivered());
    EXPECT_LT(batches, total / 8) << "tag results are handed over in batches, not one by one";
    EXPECT_LE(changes.load(), slices + batches + 1) << "a change per slice and per batch of tag results";
}

TEST_F(LargeFillTest, StepsAndReadsAnswerOnTheEntriesInWhileAFillAppends)
{
    constexpr int total = 300000;
    constexpr int restored = 3;
    const QString list = bigPlaylist(total);
    struct Case {
        const char* name;
        std::function<void(PlaylistManager&, const QString&)> fill;
    };
    // A playlist given on the command line is added; one dropped below the
    // last row is inserted at the end, which appends as well.
    const std::vector<Case> cases = {
        {"add", [](PlaylistManager& q, const QString& path) { q.add({path}); }},
        {"insert at the end", [](PlaylistManager& q, const QString& path) { q.insert({path}, restored); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        queue = std::make_unique<PlaylistManager>();
        queue->setSupportedExtensions({"mp3"});
        std::vector<PlaylistItem> entries;
        for (int i = 0; i < restored; ++i)
            entries.push_back(makeItem(QStringLiteral("/r/%1.mp3").arg(i), QStringLiteral("r%1").arg(i), 10));
        queue->appendRestoredItems(entries);
        queue->setActiveIndex(0);
        queue->setSelected(true, 1);
        ASSERT_EQ(queue->activeIndex(), 0);

        // The main loop runs a chain of zero-delay events, each pressing Next
        // and reading what the player reads for it. A step or a read that waited
        // for the fill would hold the chain until every entry is in.
        int stepsTaken = 0;
        int stepsIntoTheFill = 0; // landed on an entry the fill put in, before it ended
        int roundsWhileFilling = 0;
        bool done = false;
        std::atomic<bool> steppedIn{false};
        std::function<void()> round = [&] {
            const bool moved = queue->next();
            const std::optional<int> active = queue->activeIndex();
            const int count = queue->summary().count;
            const bool filling = count < restored + total;
            if (moved) {
                ++stepsTaken;
                EXPECT_EQ(active, stepsTaken) << "each step moves one entry on";
            }
            ASSERT_TRUE(active.has_value());
            const auto entry = queue->item(*active);
            ASSERT_TRUE(entry.has_value());
            EXPECT_LT(*active, count);
            if (*active >= restored) {
                EXPECT_EQ(entry->path, QStringLiteral("/nowhere/artist %1/track %2.mp3")
                                           .arg((*active - restored) % 50)
                                           .arg(*active - restored));
                EXPECT_TRUE(entry->active);
            }
            EXPECT_EQ(queue->selectedIndexes(), std::vector<int>{1});
            if (filling) {
                ++roundsWhileFilling;
                if (moved && *active >= restored) {
                    ++stepsIntoTheFill;
                    steppedIn = true;
                }
            }
            if (!filling) {
                done = true;
                return;
            }
            QTimer::singleShot(0, round);
        };
        // The fill waits after its first slice (at most a while, so a step
        // that waited for the fill fails instead of hanging) until Next has
        // landed on one of its entries: the steps get their turn however
        // busy the machine is.
        queue->setFillSliceCallback([&](size_t in) {
            if (in == 0 || steppedIn.load())
                return;
            for (int i = 0; i < 2000 && !steppedIn.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        c.fill(*queue, list);
        QTimer::singleShot(0, round);
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 120000));

        EXPECT_GE(stepsIntoTheFill, 1) << c.name << ": Next was answered on entries the running fill had put in";
        EXPECT_GT(roundsWhileFilling, stepsIntoTheFill - 1);
        // Once the fill is over the ordinary reads agree with what the steps did.
        EXPECT_EQ(queue->count(), restored + total);
        EXPECT_EQ(queue->activeIndex(), stepsTaken);
        int flagged = 0;
        queue->queue().sync([&] {
            for (const PlaylistItem& item : queue->snapshot())
                flagged += item.active ? 1 : 0;
        });
        EXPECT_EQ(flagged, 1) << c.name << ": one active entry however many steps were taken";
        EXPECT_TRUE(queue->previous());
        EXPECT_EQ(queue->activeIndex(), stepsTaken - 1);
        queue->setFillSliceCallback({});
    }
}

TEST_F(LargeFillTest, AfterAFillTheShuffledOrderCoversEveryEntryFromTheActiveOne)
{
    constexpr int total = 3000;
    constexpr int restored = 2;
    queue->appendRestoredItems({makeItem(QStringLiteral("/r/0.mp3"), QStringLiteral("r0"), 10),
                                makeItem(QStringLiteral("/r/1.mp3"), QStringLiteral("r1"), 10)});
    queue->setActiveIndex(1);
    queue->add({bigPlaylist(total)});
    queue->queue().sync([] {}); // waits for the fill
    ASSERT_EQ(queue->count(), restored + total);
    queue->setShuffle(true);
    std::vector<int> visited{1};
    while (queue->next())
        visited.push_back(*queue->activeIndex());
    EXPECT_EQ(visited.size(), size_t(restored + total)) << "one step per entry, then the end of the order";
    EXPECT_EQ(std::set<int>(visited.begin(), visited.end()).size(), size_t(restored + total)) << "each entry once";
    queue->setRepeating(true);
    ASSERT_TRUE(queue->next());
    EXPECT_EQ(queue->activeIndex(), 1) << "the order starts at the entry active when the fill ended";
}

TEST_F(LargeFillTest, WithoutAnActiveEntryTheFirstOneMadeActiveAfterAFillStartsTheShuffledOrder)
{
    // The fill leaves a ready order for the active-index write after it.
    constexpr int total = 3000;
    queue->add({bigPlaylist(total)});
    queue->queue().sync([] {}); // waits for the fill
    ASSERT_EQ(queue->count(), total);
    ASSERT_FALSE(queue->activeIndex().has_value());
    queue->setActiveIndex(1234);
    queue->setShuffle(true);
    std::vector<int> visited{1234};
    while (queue->next())
        visited.push_back(*queue->activeIndex());
    EXPECT_EQ(visited.size(), size_t(total)) << "one step per entry, then the end of the order";
    EXPECT_EQ(std::set<int>(visited.begin(), visited.end()).size(), size_t(total)) << "each entry once";
    queue->setRepeating(true);
    ASSERT_TRUE(queue->next());
    EXPECT_EQ(queue->activeIndex(), 1234) << "the order starts at the entry made active";
}

TEST_F(LargeFillTest, WholeListReadsEntryReadsAndTheHtmlExportAnswerWhileAFillRuns)
{
    static constexpr int total = 300000;
    const QString list = bigPlaylist(total);
    const QString page = qpath(dir / "export.html");

    // Each action is taken on the main loop once the fill has put some
    // entries in; a chain of zero-delay events keeps turning. An action that
    // waited for the fill would hold the chain until every entry is in, so
    // no turn after it would see a list still filling.
    struct Case {
        const char* name;
        // Takes the action with the count of the fill's entries seen just
        // before; calls `answered` once its answer is in (at once, or later
        // on the main loop).
        std::function<void(PlaylistManager&, int seen, const std::function<void()>& answered)> act;
        // The list goes in between two entries (the second one active)
        // instead of being added to an empty queue.
        bool inTheMiddle = false;
    };
    const std::vector<Case> cases = {
        {"entries during an insert in the middle",
         [](PlaylistManager& q, int seen, const std::function<void()>& answered) {
             EXPECT_EQ(q.item(0)->path, QStringLiteral("/r/0.mp3")) << "the entry before the insertion point";
             const std::optional<int> active = q.activeIndex();
             ASSERT_TRUE(active.has_value());
             EXPECT_GE(*active, 1 + seen) << "the active entry moves on as entries go in before it";
             EXPECT_LE(*active, 1 + total);
             EXPECT_FALSE(q.selectedIndexes().has_value());
             answered();
         },
         true},
        {"selecting an entry",
         [](PlaylistManager& q, int, const std::function<void()>& answered) {
             q.setSelected(true, 0);
             EXPECT_EQ(q.selectedIndexes(), std::vector<int>{0});
             EXPECT_TRUE(q.item(0)->selected);
             EXPECT_EQ(q.summary().selectedCount, 1);
             answered();
         }},
        {"count",
         [](PlaylistManager& q, int seen, const std::function<void()>& answered) {
             const int n = q.count();
             EXPECT_GE(n, seen);
             EXPECT_LE(n, total);
             answered();
         }},
        {"totalDuration",
         [](PlaylistManager& q, int, const std::function<void()>& answered) {
             // The entries have no length yet, and the list isn't empty.
             EXPECT_EQ(q.totalDuration(), std::optional<int64_t>(0));
             answered();
         }},
        {"generateHtmlPlaylist",
         [&page](PlaylistManager& q, int seen, const std::function<void()>& answered) {
             std::filesystem::remove(page.toStdString());
             q.generateHtmlPlaylist(page, [&page, seen, answered](const QString& written) {
                 EXPECT_EQ(written, page);
                 // The page lists the entries in when it was asked for (or a
                 // few more), the list's first ones in order.
                 const QString html = QString::fromUtf8(readBytes(page.toStdString()));
                 const int listed = static_cast<int>(html.count(QStringLiteral("<li>")));
                 EXPECT_GE(listed, seen);
                 EXPECT_LE(listed, total);
                 const QString last =
                     QStringLiteral("<li>/nowhere/artist %1/track %2.mp3</li>").arg((listed - 1) % 50).arg(listed - 1);
                 EXPECT_TRUE(html.contains(last)) << "the last entry listed is the list's entry " << listed - 1;
                 answered();
             });
         }},
    };
    for (const Case& c : cases) {
        PlaylistManager filling;
        filling.setSupportedExtensions({"mp3"});
        const int before = c.inTheMiddle ? 2 : 0;
        if (c.inTheMiddle) {
            filling.appendRestoredItems({makeItem(QStringLiteral("/r/0.mp3")), makeItem(QStringLiteral("/r/1.mp3"))});
            filling.setActiveIndex(1);
            ASSERT_EQ(filling.activeIndex(), 1);
        }
        int roundsAfterTheAction = 0; // turns of the loop that saw the fill still running
        bool acted = false;
        bool answered = false;
        bool done = false;
        std::function<void()> round = [&] {
            const int now = filling.summary().count - before;
            if (now == total && answered) {
                done = true;
                return;
            }
            if (acted && now < total)
                ++roundsAfterTheAction;
            if (!acted && now > 0 && now < total) {
                acted = true;
                c.act(filling, now, [&] { answered = true; });
            }
            QTimer::singleShot(0, round);
        };
        if (c.inTheMiddle)
            filling.insert({list}, 1);
        else
            filling.add({list});
        QTimer::singleShot(0, round);
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 120000)) << c.name;
        EXPECT_TRUE(acted) << c.name;
        EXPECT_GE(roundsAfterTheAction, 1) << c.name << ": the main loop turned while the fill went on";
    }
}

TEST_F(LargeFillTest, SummaryFollowsEveryKindOfEdit)
{
    // The counts summary() keeps step by step agree with the full reads
    // after each edit.
    std::vector<PlaylistItem> entries;
    for (int i = 0; i < 12; ++i)
        entries.push_back(makeItem(QStringLiteral("/s/%1.mp3").arg(i), QStringLiteral("t%1").arg(i), i % 3 ? i : 0));
    entries[4].duration.reset();
    queue->appendRestoredItems(entries);
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"setActiveIndex", [&] { queue->setActiveIndex(5); }},
        {"setSelected",
         [&] {
             queue->setSelected(true, 2);
             queue->setSelected(true, 7);
         }},
        {"insert", [&] { queue->insert({"/s/new.mp3"}, 1); }},
        {"updateItem", [&] { queue->updateItem(7, QStringLiteral("x"), 100); }},
        {"swapItems", [&] { queue->swapItems(0, 6); }},
        {"reverseList", [&] { queue->reverseList(); }},
        {"randomize", [&] { queue->randomize(); }},
        {"invertSelection", [&] { queue->invertSelection(); }},
        {"sortByTitle", [&] { queue->sortByTitle(); }},
        {"removeSelected", [&] { queue->removeSelected(); }},
        {"selectAll", [&] { queue->selectAll(); }},
        {"cropSelected", [&] { queue->cropSelected(); }},
        {"deselectAll", [&] { queue->deselectAll(); }},
        {"add", [&] { queue->add({"/s/late.flac"}); }},
        {"clear", [&] { queue->clear(); }},
    };
    for (const auto& [name, edit] : edits) {
        edit();
        const int count = queue->count(); // waits for the edit
        const PlaylistSummary s = queue->summary();
        EXPECT_EQ(s.count, count) << name;
        EXPECT_EQ(s.activeIndex, queue->activeIndex()) << name;
        if (s.activeIndex) {
            EXPECT_EQ(s.activeItem->path, queue->item(*s.activeIndex)->path) << name;
        }
        EXPECT_EQ(s.totalDuration, queue->totalDuration()) << name;
        const auto selected = queue->selectedIndexes();
        EXPECT_EQ(s.selectedCount, selected ? static_cast<int>(selected->size()) : 0) << name;
        std::optional<int64_t> selectedDuration;
        if (selected) {
            selectedDuration = 0;
            for (int i : *selected)
                *selectedDuration += queue->item(i)->duration.value_or(0);
        }
        EXPECT_EQ(s.selectedDuration, selectedDuration) << name;
        // Titles read meanwhile land only between blocks: counted in one.
        queue->queue().sync([&] {
            const std::vector<PlaylistItem> items = queue->snapshot();
            const int unread = static_cast<int>(
                std::count_if(items.begin(), items.end(), PlaylistTagLanding::needsRead));
            EXPECT_EQ(queue->summary().unreadCount, unread) << name;
        });
    }
}

TEST_F(LargeFillTest, AStoppedFillKeepsTheEntriesItPutIn)
{
    constexpr int total = 200000;
    const QString list = bigPlaylist(total);
    queue->add({list});
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue->summary().count > 0; }, 60000));
    const int seen = queue->summary().count;
    queue->cancelFills();
    // The whole list's count answers at once during a fill: wait for the
    // stopped fill to end first.
    queue->queue().sync([] {});
    const int kept = queue->count();
    EXPECT_GE(kept, seen);
    EXPECT_LE(kept, total);
    for (int i : {0, kept / 2, kept - 1})
        EXPECT_EQ(queue->item(i)->path, QStringLiteral("/nowhere/artist %1/track %2.mp3").arg(i % 50).arg(i))
            << "the entries kept are the list's first ones, in order";
    queue->add({"/later/one.mp3"});
    EXPECT_EQ(queue->count(), kept + 1) << "a fill asked for after the stop goes in whole";
}

TEST_F(LargeFillTest, ABigSheetGoesInAPartAtATimeAndAStopCutsIt)
{
    // A sheet of 3000 tracks, 10 MB with its 300,000 TITLE lines.
    constexpr int total = 3000;
    QByteArray text = "FILE \"big.flac\" WAVE\n";
    for (int n = 0; n < total; ++n) {
        text += "TRACK " + QByteArray::number(n + 1) + " AUDIO\n";
        for (int i = 0; i < 100; ++i)
            text += "TITLE \"" + QByteArray::number(n).rightJustified(24, '.') + "\"\n";
        text += "INDEX 01 " + QByteArray::number(n) + ":00:00\n";
    }
    ASSERT_GT(text.size(), 10 * 1000 * 1000);
    const auto sheet = dir / "big.cue";
    writeBytes(sheet, text);

    // The fill waits after its first slice (a while at most, so a read
    // that waited for the fill fails instead of hanging) until the main
    // loop has turned, read the queue, and stopped the fills, as a quit
    // does.
    std::atomic<bool> stopped{false};
    queue->setFillSliceCallback([&](size_t) {
        for (int i = 0; i < 2000 && !stopped.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    int seenWhileLoading = -1;
    std::function<void()> round = [&] {
        const int now = queue->summary().count;
        EXPECT_FALSE(queue->activeIndex().has_value());
        if (now == 0) {
            QTimer::singleShot(0, round);
            return;
        }
        seenWhileLoading = now;
        queue->cancelFills();
        stopped = true;
    };
    queue->add({qpath(sheet)});
    QTimer::singleShot(0, round);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped.load(); }, 120000));
    queue->queue().sync([] {}); // waits for the stopped fill

    EXPECT_GT(seenWhileLoading, 0);
    EXPECT_LT(seenWhileLoading, total) << "the main loop answered while the sheet was going in";
    const int kept = queue->count();
    EXPECT_LT(kept, total) << "the stop ended the sheet's reading";
    ASSERT_GE(kept, seenWhileLoading);
    for (int i : {0, kept - 1}) {
        EXPECT_EQ(queue->item(i)->beginOffset, i * 60);
        EXPECT_EQ(queue->item(i)->title, QString::number(i).rightJustified(24, u'.').repeated(100));
    }
    queue->setFillSliceCallback({});
}

TEST_F(LargeFillTest, TheSavedQueueIsRestoredWholeThoughAStopComesAtOnce)
{
    // A quit right after the launch stops the fills; the saved queue being
    // read back is not one of those it cuts, so the save that follows never
    // writes a shorter list over it.
    constexpr int total = 50000;
    queue->addSaved(bigPlaylist(total));
    queue->cancelFills();
    queue->queue().sync([] {}); // waits for the fill
    ASSERT_EQ(queue->count(), total);
    EXPECT_EQ(queue->item(total - 1)->path, QStringLiteral("/nowhere/artist 49/track 49999.mp3"));
}

TEST_F(LargeFillTest, TagResultsArriveInBatches)
{
    constexpr int files = 200;
    const auto base = AudioFixtures::tone("flac", 1.0);
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        const auto path = dir / ("t" + std::to_string(i) + ".flac");
        std::filesystem::create_hard_link(base, path);
        paths << qpath(path);
    }
    queue->add(paths);
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue->summary().totalDuration == files; }, 60000));
    EXPECT_LE(changes.load(), 1 + (files + PlaylistTagReader::batchSize - 1) / PlaylistTagReader::batchSize * 2)
        << "one change per batch of results";
    EXPECT_EQ(shown(*queue->item(0)), QStringLiteral("t0")) << "an untagged file shows its name";
    EXPECT_FALSE(queue->item(0)->title.has_value()) << "and has no title of its own";
}

TEST_F(LargeFillTest, ReadersAreSizedToTheMachine)
{
    PlaylistTagReader reader([](std::vector<PlaylistTagReader::Result>) {});
    EXPECT_EQ(reader.width(), std::max(1, QThread::idealThreadCount()));
}

} // namespace
} // namespace kavio::test
