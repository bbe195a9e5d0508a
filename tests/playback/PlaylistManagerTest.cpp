// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistManager.h"

#include "PlaylistTestUtil.h"
#include "support/TestEnvironment.h"
#include "fixtures/audio/AudioFixtures.h"
#include "tags/TagLibWrapper.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <QtTest/QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace kavio::test {
namespace {

// The fixture records what the queue tells: a running count of list changes, and the value of each
// write to the active entry. Both can arrive on another thread than the test's, so one is atomic
// and the other sits behind a mutex. A test has to drain the queue, or do a read that waits for
// its own edits, before it compares them.
class QueueTest : public ::testing::Test {
protected:
    QueueTest()
    {
        queue->setPlaylistChangedCallback([this] { ++changes; });
        queue->setActiveItemChangedCallback([this](std::optional<int> index) {
            std::lock_guard lock(mutex);
            actives.push_back(index);
        });
        // The extension m3u8x begins with the playlist extension m3u8, so the folder walk below
        // can tell a match of the whole extension from a match of its start.
        queue->setSupportedExtensions({"mp3", "flac", "wav", "m3u8x"});
    }

    // Puts entries in as they are and forgets the callbacks that made.
    void fill(const std::vector<PlaylistItem>& items)
    {
        queue->appendRestoredItems(items);
        resetCounters();
    }
    // Each entry gets the last part of its path as title, so "/a" is titled "a". The queue is
    // emptied of pending callbacks and the counters stand at zero when this returns.
    void fillPaths(const QStringList& paths)
    {
        std::vector<PlaylistItem> items;
        for (const QString& p : paths)
            items.push_back(makeItem(p, p.section(u'/', -1)));
        fill(items);
    }
    void resetCounters()
    {
        // The drain has to come before the zeroing: an edit still queued would otherwise report
        // after it and be counted against the test's next step.
        drain();
        changes = 0;
        std::lock_guard lock(mutex);
        actives.clear();
    }
    // A synchronous block returns only after every edit queued before it.
    void drain()
    {
        queue->queue().sync([] {});
    }

    std::vector<PlaylistItem> items()
    {
        // The snapshot is taken inside a block of the queue, so it holds the edits the test queued
        // before this call and can't catch one half made.
        return queue->queue().sync([this] { return queue->snapshot(); });
    }
    QStringList paths()
    {
        QStringList out;
        for (const auto& i : items())
            out << i.path;
        return out;
    }
    // Gives the values as the callback received them, which need not be valid indexes: a write of
    // 7 to a list of three shows up here as 7.
    std::vector<std::optional<int>> activeWrites()
    {
        drain();
        std::lock_guard lock(mutex);
        return actives;
    }

    // Held by pointer so that a test can destroy the queue halfway and put a new one in its place.
    // A new one has none of the callbacks and extensions that the constructor set.
    std::unique_ptr<PlaylistManager> queue = std::make_unique<PlaylistManager>();
    std::atomic<int> changes{0};
    std::mutex mutex;
    std::vector<std::optional<int>> actives;
};

// ---- records and reads

TEST_F(QueueTest, TheHtmlExportOpensThePageOrTellsItCantBeWritten)
{
    // The length of 61 seconds has to come out as 1:01 in the page. The second entry has neither
    // title nor length, so its line is the bare path with no brackets.
    fill({makeItem("/a.mp3", QStringLiteral("First"), 61), makeItem("/b.mp3")});
    const auto dir = makeTempDir("html");
    struct Case {
        const char* name;
        std::filesystem::path page;
        bool written;
    };
    for (const Case& c : {Case{"a writable folder", dir / "list.html", true},
                          Case{"a folder that doesn't exist", dir / "missing" / "list.html", false}}) {
        // A fresh capture for each case keeps the error of one case out of the check of the other.
        LogCapture log;
        int opened = 0;
        int failed = 0;
        queue->setHtmlExportFailedCallback([&] { ++failed; });
        queue->generateHtmlPlaylist(qpath(c.page), [&](const QString& path) {
            EXPECT_EQ(path, qpath(c.page)) << c.name;
            ++opened;
        });
        // Both answers come on the main loop once the page is made.
        ASSERT_TRUE(QTest::qWaitFor([&] { return opened + failed > 0; }, 30000)) << c.name;
        // The wait ends at the first answer of either kind, so both counters are compared: a page
        // that was written must not also be reported as failed, and the reverse.
        EXPECT_EQ(opened, c.written ? 1 : 0) << c.name;
        EXPECT_EQ(failed, c.written ? 0 : 1) << c.name;
        EXPECT_EQ(log.containsError("Unable to write HTML content: "), !c.written) << c.name;
        if (c.written) {
            const QByteArray html = readBytes(c.page);
            EXPECT_TRUE(html.contains("<li>First (1:01)</li>")) << c.name;
            EXPECT_TRUE(html.contains("<li>/b.mp3</li>")) << c.name;
        }
    }
}

TEST_F(QueueTest, ReadsOfAnEmptyQueue)
{
    EXPECT_EQ(queue->count(), 0);
    // An empty list has no total at all, while a list whose entries lack lengths has a total of 0,
    // as TotalDurationWithoutDurationsIsZero checks.
    EXPECT_FALSE(queue->totalDuration().has_value());
    EXPECT_FALSE(queue->selectedIndexes().has_value());
    EXPECT_FALSE(queue->activeIndex().has_value());
    EXPECT_FALSE(queue->item(0).has_value());
    // A fatal check, since the lines after it index into the formats. The order is part of what is
    // tested, and m3u and m3u8 share one format.
    ASSERT_EQ(queue->playlistFormats().size(), 3u);
    EXPECT_EQ(queue->playlistFormats()[0]->fileExtensions(), QStringList({"m3u", "m3u8"}));
    EXPECT_EQ(queue->playlistFormats()[1]->fileExtensions(), QStringList({"cue"}));
    EXPECT_EQ(queue->playlistFormats()[2]->fileExtensions(), QStringList({"pls"}));
}

TEST_F(QueueTest, Reads)
{
    auto selected = makeItem("/b", {}, 30);
    selected.selected = true;
    fill({makeItem("/a"), selected, makeItem("/c"), makeItem("/d", {}, 12)});
    EXPECT_EQ(queue->count(), 4);
    // 30 + 12: the two entries without a length add nothing and don't make the total absent.
    EXPECT_EQ(queue->totalDuration(), 42);
    EXPECT_EQ(queue->selectedIndexes(), std::vector<int>{1});
    // Both ends are probed: -1 is just before the list, and 4 equals the count, so it is just past
    // the last index, 3.
    EXPECT_FALSE(queue->item(-1).has_value());
    EXPECT_FALSE(queue->item(4).has_value());
    // A read hands out a copy. Changing its path and flag must leave the entry in the list as it
    // was.
    auto copy = *queue->item(0);
    copy.path = "/changed";
    copy.selected = true;
    EXPECT_EQ(queue->item(0)->path, "/a");
    EXPECT_FALSE(queue->item(0)->selected);
}

// Holds a barrier block of the queue's own running (like the one that
// applies tag results) until let go.
class HeldBlock {
public:
    // Returns once the block is running, not merely queued, so whatever the test does next really
    // meets a busy queue. The block is handed its own copy of the shared future and a shared
    // pointer to the promise, so it needs nothing from this object while it waits.
    explicit HeldBlock(DispatchQueue& queue)
    {
        auto running = std::make_shared<std::promise<void>>();
        std::future<void> started = running->get_future();
        queue.asyncBarrier([running, go = go_] {
            running->set_value();
            go.wait();
        });
        started.wait();
    }
    ~HeldBlock()
    {
        // A promise can be fulfilled only once and throws the second time, so the destructor
        // releases the block only if letGo wasn't called. Without the release here, a test that
        // left early would leave the queue blocked for good.
        if (!let_)
            letGo();
    }
    HeldBlock(const HeldBlock&) = delete;
    HeldBlock& operator=(const HeldBlock&) = delete;
    // To be called at most once. It may run on another thread than the constructor's, which is why
    // the flag is atomic.
    void letGo()
    {
        let_ = true;
        release_.set_value();
    }

private:
    // Declared before go_, which is initialized from it. Members are built in the order of their
    // declaration, so swapping the two would take a future from a promise that doesn't exist yet.
    std::promise<void> release_;
    std::shared_future<void> go_ = release_.get_future().share();
    std::atomic<bool> let_{false};
};

TEST_F(QueueTest, ReadsDontWaitBehindTheQueuesOwnBlocksButDoBehindTheCallersEdits)
{
    auto selected = makeItem("/b", {}, 30);
    selected.selected = true;
    fill({makeItem("/a"), selected, makeItem("/c")});
    queue->setActiveIndex(2);
    // The write has to be applied before the block is held. Queued behind it, the reader thread
    // would still find no active entry instead of 2.
    drain();

    // A block of the queue's own (like the one applying tag results) is held
    // running: the reads of a thread with no edit queued answer meanwhile,
    // every one of them.
    HeldBlock held(queue->queue());
    std::atomic<int> answered{0};
    std::promise<void> allAnswered;
    // The reads get a thread of their own because that thread has queued no edit. It also keeps a
    // read that blocks from hanging the test: the wait below gives up after 30 seconds.
    std::thread reader([&] {
        EXPECT_EQ(queue->count(), 3);
        ++answered;
        EXPECT_EQ(queue->totalDuration(), 30);
        ++answered;
        EXPECT_EQ(queue->item(1)->path, "/b");
        ++answered;
        EXPECT_EQ(queue->currentItem(0)->path, "/a");
        ++answered;
        EXPECT_EQ(queue->activeIndex(), 2);
        ++answered;
        EXPECT_EQ(queue->selectedIndexes(), std::vector<int>{1});
        ++answered;
        EXPECT_EQ(queue->summary().activeIndex, 2);
        ++answered;
        allAnswered.set_value();
    });
    const bool inTime = allAnswered.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // The count is taken before the block is let go, so it holds only reads that answered while
    // the queue was busy.
    const int whileHeld = answered.load();
    // Let go before the join, or a reader stuck behind the block would never end. The fatal check
    // comes after the join for a similar reason: leaving the test with the thread still joinable
    // would end the whole program.
    held.letGo();
    reader.join();
    ASSERT_TRUE(inTime);
    EXPECT_EQ(whileHeld, 7) << "every read answered while the queue's block ran";

    // An edit of the caller's, queued behind such a block: the read after it
    // waits for it (the block is let go a moment later, from another thread;
    // a read that answered at once would find the edit not made yet).
    struct Case {
        const char* name;
        std::function<void()> edit;
        std::function<bool()> seen;
    };
    // The cases build on one another and each check is false before its edit. Entry 1 is the one
    // selected at the start, so deselecting it leaves no selection; then entry 0 becomes selected;
    // then the active entry moves from 2 to 1.
    const std::vector<Case> cases = {
        {"the selection", [&] { queue->setSelected(false, 1); }, [&] { return !queue->selectedIndexes().has_value(); }},
        {"an entry", [&] { queue->setSelected(true, 0); }, [&] { return queue->item(0)->selected; }},
        {"the active entry", [&] { queue->setActiveIndex(1); }, [&] { return queue->activeIndex() == 1; }},
    };
    for (const Case& c : cases) {
        // A new block is held in each round and the edit is queued behind it, so the edit can't be
        // applied until the other thread lets go.
        HeldBlock block(queue->queue());
        c.edit();
        // The release has to come from another thread, because this one is about to wait inside
        // the read. The delay gives a read that doesn't wait the time to return the old value and
        // fail the check.
        std::thread letGo([&block] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            block.letGo();
        });
        EXPECT_TRUE(c.seen()) << c.name << ": the read saw the edit before it";
        // The thread uses the block by reference, so it must be finished before the block goes out
        // of scope at the end of the round.
        letGo.join();
    }
}

TEST_F(QueueTest, TheBlocksThatHoldTheEntriesRunAtTheReadersPriority)
{
    // The windows' reads wait for the entries' lock and the main loop for
    // what the queue's blocks post: those blocks run at the priority of the
    // thread that made the queue, never below it.
    const auto niceHere = [] { return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); };
    // Linux keeps a nice value for each thread, so the lambda asks by thread id and gets the value
    // of whichever thread runs it: the test's here, the queue's inside the blocks.
    const int caller = niceHere();
    constexpr int blocks = 6;
    std::atomic<int> atCallers{0};
    std::atomic<int> ran{0};
    // Half of the blocks are barriers and half are plain, since the two kinds may be run in
    // different ways. With six, i = 1, 3 and 5 are the barriers.
    for (int i = 0; i < blocks; ++i) {
        const auto block = [&] {
            if (niceHere() == caller)
                ++atCallers;
            ++ran;
        };
        if (i % 2)
            queue->queue().asyncBarrier(block);
        else
            queue->queue().async(block);
    }
    // The blocks use the counters by reference, so they must all have run before the checks and
    // before the test returns.
    drain();
    EXPECT_EQ(ran.load(), blocks);
    EXPECT_EQ(atCallers.load(), blocks);
}

TEST_F(QueueTest, TotalDurationWithoutDurationsIsZero)
{
    fill({makeItem("/a"), makeItem("/b")});
    EXPECT_EQ(queue->totalDuration(), 0);
}

// ---- the active entry

TEST_F(QueueTest, ActiveIndexWrite)
{
    fillPaths({"/a", "/b", "/c"});
    queue->setActiveIndex(1);
    EXPECT_EQ(queue->activeIndex(), 1) << "a read after a write sees it";
    EXPECT_EQ(changes, 1) << "nothing was active: only the new flag is told";
    queue->setActiveIndex(7);
    EXPECT_EQ(queue->activeIndex(), 0) << "outside the list means entry 0";
    // The write of 7 adds two to the first change: entry 1 loses the flag and entry 0 gains it, so
    // 1 + 2 = 3.
    EXPECT_EQ(changes, 3);
    queue->setActiveIndex(-2);
    EXPECT_EQ(queue->activeIndex(), 0);
    queue->setActiveIndex(std::nullopt);
    EXPECT_EQ(queue->activeIndex(), 0) << "an absent value leaves the flag";
    // The callback is told the value as it was asked for, not the entry it led to: 7 and -2 both
    // mean entry 0 but arrive as 7 and -2, and the absent value is told too although it changes no
    // flag.
    EXPECT_EQ(activeWrites(), (std::vector<std::optional<int>>{1, 7, -2, std::nullopt}));
    // Counted over the whole list, because a flag left behind on entry 1 wouldn't show in
    // activeIndex if that returns the first one it finds.
    int flagged = 0;
    for (const auto& i : items())
        flagged += i.active;
    EXPECT_EQ(flagged, 1);
}

TEST_F(QueueTest, ActiveIndexWriteOnEmptyListOnlyTells)
{
    queue->setActiveIndex(3);
    EXPECT_EQ(activeWrites(), (std::vector<std::optional<int>>{3}));
    // With no entries there is no flag to set or clear, so the write reaches the callback for the
    // active entry and counts as no change of the list.
    EXPECT_EQ(changes, 0);
}

// One step from a given start. An absent active means no entry is active beforehand, moved is what
// next or previous returns, and written is the value the callback gets, absent when the step must
// write nothing.
struct StepCase {
    const char* name;
    int count;
    std::optional<int> active;
    bool repeat;
    bool forward;
    bool moved;
    std::optional<int> written;
};

// GoogleTest finds this overload through the namespace of its argument and uses it to print a
// failing parameter, which would otherwise appear as raw bytes.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class UnshuffledSteps : public QueueTest, public ::testing::WithParamInterface<StepCase> { };

TEST_P(UnshuffledSteps, MoveTheActiveEntry)
{
    const StepCase& c = GetParam();
    QStringList list;
    for (int i = 0; i < c.count; ++i)
        list << QStringLiteral("/%1").arg(i);
    fillPaths(list);
    // Setting the start is itself a write of the active entry. The counters are cleared after it
    // so that the list checked below holds the step alone.
    if (c.active) {
        queue->setActiveIndex(*c.active);
        resetCounters();
    }
    queue->setRepeating(c.repeat);
    // The refused steps matter as much as the others: they return false and must leave no write
    // behind.
    EXPECT_EQ(c.forward ? queue->next() : queue->previous(), c.moved);
    const auto writes = activeWrites();
    if (c.written) {
        EXPECT_EQ(writes, (std::vector<std::optional<int>>{c.written}));
    } else {
        EXPECT_TRUE(writes.empty());
    }
}

// With repeat on, a step forward off the end goes to 0 and a step back off the start goes to count
// - 1. Having no active entry counts as being off either end. The rule isn't bent for an empty
// list: next writes 0 and previous writes 0 - 1 = -1, and both return true.
INSTANTIATE_TEST_SUITE_P(Table, UnshuffledSteps,
                         ::testing::Values(StepCase{"NextInside", 3, 0, false, true, true, 1},
                                           StepCase{"NextAtEnd", 3, 2, false, true, false, std::nullopt},
                                           StepCase{"NextAtEndRepeats", 3, 2, true, true, true, 0},
                                           StepCase{"NextWithoutActive", 3, std::nullopt, false, true, false, {}},
                                           StepCase{"NextWithoutActiveRepeats", 3, std::nullopt, true, true, true, 0},
                                           StepCase{"NextEmptyRepeats", 0, std::nullopt, true, true, true, 0},
                                           StepCase{"PreviousInside", 3, 2, false, false, true, 1},
                                           StepCase{"PreviousAtStart", 3, 0, false, false, false, {}},
                                           StepCase{"PreviousAtStartRepeats", 3, 0, true, false, true, 2},
                                           StepCase{"PreviousWithoutActiveRepeats", 3, std::nullopt, true, false, true,
                                                    2},
                                           StepCase{"PreviousEmptyRepeats", 0, std::nullopt, true, false, true, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueueTest, ShuffledStepsWalkAPermutationStartingAtTheActiveEntry)
{
    constexpr int n = 12;
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << QStringLiteral("/%1").arg(i);
    fillPaths(list);
    queue->setShuffle(true);
    EXPECT_FALSE(queue->next()) << "no order before an entry is active";

    // The shuffled order is built around the entry made active, which becomes its first element.
    // So the walk starts with 5 and eleven more steps reach the other entries.
    queue->setActiveIndex(5);
    std::vector<int> visited{5};
    for (int i = 1; i < n; ++i) {
        ASSERT_TRUE(queue->next());
        visited.push_back(*queue->activeIndex());
    }
    EXPECT_EQ(std::set<int>(visited.begin(), visited.end()).size(), size_t(n)) << "each entry once";
    EXPECT_FALSE(queue->next()) << "the end of the order, repeat off";
    EXPECT_EQ(*queue->activeIndex(), visited.back()) << "a refused step changes nothing";

    queue->setRepeating(true);
    // Wrapping goes round the same order again instead of drawing a new one: the step after 5 is
    // once more visited[1].
    ASSERT_TRUE(queue->next());
    EXPECT_EQ(*queue->activeIndex(), 5) << "wraps to the first element";
    ASSERT_TRUE(queue->next());
    EXPECT_EQ(*queue->activeIndex(), visited[1]);

    // The cursor stood on the second element, so one step back is 5 again. That is the start of
    // the order, where a further step back is refused until repeat is turned on and then leads to
    // the twelfth element.
    ASSERT_TRUE(queue->previous());
    EXPECT_EQ(*queue->activeIndex(), 5);
    queue->setRepeating(false);
    EXPECT_FALSE(queue->previous()) << "cursor 0, repeat off";
    queue->setRepeating(true);
    ASSERT_TRUE(queue->previous());
    EXPECT_EQ(*queue->activeIndex(), visited.back()) << "wraps to the last element";
}

TEST_F(QueueTest, FollowingTellsWhereTheStepsWouldGoAndMovesNothing)
{
    for (const bool shuffled : {false, true})
        for (const bool repeat : {false, true}) {
            SCOPED_TRACE(std::string(shuffled ? "shuffled" : "in order") + (repeat ? ", repeating" : ""));
            // The fill appends, so the entries of the round before have to go first; otherwise the
            // list would grow by five each time and index 3 would no longer be one step from the
            // end.
            queue->clear();
            fillPaths({QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c"), QStringLiteral("/d"),
                       QStringLiteral("/e")});
            queue->setActiveIndex(3);
            queue->setShuffle(shuffled);
            queue->setRepeating(repeat);
            resetCounters();
            std::vector<std::optional<int>> predicted;
            // Seven steps are more than the five entries, so the last predictions go past a full
            // round. In order and repeating, seven steps from 3 lead to (3 + 7) % 5 = 0.
            for (int steps = 1; steps <= 7; ++steps)
                predicted.push_back(queue->following(steps));
            EXPECT_EQ(queue->activeIndex(), 3);
            EXPECT_TRUE(activeWrites().empty()) << "nothing moved";
            // Element 1 is the prediction for two steps. In order without repeat, one step leads
            // from 3 to 4 and the second has nowhere to go. A shuffled order starts at the active
            // entry, so it still has four steps left.
            EXPECT_EQ(predicted[1].has_value(), shuffled || repeat) << "in order, 3 of 5 is one step from the end";
            EXPECT_EQ(predicted[6].has_value(), repeat);
            for (const std::optional<int>& expected : predicted) {
                // The real steps are now held against the predictions one by one. A refused step
                // has to match an absent prediction, and the walk ends there.
                const bool moved = queue->next();
                EXPECT_EQ(moved ? queue->activeIndex() : std::nullopt, expected);
                if (!moved)
                    break;
            }
        }
}

TEST_F(QueueTest, ShuffledOrdersDiffer)
{
    constexpr int n = 40;
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << QStringLiteral("/%1").arg(i);
    std::set<std::vector<int>> orders;
    for (int round = 0; round < 3; ++round) {
        // Clearing drops the order of the round before, so each round draws its own. The start is
        // entry 0 in all three, so that the orders can differ only in what follows it.
        queue->clear();
        fillPaths(list);
        queue->setShuffle(true);
        queue->setActiveIndex(0);
        std::vector<int> order;
        while (queue->next())
            order.push_back(*queue->activeIndex());
        // The start isn't recorded, so a full walk gives 39 of the 40 entries. A shorter one would
        // mean an order that skips some.
        EXPECT_EQ(order.size(), size_t(n - 1));
        orders.insert(order);
    }
    EXPECT_EQ(orders.size(), 3u) << "40! orders: three equal ones mean the generator is broken";
}

TEST_F(QueueTest, ClearDropsTheOrderAndARefillBuildsANewOne)
{
    fillPaths({"/a", "/b", "/c"});
    queue->setShuffle(true);
    queue->setActiveIndex(1);
    queue->clear();
    queue->add({"/x.mp3", "/y.mp3", "/z.mp3"});
    EXPECT_FALSE(queue->activeIndex().has_value()) << "adding to an empty list makes nothing active";
    EXPECT_FALSE(queue->next()) << "no active entry, no order";
    // Making an entry active is what builds the new order. It covers the three new entries and
    // nothing of the old list: 2 is in the set already, and two steps have to add the others.
    queue->setActiveIndex(2);
    std::set<int> seen{2};
    while (queue->next())
        seen.insert(*queue->activeIndex());
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(QueueTest, UpdateItemKeepsPathFlagsAndOffset)
{
    // The last two arguments are the length, 5, and the offset at which the entry begins, 60. The
    // update below may replace the first but not the second.
    auto entry = makeItem("/a", QStringLiteral("old"), 5, 60);
    entry.selected = true;
    fill({entry});
    queue->setActiveIndex(0);
    // An absent length isn't taken as leave it alone: it replaces the 5, and the entry has no
    // length afterwards.
    queue->updateItem(0, QStringLiteral("new"), std::nullopt);
    // The list has one entry, so index 3 is outside it and the update is dropped without touching
    // entry 0.
    queue->updateItem(3, QStringLiteral("dropped"), 1);
    const auto item = *queue->item(0);
    EXPECT_EQ(item.title, QStringLiteral("new"));
    EXPECT_FALSE(item.duration.has_value());
    EXPECT_EQ(item.beginOffset, 60);
    EXPECT_TRUE(item.selected);
    EXPECT_TRUE(item.active);
    EXPECT_EQ(item.path, "/a");
}

// ---- filling

class FillTest : public QueueTest {
protected:
    std::filesystem::path dir = makeTempDir("fill");
    // The content is a single byte because these tests look at names and kinds of files. Tag reads
    // are posted to the main loop, which they don't run, so the entries compared are as the
    // filling made them.
    void touch(const std::filesystem::path& p) { writeBytes(p, "x"); }
};

TEST_F(FillTest, FolderWalk)
{
    const auto music = dir / "music";
    touch(music / "a.mp3");
    // A playlist met inside a folder isn't opened and isn't listed, unlike one that is given
    // itself. The hidden file, the text file and the hidden folder after it are passed over too,
    // while UPPER.FLAC is taken because the case of the extension doesn't count.
    touch(music / "list.m3u");
    touch(music / ".hidden.mp3");
    touch(music / "notes.txt");
    touch(music / "UPPER.FLAC");
    touch(music / "sub" / "b.flac");
    touch(music / "sub" / "deeper" / "c.wav");
    touch(music / ".hiddendir" / "d.mp3");
    touch(music / "both.m3u8x");
    touch(dir / "elsewhere" / "e.mp3");
    // A link to a folder isn't followed, so e.mp3 must not show up beneath it. The link to the
    // file itself is listed, under the name of the link.
    std::filesystem::create_directory_symlink(dir / "elsewhere", music / "linked");
    std::filesystem::create_symlink(dir / "elsewhere" / "e.mp3", music / "link.mp3");
    // A named pipe with a music extension. It isn't a regular file and must be left out; opening
    // one to read would normally wait until someone writes to it.
    ASSERT_EQ(::mkfifo((music / "pipe.mp3").c_str(), 0600), 0);

    touch(music / "sub" / "Z.mp3");
    // The bytes are the UTF-8 form of é. By its bytes the name would sort after Z.mp3, but the
    // expected place is between deeper and Track 9.
    touch(music / "sub" / "\xc3\xa9.mp3");
    touch(music / "sub" / "track 10.mp3");
    touch(music / "sub" / "Track 9.mp3");
    queue->add({qpath(music)});
    EXPECT_EQ(paths(), QStringList({qpath(music / "a.mp3"), qpath(music / "both.m3u8x"), qpath(music / "link.mp3"),
                                    qpath(music / "sub" / "b.flac"), qpath(music / "sub" / "deeper" / "c.wav"),
                                    qpath(music / "sub" / "\xc3\xa9.mp3"), qpath(music / "sub" / "Track 9.mp3"),
                                    qpath(music / "sub" / "track 10.mp3"), qpath(music / "sub" / "Z.mp3"),
                                    qpath(music / "UPPER.FLAC")}))
        << "depth-first, each folder in the order of the sort by file name: either case side by side, accented "
           "letters beside their plain ones, numbers by value";
    // Ten files came in through one call, and the change is told once for the whole call.
    EXPECT_EQ(changes, 1);
    // The sort by file name puts one folder's files in the same order.
    QStringList inSub;
    // Compares the folder of each file, so c.wav in the folder below is left out and five names
    // remain.
    for (const QString& path : paths())
        if (QFileInfo(path).path() == qpath(music / "sub"))
            inSub << path;
    ASSERT_EQ(inSub.size(), 5) << inSub.join(u'|').toStdString();
    queue->clear();
    // Added in reverse, so that the right order afterwards can only come from the sort.
    queue->add(QStringList(inSub.rbegin(), inSub.rend()));
    queue->sort(Playlist::SortKey::fileName);
    EXPECT_EQ(paths(), inSub);
}

TEST_F(FillTest, FolderContentsFollowTheFolder)
{
    touch(dir / "w" / "1.mp3");
    touch(dir / "w" / "s" / "2.mp3");
    touch(dir / "w" / "s" / "t" / "3.mp3");
    // The folder's whole subtree, deeper levels included, goes in before the next path given,
    // although 1.mp3 lies in the folder above.
    queue->add({qpath(dir / "w" / "s"), qpath(dir / "w" / "1.mp3")});
    EXPECT_EQ(paths(), QStringList({qpath(dir / "w" / "s" / "2.mp3"), qpath(dir / "w" / "s" / "t" / "3.mp3"),
                                    qpath(dir / "w" / "1.mp3")}))
        << "paths are taken in the order given";
}

TEST_F(FillTest, AFolderListsItsCueSheetsTracksInsteadOfTheFilesTheyCut)
{
    const auto music = dir / "cues";
    // Both levels name a performer. A track with its own is shown with it, "P - One", while the
    // second track has none and is shown as "Two", without the performer of the album. The last
    // pair of digits in an INDEX counts frames, so 00:30:00 is 30 seconds.
    const QByteArray sheet = "PERFORMER \"Album Artist\"\nTITLE \"Album\"\nFILE \"whole.flac\" WAVE\n"
                             "  TRACK 01 AUDIO\n    TITLE \"One\"\n    PERFORMER \"P\"\n    INDEX 01 00:00:00\n"
                             "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 00:30:00\n";
    touch(music / "a.mp3");
    writeBytes(music / "album.cue", sheet);
    writeBytes(music / "album (copy).cue", sheet); // the same sheet again: passed over
    writeBytes(music / "broken.cue", "TRACK 01 AUDIO\n"); // unreadable: nothing, and nothing left out
    touch(music / "whole.flac");
    touch(music / "z.mp3");
    // This sheet lies one folder below the file it cuts. The file must still be missing from its
    // own folder's listing and appear as track "Zed" at the place of the sheet. It has no INDEX
    // line, so it begins at 0.
    writeBytes(music / "sub" / "disc.cue", "FILE \"../z.mp3\" MP3\nTRACK 05 AUDIO\nTITLE \"Zed\"\n");
    touch(music / "sub" / "other.flac");
    // A second way to the same sheet. Its track must not be listed twice.
    std::filesystem::create_symlink(music / "sub" / "disc.cue", music / "sub" / "link.cue");
    LogCapture log;
    queue->add({qpath(music)});
    const QString whole = qpath(music / "whole.flac");
    const auto got = items();
    // The first track's length is the distance to the next one, 30 - 0. The last track of a file
    // has no next one, and its length stays absent until the file is read.
    expectItems(got, {{qpath(music / "a.mp3")},
                      {whole, "P - One", 0, 30},
                      {whole, "Two", 30},
                      {qpath(music / "z.mp3"), "Zed", 0},
                      {qpath(music / "sub" / "other.flac")}});
    // Fatal, because the checks after it index up to the fourth entry.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[1].trackNumber, 1);
    EXPECT_EQ(got[3].trackNumber, 5);
    EXPECT_EQ(got[2].album, QStringLiteral("Album"));
    EXPECT_TRUE(log.containsError("Error reading CUE: ")) << "the broken sheet";
    EXPECT_EQ(changes, 1);

    // A sheet given itself gives its tracks as before, and a folder's sheet
    // may name a file outside the folder.
    queue->clear();
    queue->add({qpath(music / "album.cue"), qpath(music / "sub")});
    EXPECT_EQ(paths(), QStringList({whole, whole, qpath(music / "z.mp3"), qpath(music / "sub" / "other.flac")}));
}

TEST_F(FillTest, FilesStreamsAndPlaylists)
{
    const auto m3u = dir / "list.m3u";
    // The list names song.mp3 without a folder, so it's looked for beside the list. The address
    // has no #EXTINF line before it and takes its own text as title.
    writeBytes(m3u, "#EXTINF:10,From list\nsong.mp3\nhttp://radio.example/live\n");
    touch(dir / ".secret.mp3");
    const QString pls = QStringLiteral("http://radio.example/tune.pls");
    // Given paths are judged by their name: a file that doesn't exist goes in and .MP3 counts as
    // mp3, while the hidden file and the text file are dropped. Addresses are taken for http and
    // https only, whatever they end in, so the one ending in .pls becomes a stream entry and isn't
    // opened as a playlist.
    queue->add({qpath(m3u), qpath(dir / ".secret.mp3"), "/nowhere/missing.mp3", "/x/Loud.MP3", "/x/readme.txt",
                "http://radio.example/stream", "https://radio.example/file.mp3", pls, "ftp://h.example/x"});
    const auto got = items();
    expectItems(got, {{qpath(dir / "song.mp3"), "From list", {}, 10},
                      {"http://radio.example/live", "http://radio.example/live"},
                      {"/nowhere/missing.mp3"},
                      {"/x/Loud.MP3"},
                      {"http://radio.example/stream"},
                      {"https://radio.example/file.mp3"},
                      {pls}});
}

TEST_F(FillTest, SupportedExtensionWinsOverPlaylistForGivenFiles)
{
    touch(dir / "x.m3u8x");
    // Replaces the earlier set, so m3u8x is no longer supported and m3u is now both a supported
    // extension and a playlist's. Given itself, both.m3u has to go in as one entry, without
    // /inside.mp3.
    queue->setSupportedExtensions({"mp3", "m3u"});
    writeBytes(dir / "both.m3u", "/inside.mp3\n");
    queue->add({qpath(dir / "both.m3u")});
    EXPECT_EQ(paths(), QStringList({qpath(dir / "both.m3u")}));
    queue->clear();
    queue->add({qpath(dir)});
    EXPECT_EQ(paths(), QStringList()) << "inside a folder a playlist extension is skipped";
}

TEST_F(FillTest, Insert)
{
    // Position 5 lies past the end of the empty list, which means at the end. The same holds for
    // 99 further down.
    queue->insert({"/a.mp3", "/b.mp3"}, 5);
    EXPECT_EQ(paths(), QStringList({"/a.mp3", "/b.mp3"}));
    EXPECT_EQ(queue->activeIndex(), 0) << "inserting into an empty list makes the first new entry active";
    queue->insert({"/c.mp3"}, 1);
    queue->insert({"/d.mp3"}, 0);
    queue->insert({"/e.mp3"}, 99);
    EXPECT_EQ(paths(), QStringList({"/d.mp3", "/a.mp3", "/c.mp3", "/b.mp3", "/e.mp3"}));
    // /a.mp3 was made active at 0 and moved to 1 when /d.mp3 went in before it. The flag belongs
    // to the entry, not to the position.
    EXPECT_EQ(queue->activeIndex(), 1);
    // Only the first insert is told as a write. The later shift from 0 to 1 moves no flag from one
    // entry to another, so the callback stays silent.
    EXPECT_EQ(activeWrites(), (std::vector<std::optional<int>>{0}));
}

// ---- editing

std::vector<PlaylistItem> abcdWithSelection()
{
    // Titled, so the tag reads after the edits (files that don't exist)
    // change nothing shown and tell nothing.
    std::vector<PlaylistItem> v = {makeItem("/a", QStringLiteral("a")), makeItem("/b", QStringLiteral("b")),
                                   makeItem("/c", QStringLiteral("c")), makeItem("/d", QStringLiteral("d"))};
    // Entries 0 and 2 are selected, so removing and cropping leave two different halves of the
    // list.
    v[0].selected = v[2].selected = true;
    return v;
}

TEST_F(QueueTest, SwapItems)
{
    fillPaths({"/a", "/b", "/c"});
    queue->swapItems(0, 2);
    EXPECT_EQ(paths(), QStringList({"/c", "/b", "/a"}));
    queue->swapItems(1, 1);
    // 3 is the count and so just outside the list; -1 is outside at the other end. Both swaps are
    // refused and yet told.
    queue->swapItems(0, 3);
    queue->swapItems(-1, 0);
    EXPECT_EQ(paths(), QStringList({"/c", "/b", "/a"}));
    EXPECT_EQ(changes, 4) << "every swap tells once, also one that changes nothing";
}

TEST_F(QueueTest, RemoveAndCropSelected)
{
    fill(abcdWithSelection());
    queue->removeSelected();
    EXPECT_EQ(paths(), QStringList({"/b", "/d"}));
    queue->clear();
    fill(abcdWithSelection());
    queue->cropSelected();
    EXPECT_EQ(paths(), QStringList({"/a", "/c"}));
    // The count covers the crop alone, since the second fill set it back to zero after the removal
    // and the clearing.
    EXPECT_EQ(changes, 1);
}

TEST_F(QueueTest, ActiveEntryTravelsAndCanBeRemoved)
{
    fill(abcdWithSelection());
    queue->setActiveIndex(2);
    queue->reverseList();
    EXPECT_EQ(paths(), QStringList({"/d", "/c", "/b", "/a"}));
    // /c was active at 2 and is at 4 - 1 - 2 = 1 after the reversal.
    EXPECT_EQ(queue->activeIndex(), 1);
    queue->removeSelected();
    // /c is also selected and goes with the removal. No other entry takes over the flag.
    EXPECT_FALSE(queue->activeIndex().has_value());
}

TEST_F(QueueTest, RandomizeIsAPermutation)
{
    QStringList list;
    for (int i = 0; i < 50; ++i)
        list << QStringLiteral("/%1").arg(i);
    fillPaths(list);
    queue->randomize();
    QStringList got = paths();
    EXPECT_NE(got, list) << "50! orders";
    // Sorted as plain text, where "/10" comes before "/2". That does no harm, as both lists are
    // sorted alike and are compared only for holding the same entries.
    got.sort();
    list.sort();
    EXPECT_EQ(got, list);
    EXPECT_EQ(changes, 1);
}

TEST_F(QueueTest, SelectionCommandsTellPerEntry)
{
    fillPaths({"/a", "/b", "/c"});
    queue->deselectAll();
    drain();
    // No entry was selected, so none changes and nothing is told. The count follows entries that
    // change, not commands.
    EXPECT_EQ(changes, 0);
    queue->selectAll();
    drain();
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(queue->selectedIndexes(), (std::vector<int>{0, 1, 2}));
    queue->setSelected(false, 1);
    queue->setSelected(true, 9);
    drain();
    // Deselecting entry 1 adds one to the three before. Index 9 is outside the list and adds
    // nothing.
    EXPECT_EQ(changes, 4);
    queue->invertSelection();
    // This read waits for the edit, so the count after it is settled without a drain. Entries 0
    // and 2 were selected and 1 wasn't; all three flip, which makes 4 + 3 = 7, and deselecting the
    // one left gives 8.
    EXPECT_EQ(queue->selectedIndexes(), (std::vector<int>{1}));
    EXPECT_EQ(changes, 7);
    queue->deselectAll();
    EXPECT_FALSE(queue->selectedIndexes().has_value());
    EXPECT_EQ(changes, 8);
}

TEST_F(QueueTest, RebuildSelectedTitles)
{
    auto stream = makeItem("http://radio.example/live", QStringLiteral("Live"), 30);
    stream.selected = true;
    auto local = makeItem("/a.mp3", QStringLiteral("A"), 10);
    fill({stream, local});
    // The selected stream loses both its title and its length, while the local entry isn't
    // selected and keeps what it has.
    queue->rebuildSelectedTitles();
    const auto got = items();
    EXPECT_FALSE(got[0].title.has_value());
    EXPECT_FALSE(got[0].duration.has_value());
    EXPECT_EQ(got[1].title, QStringLiteral("A"));
    EXPECT_EQ(changes, 2);
}

TEST_F(QueueTest, RemoveMissingFiles)
{
    const auto dir = makeTempDir("missing");
    writeBytes(dir / "here.mp3", "x");
    std::filesystem::create_directory(dir / "folder");
    // Only gone.mp3 has to go. Addresses are kept without a look at the disk, whatever the case of
    // their scheme, and a folder counts as present because it exists.
    fillPaths({qpath(dir / "here.mp3"), qpath(dir / "gone.mp3"), "http://radio.example/live", qpath(dir / "folder"),
               "HTTPS://radio.example/x"});
    queue->removeMissingFiles();
    EXPECT_EQ(paths(), QStringList({qpath(dir / "here.mp3"), "http://radio.example/live", qpath(dir / "folder"),
                                    "HTTPS://radio.example/x"}));
}

struct SortCase {
    const char* name;
    Playlist::SortKey key;
    std::vector<PlaylistItem> input;
    QStringList expectedPaths;
};

void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

// An entry with its tags read: the fields it sorts by.
PlaylistItem tagged(const QString& path, std::optional<QString> title, std::optional<QString> artist = std::nullopt,
                    std::optional<QString> album = std::nullopt, std::optional<int> track = std::nullopt,
                    std::optional<int64_t> duration = std::nullopt)
{
    PlaylistItem item = makeItem(path, std::move(title), duration);
    item.artist = std::move(artist);
    item.album = std::move(album);
    item.trackNumber = track;
    // Marks the fields as already read, so the entry isn't waiting for its file. The paths in the
    // sort cases name no real files.
    item.tags = PlaylistItem::Tags::read;
    return item;
}

class Sorts : public QueueTest, public ::testing::WithParamInterface<SortCase> { };

// The cases hold in every locale: the letters and marks they use sort
// alike in all of them.
TEST_P(Sorts, AreStableAndInTheLibrarysCollation)
{
    const SortCase& c = GetParam();
    fill(c.input);
    // Each case checks two things: where the entries end up, and that entries with equal keys keep
    // the order they came in.
    queue->sort(c.key);
    EXPECT_EQ(paths(), c.expectedPaths);
    EXPECT_EQ(changes, 1);
}

using Key = Playlist::SortKey;

// An absent key sorts before any value. By code points V (86) would come before m (109), so
// "mystery_1" first shows a real collation. Track numbers count within an album: no album first,
// then A with no track, 2 and 10, then AB, then B. INT64_MAX beside -1 would overflow in a
// comparison made by subtracting.
INSTANTIATE_TEST_SUITE_P(
    Table, Sorts,
    ::testing::Values(
        SortCase{"TitlesIgnoreCase",
                 Key::title,
                 {makeItem("/1", "B"), makeItem("/2"), makeItem("/3", "a"), makeItem("/4", "C")},
                 {"/2", "/3", "/1", "/4"}},
        SortCase{"TheLibrarysOrderNotCodePoints",
                 Key::title,
                 {makeItem("/1", "Various Artists"), makeItem("/2", "mystery_1")},
                 {"/2", "/1"}},
        SortCase{"NumbersByValue",
                 Key::title,
                 {makeItem("/1", "track 10"), makeItem("/2", "Track 9"), makeItem("/3", "track 9b")},
                 {"/2", "/3", "/1"}},
        SortCase{"AccentsSitBesideTheirLettersAndComposedFormsAreEqual",
                 Key::title,
                 {makeItem("/1", QString::fromUtf8("e\u0301")), makeItem("/2", QString::fromUtf8("\u00e9")),
                  makeItem("/3", "f"), makeItem("/4", "d")},
                 {"/4", "/1", "/2", "/3"}},
        SortCase{"PrefixFirst", Key::title, {makeItem("/1", "ab"), makeItem("/2", "a")}, {"/2", "/1"}},
        SortCase{"FileNamesEqualKeepOrder",
                 Key::fileName,
                 {makeItem("/x/b.mp3"), makeItem("/a/b.mp3"), makeItem("/z/a.mp3")},
                 {"/z/a.mp3", "/x/b.mp3", "/a/b.mp3"}},
        SortCase{"FileNameOfStreamAndTrailingSlash",
                 Key::fileName,
                 {makeItem("http://radio.example/zz"), makeItem("/m/yy/"), makeItem("/m/xx")},
                 {"/m/xx", "/m/yy/", "http://radio.example/zz"}},
        SortCase{"WholePath", Key::path, {makeItem("/x/b.mp3"), makeItem("/a/b.mp3")}, {"/a/b.mp3", "/x/b.mp3"}},
        SortCase{"ByArtistNoneFirst",
                 Key::artist,
                 {tagged("/1", "x", "beta"), tagged("/2", "y"), tagged("/3", "z", "Alpha"), tagged("/4", "w", "beta")},
                 {"/2", "/3", "/1", "/4"}},
        SortCase{"ByAlbum",
                 Key::album,
                 {tagged("/1", "x", {}, "Zed"), tagged("/2", "y", {}, "abba"), tagged("/3", "z")},
                 {"/3", "/2", "/1"}},
        SortCase{"ByTrackNumberWithinAlbum",
                 Key::trackNumber,
                 {tagged("/b2", "x", {}, "B", 2), tagged("/a10", "x", {}, "A", 10), tagged("/a2", "x", {}, "A", 2),
                  tagged("/b1", "x", {}, "B", 1), tagged("/none3", "x", {}, {}, 3), tagged("/a-", "x", {}, "A"),
                  tagged("/ab1", "x", {}, "AB", 1)},
                 {"/none3", "/a-", "/a2", "/a10", "/ab1", "/b1", "/b2"}},
        SortCase{"ByLength",
                 Key::length,
                 {makeItem("/30", {}, 30), makeItem("/none"), makeItem("/5", {}, 5), makeItem("/neg", {}, -1),
                  makeItem("/big", {}, INT64_MAX)},
                 {"/none", "/neg", "/5", "/30", "/big"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Stands in for whoever deletes the files: the callback notes the indexes and paths it was asked
// about and returns the indexes in answer as deleted. No file is touched. A test has to fill in
// answer before it starts the removal.
class RemovalTest : public QueueTest {
protected:
    RemovalTest()
    {
        queue->setPhysicallyRemovedItemCallback([this](const std::map<int, QString>& map) {
            // The question has to arrive on the main thread. There it runs while a test processes
            // events, so asked and answer need no lock.
            EXPECT_TRUE(QThread::currentThread() == QCoreApplication::instance()->thread());
            asked.push_back(map);
            return answer;
        });
    }
    std::vector<std::map<int, QString>> asked;
    std::vector<int> answer;
};

TEST_F(RemovalTest, NothingSelectedAsksNobody)
{
    fillPaths({"/a", "/b"});
    queue->physicallyRemoveSelected();
    drain();
    // A question would reach the callback through the main loop, so the loop has to run once
    // before an empty list of questions proves anything.
    QCoreApplication::processEvents();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(changes, 0);
}

TEST_F(RemovalTest, DeletedFilesTakeEveryEntryOfThem)
{
    auto list = abcdWithSelection();
    list.push_back(makeItem("/a", QStringLiteral("a again")));
    fill(list);
    // Of the two files asked about, only /a is reported as deleted. So /c stays although it's
    // selected, and the entry at index 4 goes although it isn't, because it names the same file as
    // entry 0.
    answer = {0};
    queue->physicallyRemoveSelected();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.empty(); }));
    EXPECT_EQ(asked[0], (std::map<int, QString>{{0, "/a"}, {2, "/c"}}));
    EXPECT_EQ(paths(), QStringList({"/b", "/c", "/d"}));
    EXPECT_EQ(changes, 1);
}

TEST_F(RemovalTest, NothingDeletedKeepsTheList)
{
    fill(abcdWithSelection());
    // An empty answer means that no file was deleted, and then the selected entries stay in the
    // list too.
    answer = {};
    queue->physicallyRemoveSelected();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.empty(); }));
    EXPECT_EQ(paths(), QStringList({"/a", "/b", "/c", "/d"}));
}

// ---- saving

class SaveTest : public QueueTest {
protected:
    std::filesystem::path dir = makeTempDir("save");
};

TEST_F(SaveTest, FormatFollowsTheExtension)
{
    fill({makeItem(qpath(dir / "a.mp3"), QStringLiteral("A"), 5)});
    // The extension picks the format whatever its case. With false the file beside the list is
    // written by its name alone; the tests that pass true get whole paths.
    queue->savePlaylist(qpath(dir / "one.M3U8"), false);
    queue->savePlaylist(qpath(dir / "two.pls"), false);
    // The capture starts after the two saves that work, so the error can only come from the two
    // that don't. A sheet can be read but not written, and "four" has no extension to go by.
    LogCapture log;
    queue->savePlaylist(qpath(dir / "three.cue"), false);
    queue->savePlaylist(qpath(dir / "four"), false);
    // Saving runs on the queue, so the files can be looked at only after the drain.
    drain();
    EXPECT_EQ(readBytes(dir / "one.M3U8"), QByteArray("#EXTM3U\n#EXTINF:5,A\na.mp3\n"));
    EXPECT_EQ(readBytes(dir / "two.pls"), QByteArray("[playlist]\n\nFile1=a.mp3\nTitle1=A\nLength1=5\n\n"
                                                     "NumberOfEntries=1\nVersion=2"));
    EXPECT_FALSE(std::filesystem::exists(dir / "three.cue"));
    EXPECT_FALSE(std::filesystem::exists(dir / "four"));
    EXPECT_TRUE(log.containsError("Can't save playlist: "));
}

TEST_F(SaveTest, SaveSeesEveryEditBeforeIt)
{
    queue->savePlaylist(qpath(dir / "empty.m3u"), true);
    queue->add({"/x/a.mp3", "/x/b.mp3"});
    // Nothing is selected, so this removes nothing, and both entries have to be in the file saved
    // next.
    queue->removeSelected();
    queue->savePlaylist(qpath(dir / "full.m3u"), true);
    queue->clear();
    drain();
    EXPECT_EQ(readBytes(dir / "empty.m3u"), QByteArray("#EXTM3U\n"));
    // The save took the list as it stood at its turn, before the clearing. An absent length is
    // written as -1 and an absent title as empty text.
    EXPECT_EQ(readBytes(dir / "full.m3u"), QByteArray("#EXTM3U\n#EXTINF:-1,\n/x/a.mp3\n#EXTINF:-1,\n/x/b.mp3\n"));
}

TEST_F(SaveTest, AutosaveRoundTrip)
{
    const auto file = dir / "playlist.m3u";
    // The title holds a comma, the sign that also ends the length in an #EXTINF line, and has to
    // come back whole. The entry has length 5 and begins at 10.
    fill({makeItem("/x/a.mp3", QStringLiteral("A, the first"), 5, 10), makeItem("http://radio.example/live")});
    queue->savePlaylist(qpath(file), true);
    drain();
    PlaylistManager restored;
    restored.setSupportedExtensions({"mp3"});
    restored.add({qpath(file)});
    // The second manager has a queue of its own, so the snapshot is taken there; the fixture's
    // items() would read the wrong list.
    const auto got = restored.queue().sync([&] { return restored.snapshot(); });
    // The begin offset survives the trip as well. The stream had no title when it was saved and
    // comes back with its address as title.
    expectItems(got, {{"/x/a.mp3", "A, the first", 10, 5}, {"http://radio.example/live", "http://radio.example/live"}});
}

// ---- tags

class TagTest : public QueueTest {
protected:
    std::filesystem::path dir = makeTempDir("tags");

    // A copy of a short FLAC tone (made by the ffmpeg encoder), tagged
    // through the tag bridge.
    QString tagged(const std::string& name, std::optional<QString> artist, std::optional<QString> title,
                   std::optional<QString> album = std::nullopt, std::optional<int> track = std::nullopt)
    {
        // Static, so the two-second tone is made once and copied for each name. It's the source of
        // the length of 2 in the expectations below.
        static const std::filesystem::path base = AudioFixtures::tone("flac", 2.0);
        const auto path = dir / name;
        std::filesystem::copy_file(base, path, std::filesystem::copy_options::overwrite_existing);
        TagLibItem item;
        item.path = qpath(path);
        item.artist = artist;
        item.title = title;
        item.album = album;
        item.trackNumber = track;
        // A non-fatal check, since the fatal kind returns without a value and can't be used in a
        // function that gives back a string.
        EXPECT_TRUE(TagLibWrapper().saveItem(item));
        return qpath(path);
    }

    // Until every local entry's tags are read.
    bool waitForTitles()
    {
        // Waiting this way keeps the main loop running, which the tag reads need because they're
        // posted to it. Entries whose path starts with http don't hold up the wait, and an empty
        // list passes at once.
        return QTest::qWaitFor(
            [&] {
                for (const auto& i : items())
                    if (i.tags == PlaylistItem::Tags::pending && !i.path.startsWith(u"http"))
                        return false;
                return true;
            },
            20000);
    }
};

TEST_F(TagTest, TitlesAndDurationsComeFromTheTags)
{
    const QString both = tagged("both.flac", QStringLiteral("Artist"), QStringLiteral("Song"));
    const QString titleOnly = tagged("title.flac", std::nullopt, QStringLiteral("Lonely"));
    const QString artistOnly = tagged("artist.flac", QStringLiteral("Band"), std::nullopt);
    // Nothing in the tags, so the file name is shown instead. It has a dot inside to check that
    // only the last extension is cut off: "live.at home".
    const QString untagged = tagged("live.at home.flac", std::nullopt, std::nullopt);
    const QString broken = qpath(dir / "broken.flac");
    // Can't be read as audio: the name without its extension is shown, and there is no length.
    writeBytes(dir / "broken.flac", "not audio");
    queue->add({both, titleOnly, artistOnly, untagged, broken, "http://radio.example/live"});
    ASSERT_TRUE(waitForTitles());
    const auto got = items();
    expectItems(got, {{both, "Artist - Song", {}, 2},
                      {titleOnly, "Lonely", {}, 2},
                      {artistOnly, "Band", {}, 2},
                      {untagged, "live.at home", {}, 2},
                      {broken, "broken"},
                      {"http://radio.example/live"}});
}

TEST_F(TagTest, EntriesKeepTheTagsFieldsAndTheSavedQueueKeepsTheShownText)
{
    const QString full = tagged("full.flac", QStringLiteral("Artist"), QStringLiteral("Song"), QStringLiteral("Album"),
                                7);
    const QString titleOnly = tagged("title.flac", std::nullopt, QStringLiteral("Lonely"));
    queue->add({full, titleOnly});
    ASSERT_TRUE(waitForTitles());
    const auto got = items();
    ASSERT_EQ(got.size(), 2u);
    // The fields are kept apart as the file has them, and the joined text "Artist - Song" is made
    // only for showing and saving.
    EXPECT_EQ(got[0].tags, PlaylistItem::Tags::read);
    EXPECT_EQ(got[0].artist, QStringLiteral("Artist"));
    EXPECT_EQ(got[0].title, QStringLiteral("Song"));
    EXPECT_EQ(got[0].album, QStringLiteral("Album"));
    EXPECT_EQ(got[0].trackNumber, 7);
    EXPECT_EQ(got[0].duration, 2);
    EXPECT_FALSE(got[1].artist.has_value());
    EXPECT_EQ(got[1].title, QStringLiteral("Lonely"));
    // The autosaved queue's #EXTINF titles are the shown texts, by the
    // default template.
    const auto file = dir / "playlist.m3u";
    queue->savePlaylist(qpath(file), true);
    drain();
    EXPECT_EQ(readBytes(file),
              ("#EXTM3U\n#EXTINF:2,Artist - Song\n" + full + "\n#EXTINF:2,Lonely\n" + titleOnly + "\n").toUtf8());
}

TEST_F(TagTest, PlaylistFilesEntriesGetTheirTagsAndKeepTheirTitlesWhereTheFileCantTell)
{
    const QString song = tagged("song.flac", QStringLiteral("Björk"), QStringLiteral("Jóga"),
                                QStringLiteral("Homogenic"));
    const QString bare = tagged("bare.flac", std::nullopt, std::nullopt);
    const QString missing = qpath(dir / "missing.flac");
    // The lengths 99 and 98 are wrong on purpose for two-second files, so a length of 2 can only
    // come from the file. The third file doesn't exist, and there 97 and the given title have to
    // stay.
    writeBytes(dir / "list.m3u", "#EXTM3U\n#EXTINF:99,01 - Song One\nsong.flac\n#EXTINF:98,Bare Given\nbare.flac\n"
                                 "#EXTINF:97,Gone Given\nmissing.flac\n");
    writeBytes(dir / "list.pls", "[playlist]\nFile1=song.flac\nTitle1=From PLS\nLength1=50\nNumberOfEntries=1\n");
    queue->add({qpath(dir / "list.m3u"), qpath(dir / "list.pls")});
    ASSERT_TRUE(waitForTitles());
    const auto got = items();
    // The tags and the file's length replace what the list said; where the
    // file can't be read, or its tags name no one, the list's title stays.
    expectItems(got, {{song, "Björk - Jóga", {}, 2},
                      {bare, "Bare Given", {}, 2},
                      {missing, "Gone Given", {}, 97},
                      {song, "Björk - Jóga", {}, 2}});
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].album, QStringLiteral("Homogenic"));
    // An entry whose file can't be read still leaves the pending state. If it didn't, the wait
    // above would run into its time limit.
    EXPECT_EQ(got[2].tags, PlaylistItem::Tags::kept);
    EXPECT_EQ(queue->totalDuration(), 2 + 2 + 97 + 2);
    // Read once: a later edit asks for no file again.
    queue->reverseList();
    drain();
    // Checked after the drain, when the reversal has been applied and would have asked for any
    // reads it wanted.
    EXPECT_EQ(queue->summary().unreadCount, 0);
    EXPECT_EQ(queue->pendingTagReads(), 0);
}

TEST_F(TagTest, SheetTracksKeepTheirTitlesAndTheLastGetsTheRestOfTheFile)
{
    const auto album = dir / "album.flac";
    std::filesystem::copy_file(AudioFixtures::tone("flac", 10.0), album);
    const auto sheet = dir / "album.cue";
    // The third track begins at 7 seconds and 30 frames, and an offset holds whole seconds, so 7
    // is expected.
    writeBytes(sheet, "FILE \"album.flac\" WAVE\n"
                      "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
                      "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 00:03:00\n"
                      "  TRACK 03 AUDIO\n    TITLE \"Three\"\n    INDEX 01 00:07:30\n");
    queue->add({qpath(sheet)});
    // The first two lengths come from the sheet, 3 - 0 and 7 - 3. The last needs the length of the
    // file, 10 - 7 = 3, so it's the one that is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return items().size() == 3 && items()[2].duration.has_value(); }, 20000));
    const auto got = items();
    expectItems(got, {{qpath(album), "One", 0, 3}, {qpath(album), "Two", 3, 4}, {qpath(album), "Three", 7, 3}});
}

TEST_F(TagTest, ExplicitIndexesAreReadWhateverTheyHold)
{
    const QString a = tagged("a.flac", QStringLiteral("X"), QStringLiteral("Fresh"));
    // Entry 0 already has a title and a length, both wrong, and naming its index has to replace
    // them. Entry 1 isn't named and stays as it is.
    fill({makeItem(a, QStringLiteral("Stale"), 99), makeItem("/nowhere.flac", QStringLiteral("Keep"))});
    queue->readTags(std::vector<int>{0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(items()[0]) == QStringLiteral("X - Fresh"); }, 20000));
    EXPECT_EQ(items()[0].artist, QStringLiteral("X"));
    EXPECT_EQ(items()[0].title, QStringLiteral("Fresh"));
    EXPECT_EQ(items()[0].duration, 2);
    EXPECT_EQ(items()[1].title, QStringLiteral("Keep"));
}

TEST_F(TagTest, ResultsLandOnTheirOwnEntriesWhileTheListMoves)
{
    QStringList files;
    // The number in the file name is the number in its title, so each entry can later be checked
    // against its own path wherever it ended up.
    for (int i = 0; i < 40; ++i)
        files << tagged("f" + std::to_string(i) + ".flac", QStringLiteral("A"), QStringLiteral("T%1").arg(i));
    std::vector<PlaylistItem> list;
    for (const QString& f : files)
        list.push_back(makeItem(f));
    fill(list);
    // Reorder the list again and again while the reads run, so results
    // arrive for indexes that other entries hold by then.
    for (int round = 0; round < 60; ++round) {
        // Asked again in each round, so new reads keep starting while earlier ones are still under
        // way.
        queue->readTags(std::nullopt);
        if (round % 3 == 0)
            queue->reverseList();
        else if (round % 3 == 1)
            queue->randomize();
        else
            queue->swapItems(0, 39);
        // Lets the main loop take up the reads posted so far, so that they run among the
        // reorderings and not all after them.
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitForTitles());
    for (const auto& item : items()) {
        // Takes the number back out of the path: "f17.flac" becomes "17.flac" and then "17", so
        // the text expected is "A - T17". A result that landed on another entry would show another
        // number.
        const QString n = item.path.section(u'/', -1).mid(1).section(u'.', 0, 0);
        EXPECT_EQ(shown(item), QStringLiteral("A - T") + n) << item.path.toStdString();
    }
}

TEST_F(TagTest, AQueueGoneBeforeItsTagReadsStartLeavesTheNextQueueAlone)
{
    const QString song = tagged("gone.flac", QStringLiteral("A"), QStringLiteral("T"));
    queue->add({song, song, song, song});
    // After the drain the entries are in and their reads are counted as pending, which the next
    // check relies on.
    drain();
    // The reads are posted to the main loop, which hasn't run since.
    ASSERT_GT(queue->pendingTagReads(), 0);
    queue.reset();
    // A new queue (where the allocator puts it, often the same place), then
    // the main loop runs what the gone one posted: nothing of it may count
    // for the new one.
    queue = std::make_unique<PlaylistManager>();
    // Runs whatever the destroyed queue left in the main loop. If that still counted for a queue
    // at the same address, the pending reads of the new one would no longer be zero.
    QCoreApplication::processEvents();
    EXPECT_EQ(queue->pendingTagReads(), 0);
}

TEST_F(TagTest, ClearingTheQueueWhileTagsAreReadIsSafe)
{
    QStringList files;
    for (int i = 0; i < 8; ++i)
        files << tagged("c" + std::to_string(i) + ".flac", QStringLiteral("A"), QStringLiteral("T"));
    queue->add(files);
    // Index 0 held the first file and soon holds the fourth, so a late result for a dropped entry
    // has an index that exists again but belongs to another.
    queue->clear();
    queue->add({files[3]});
    ASSERT_TRUE(waitForTitles());
    EXPECT_EQ(queue->count(), 1);
    queue.reset(); // with work possibly still queued
    // Gives work that was posted before the queue went away its chance to run, which must not
    // reach into the destroyed queue.
    QCoreApplication::processEvents();
}

} // namespace
} // namespace kavio::test
