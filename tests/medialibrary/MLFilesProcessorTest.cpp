// SPDX-License-Identifier: GPL-3.0-or-later
#include "MLTestSupport.h"

#include "medialibrary/MLDatabase.h"
#include "medialibrary/MLFilesProcessor.h"
#include "medialibrary/MLPlaylistRepository.h"
#include "medialibrary/MLTracksRepository.h"
#include "platform/UtilityPool.h"
#include "support/TestEnvironment.h"
#include "tags/TagLibWrapper.h"
#include "fixtures/audio/AudioFixtures.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kavio {
namespace {

namespace fs = std::filesystem;

// Turns audio files into track records and checks the result in two ways. Some tests read real
// files through the default reader; the queue tests hand the processor a reader function of their
// own, which lets them hold reads, count them and look at the threads they run on. A held read
// keeps its call from returning, so those tests wait for reads to start, act, open the gate, and
// join the calling thread last. The final test adds a database, with one thread importing while
// another edits playlists.
QUrl fileUrl(const fs::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())); }

QString qpath(const fs::path& path) { return QString::fromStdString(path.string()); }

using test::AudioFixtures;

// A tag the fixture does not list becomes nullopt, so comparing with it also demands that the
// reader leaves the field unset rather than filling in an empty string.
std::optional<QString> expectedTag(const AudioFixtures::Fixture& fixture, const char* key)
{
    const auto it = fixture.expected.find(key);
    if (it == fixture.expected.end())
        return std::nullopt;
    return QString::fromStdString(it->second);
}

TEST(MLFilesProcessor, ReadsRealFilesIntoNewTracks)
{
    MLFilesProcessor processor;
    EXPECT_TRUE(processor.processUrls({}).empty());

    QList<QUrl> urls;
    // Keyed by path because each result is looked up by its own path; the test does not count on
    // results coming back in the order of the urls.
    std::map<QString, const AudioFixtures::Fixture*> fixtures;
    for (const std::string& name : AudioFixtures::names(AudioFixtures::Kind::Tagged)) {
        const fs::path path = AudioFixtures::path(name);
        urls << fileUrl(path);
        fixtures[qpath(path)] = &AudioFixtures::fixture(name);
    }
    // Without this floor a missing or shrunken fixture set would leave the loop below with little
    // or nothing to check, and the test would still pass.
    ASSERT_GE(urls.size(), 9);

    // One second of slack, so an addedAt cut to whole seconds still compares as not earlier than
    // the start.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const auto items = processor.processUrls(urls);
    ASSERT_EQ(items.size(), static_cast<std::size_t>(urls.size()));
    std::set<QString> seen;
    for (const MLTrackItem& item : items) {
        SCOPED_TRACE(item.filePath.toStdString());
        // This has to stop the test before the lookup below: operator[] on an unknown path would
        // insert a null pointer, which is then dereferenced.
        ASSERT_TRUE(fixtures.count(item.filePath));
        const AudioFixtures::Fixture& fixture = *fixtures[item.filePath];
        seen.insert(item.filePath);
        EXPECT_EQ(item.trackId, 0);
        EXPECT_EQ(item.mediaType, QString::fromStdString(fixture.format).toUpper());
        EXPECT_EQ(item.title, expectedTag(fixture, "TITLE"));
        EXPECT_EQ(item.artist, expectedTag(fixture, "ARTIST"));
        EXPECT_EQ(item.album, expectedTag(fixture, "ALBUM"));
        EXPECT_EQ(item.genre, expectedTag(fixture, "GENRE"));
        // The cast drops any fraction of the fixture's length, so the expected duration is in
        // whole seconds, rounded down.
        EXPECT_EQ(item.duration, static_cast<std::int64_t>(fixture.seconds));
        // A fixture sample rate of 0 means that no frequency is expected, not a frequency of 0.
        EXPECT_EQ(item.frequency.has_value(), fixture.sampleRate > 0);
        EXPECT_FALSE(item.playCount);
        EXPECT_FALSE(item.rating);
        EXPECT_FALSE(item.lastPlayed);
        EXPECT_GE(item.addedAt, before);
        EXPECT_EQ(item.addedAt, item.updatedAt);
    }
    // Equal sizes mean no path came twice. Together with the count and the lookup above, every url
    // has exactly one record.
    EXPECT_EQ(seen.size(), items.size());

    // This fixture covers the numbering fields the loop leaves out: track 3 of 12 and disc 1 of 2
    // must arrive as four separate numbers.
    const auto v24 = std::find_if(items.begin(), items.end(),
                                  [](const auto& i) { return i.filePath.endsWith("tagged-v24.mp3"); });
    ASSERT_NE(v24, items.end());
    EXPECT_EQ(v24->track, 3);
    EXPECT_EQ(v24->tracks, 12);
    EXPECT_EQ(v24->disc, 1);
    EXPECT_EQ(v24->discs, 2);
    EXPECT_EQ(v24->year, "2001-02-03");
    EXPECT_EQ(v24->comment, "A comment");
    EXPECT_TRUE(v24->bitrate);
}

TEST(MLFilesProcessorQueue, MediaTypeIsTheExtensionInCapitals)
{
    struct Case {
        const char* path;
        const char* type;
    };
    // Only a dot inside the file name counts, and only the last one: x.tar.Mp3 gives MP3, while
    // the dot in a.dir gives nothing. A leading dot or a trailing one makes no extension either.
    // The last case turns a small e with acute into its capital, so capitals are not limited to
    // ASCII.
    const Case cases[] = {{"/a/song.flac", "FLAC"},
                          {"/a/song", ""},
                          {"/a.dir/song", ""},
                          {"/a/x.tar.Mp3", "MP3"},
                          {"/a/trailing.", ""},
                          {"/a/.hidden", ""},
                          {"/a/caf\xC3\xA9.\xC3\xA9x", "\xC3\x89X"}};
    for (const Case& c : cases)
        EXPECT_EQ(MLFilesProcessor::mediaTypeOfPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.type)) << c.path;
}

TEST(MLFilesProcessor, BrokenFileSetIsImported)
{
    QList<QUrl> urls;
    for (const std::string& name : AudioFixtures::names(AudioFixtures::Kind::Broken))
        urls << fileUrl(AudioFixtures::path(name));
    ASSERT_FALSE(urls.isEmpty());
    // Paths no reader should open or wait on.
    const fs::path odd = test::makeTempDir("odd");
    // A directory whose name looks like audio: the extension alone must not lead to a read.
    fs::create_directory(odd / "folder.mp3");
    // Opening a FIFO for reading normally blocks until something opens it for writing. Nothing
    // here does, so a reader that opened it plainly would hang the test.
    ASSERT_EQ(::mkfifo((odd / "fifo.mp3").c_str(), 0600), 0);
    std::ofstream(odd / "noextension") << "plain text";
    urls << fileUrl(odd / "folder.mp3") << fileUrl(odd / "fifo.mp3") << fileUrl(odd / "noextension")
         << fileUrl(odd / "missing.flac");
    // These paths must yield a record with nothing but path and media type. The other broken
    // fixtures may still give up some tags, so they are checked only for their path and type.
    const std::set<QString> unreadable{qpath(AudioFixtures::path("broken-text.mp3")),
                                       qpath(AudioFixtures::path("broken-empty.flac")),
                                       qpath(odd / "folder.mp3"),
                                       qpath(odd / "fifo.mp3"),
                                       qpath(odd / "noextension"),
                                       qpath(odd / "missing.flac")};

    MLFilesProcessor processor;
    const auto items = processor.processUrls(urls);
    // A file that cannot be read still gets its record; failing to read is no reason to drop it
    // from the import.
    ASSERT_EQ(items.size(), static_cast<std::size_t>(urls.size()));
    std::set<QString> seen;
    for (const auto& item : items) {
        SCOPED_TRACE(item.filePath.toStdString());
        seen.insert(item.filePath);
        EXPECT_EQ(item.mediaType, MLFilesProcessor::mediaTypeOfPath(item.filePath));
        if (unreadable.count(item.filePath)) {
            EXPECT_EQ(item.duration, 0);
            EXPECT_FALSE(item.title);
            EXPECT_FALSE(item.artist);
            EXPECT_FALSE(item.bitrate);
        }
    }
    EXPECT_EQ(seen.size(), items.size());

    // The whole set goes into the library.
    MLDatabase database(test::newLibraryPath());
    database.tracks().saveTracks(items, false);
    // Sorting by title must not lose the records that have none, so the listing is as long as the
    // import.
    EXPECT_EQ(database.tracks().fetchTracks(std::nullopt, {}, MLSortType::title, true).size(), items.size());
}

TEST(MLFilesProcessor, ReadingAgainKeepsIdAndMediaType)
{
    const fs::path dir = test::makeTempDir("reread");
    AudioFixtures::copy("tagged-v24.mp3", dir, "song.mp3");
    MLFilesProcessor processor;
    MLTrackItem stored = processor.processUrls({fileUrl(dir / "song.mp3")}).at(0);
    // The id and the media type are values no read of this file would produce: its extension alone
    // would give MP3. Finding them afterwards shows they came from the record passed in.
    stored.trackId = 42;
    stored.mediaType = "KEPT";
    // A moment in 1970 lies far enough back that a fresh timestamp compares as later without the
    // test having to wait.
    stored.addedAt = QDateTime::fromSecsSinceEpoch(1000);
    stored.updatedAt = stored.addedAt;

    TagLibWrapper wrapper;
    // The existing tags are read first and then changed, so that saving writes the album back
    // along with the two new values.
    TagLibItem tags = wrapper.getItemInfo(qpath(dir / "song.mp3"));
    tags.title = "Retitled";
    tags.artist = "Someone Else";
    ASSERT_TRUE(wrapper.saveItem(tags));

    // The second read takes id and media type from the stored record and the tags from the file.
    // Both timestamps are renewed, addedAt included.
    const auto again = processor.processItems({stored});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].trackId, 42);
    EXPECT_EQ(again[0].mediaType, "KEPT");
    EXPECT_EQ(again[0].title, "Retitled");
    EXPECT_EQ(again[0].artist, "Someone Else");
    EXPECT_EQ(again[0].album, "Album");
    EXPECT_GT(again[0].addedAt, stored.addedAt);
    EXPECT_GT(again[0].updatedAt, stored.updatedAt);
}

// A reader that holds its first reads at a gate, so a test controls which
// reads have started when it cancels.
struct GatedReader {
    // Guards every field below. The tests read started and maxRunning without it only after
    // joining the threads whose calls made the reads.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<QString> started;
    int running = 0;
    int maxRunning = 0;
    bool open = false;

    // Records the path and the number of reads inside, then blocks until the gate opens. Waiting
    // gives up the mutex, so further reads can enter and be counted; maxRunning is therefore the
    // most reads that were in here at once. Once the gate is open, reads pass straight through.
    TagLibItem read(const QString& path)
    {
        std::unique_lock lock(mutex);
        started.push_back(path);
        maxRunning = std::max(maxRunning, ++running);
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
        --running;
        TagLibItem item;
        item.path = path;
        item.title = "read";
        return item;
    }
    // Waits without a deadline. While the gate is shut, no more reads can start than the processor
    // runs at once, so a larger count would wait forever.
    void waitForStarted(std::size_t count)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started.size() >= count; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        // The gate stays open from here on, which is what lets a later call on the same processor
        // finish without another release.
        open = true;
        changed.notify_all();
    }
};

// On Linux this directory has one entry per thread of the process, named by thread id. Two
// snapshots compared show which threads were added in between.
std::set<std::string> threadIds()
{
    std::set<std::string> ids;
    for (const auto& entry : fs::directory_iterator("/proc/self/task"))
        ids.insert(entry.path().filename().string());
    return ids;
}

// Linux keeps the nice value per thread, and PRIO_PROCESS with a thread id addresses that one
// thread, so this gives the priority of whichever thread calls it.
int ownNice() { return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); }

// A processor that is made and never asked keeps no thread; the first
// call, here from a thread of low priority as an import's is, makes them
// at the priority of the process's own threads.
TEST(MLFilesProcessorQueue, StartsItsThreadsWithTheFirstCallAtTheProcessPriority)
{
    // The reader runs on the processor's threads, possibly two at once, so adding to readNice
    // needs the lock.
    std::mutex mutex;
    std::vector<int> readNice;
    UtilityPool::width(); // the program's thread pools exist before any library opens
    const std::set<std::string> before = threadIds();
    MLFilesProcessor processor([&](const QString& path) {
        std::lock_guard lock(mutex);
        readNice.push_back(ownNice());
        TagLibItem item;
        item.path = path;
        return item;
    });
    EXPECT_EQ(threadIds(), before);

    const int mainNice = ownNice();
    std::vector<MLTrackItem> read;
    std::thread caller([&] {
        // A new thread inherits the nice value of the thread that creates it. With the main thread
        // at 0 this caller runs at 10, and threads it starts would begin at 10 too, yet the reads
        // must report 0. Raising the value needs no privilege.
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), mainNice + 10);
        read = processor.processUrls(
            {QUrl::fromLocalFile("/nonexistent/a.mp3"), QUrl::fromLocalFile("/nonexistent/b.flac")});
    });
    caller.join();
    ASSERT_EQ(read.size(), 2u);
    ASSERT_EQ(readNice.size(), 2u);
    EXPECT_EQ(readNice[0], mainNice);
    EXPECT_EQ(readNice[1], mainNice);
    std::set<std::string> added;
    const std::set<std::string> after = threadIds();
    // The caller has been joined and is gone by now, so it cannot make up the count. The processor
    // is still alive, and its threads must be too.
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::inserter(added, added.end()));
    EXPECT_GE(added.size(), static_cast<std::size_t>(MLFilesProcessor::maxConcurrentReads));
}

TEST(MLFilesProcessorQueue, CancellingKeepsOnlyTheReadsThatHadStarted)
{
    // Declared before the processor, so it is destroyed after it: the reader function holds a
    // reference to the gate.
    GatedReader gate;
    MLFilesProcessor processor([&](const QString& path) { return gate.read(path); });
    QList<QUrl> urls;
    for (int i = 0; i < 20; ++i)
        urls << QUrl::fromLocalFile(QString("/virtual/%1.mp3").arg(i));

    std::vector<MLTrackItem> result;
    std::thread importer([&] { result = processor.processUrls(urls); });
    // The order of these steps fixes the outcome. Every slot is held by a read before the cancel,
    // and the gate opens only afterwards; opened earlier, finished reads would let others start
    // and the count would vary.
    gate.waitForStarted(MLFilesProcessor::maxConcurrentReads);
    processor.cancel();
    gate.release();
    importer.join();

    EXPECT_EQ(gate.maxRunning, MLFilesProcessor::maxConcurrentReads);
    ASSERT_EQ(gate.started.size(), static_cast<std::size_t>(MLFilesProcessor::maxConcurrentReads));
    // Reads already under way are still delivered after a cancel, while the paths that had not
    // started give no record at all.
    ASSERT_EQ(result.size(), gate.started.size());
    std::set<QString> started(gate.started.begin(), gate.started.end());
    for (const auto& item : result)
        EXPECT_TRUE(started.count(item.filePath)) << item.filePath.toStdString();

    // A call after the cancel reads everything.
    const auto later = processor.processUrls(urls);
    EXPECT_EQ(later.size(), 20u);
}

TEST(MLFilesProcessorQueue, TwoCallsShareTheLimitAndKeepTheirLists)
{
    GatedReader gate;
    MLFilesProcessor processor([&](const QString& path) { return gate.read(path); });
    // The directory in each path tells which call it belongs to, so a record delivered to the
    // wrong caller shows up below.
    QList<QUrl> first, second;
    for (int i = 0; i < 10; ++i) {
        first << QUrl::fromLocalFile(QString("/first/%1.mp3").arg(i));
        second << QUrl::fromLocalFile(QString("/second/%1.mp3").arg(i));
    }
    std::vector<MLTrackItem> a, b;
    std::thread ta([&] { a = processor.processUrls(first); });
    std::thread tb([&] { b = processor.processUrls(second); });
    gate.waitForStarted(MLFilesProcessor::maxConcurrentReads);
    gate.release();
    ta.join();
    tb.join();
    // The limit belongs to the processor and not to the call: two calls at once may not double the
    // number of running reads.
    EXPECT_LE(gate.maxRunning, MLFilesProcessor::maxConcurrentReads);
    ASSERT_EQ(a.size(), 10u);
    ASSERT_EQ(b.size(), 10u);
    for (const auto& item : a)
        EXPECT_TRUE(item.filePath.startsWith("/first/"));
    for (const auto& item : b)
        EXPECT_TRUE(item.filePath.startsWith("/second/"));
}

// Batches of an import come while reads still go on: the first one before
// a held read has ended, each within its bounds (a few records at the least
// but for the last, the batch size at the most), every file in one of them
// exactly once.
TEST(MLFilesProcessorQueue, BatchesComeWhileTheReadsGoOn)
{
    struct Case {
        int files;
        int held; // files from this index on are read only once the first batch was handled
        std::size_t batchSize;
    };
    // With 1500 files and batches of 2048 no batch can fill up, so the first must come early, from
    // at most 700 free reads. Batches of 50 do fill before the hold at 500. With 130 files, 70
    // free reads are just enough for a batch of 64. In the last case index 1 is never reached, and
    // the single record is the last batch, which may be small.
    const Case cases[] = {{1500, 700, 2048}, {1000, 500, 50}, {130, 70, 64}, {1, 1, 2048}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.files << " files, batches of " << c.batchSize);
        std::mutex mutex;
        std::condition_variable changed;
        bool handled = false;
        MLFilesProcessor processor([&](const QString& path) {
            // The last part of the path is the file's index: /batches/700 gives 700, the first
            // held read of the first case.
            if (path.section('/', -1).toInt() >= c.held) {
                // The deadline only keeps a failing run from hanging.
                std::unique_lock lock(mutex);
                changed.wait_for(lock, std::chrono::seconds(30), [&] { return handled; });
            }
            TagLibItem item;
            item.path = path;
            return item;
        });
        QStringList paths;
        for (int i = 0; i < c.files; ++i)
            paths << QString("/batches/%1").arg(i);
        std::vector<std::size_t> sizes;
        std::set<QString> seen;
        // The handler changes sizes and seen without a lock, so the test counts on batches being
        // handed over one at a time, and all of them before processPaths returns.
        processor.processPaths(paths, c.batchSize, [&](std::vector<MLTrackItem> batch) {
            sizes.push_back(batch.size());
            for (const auto& item : batch)
                EXPECT_TRUE(seen.insert(item.filePath).second) << item.filePath.toStdString();
            if (sizes.size() == 1) {
                // Setting the flag under the mutex keeps a reader from missing the wake-up between
                // testing the flag and going to sleep.
                std::lock_guard lock(mutex);
                handled = true;
                changed.notify_all();
            }
        });
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.files));
        ASSERT_FALSE(sizes.empty());
        // The first batch came while the held reads waited for it.
        EXPECT_LE(sizes[0], static_cast<std::size_t>(c.held));
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            EXPECT_LE(sizes[i], c.batchSize);
            EXPECT_GE(sizes[i], 1u);
            if (i + 1 < sizes.size()) {
                // The last batch is exempt because it takes what is left. A batch size below
                // fewestInBatch lowers the floor to that size, since a batch cannot be fuller than
                // full.
                EXPECT_GE(sizes[i], std::min(c.batchSize, MLFilesProcessor::fewestInBatch)) << "batch " << i;
            }
        }
    }
}

// A second import that starts while the first still has reads to start
// gets its turns at once: the reads of both start alternately, rather than
// the second's waiting until every read of the first has started.
TEST(MLFilesProcessorQueue, ASecondCallTakesTurnsWithTheFirst)
{
    GatedReader gate;
    MLFilesProcessor processor([&](const QString& path) { return gate.read(path); });
    QList<QUrl> first, second;
    for (int i = 0; i < 40; ++i) {
        first << QUrl::fromLocalFile(QString("/first/%1.mp3").arg(i));
        second << QUrl::fromLocalFile(QString("/second/%1.mp3").arg(i));
    }
    std::vector<MLTrackItem> a, b;
    std::thread ta([&] { a = processor.processUrls(first); });
    gate.waitForStarted(MLFilesProcessor::maxConcurrentReads);
    // The first call holds every thread and still has reads waiting, so it counts; the second has
    // not been made yet.
    EXPECT_EQ(processor.callsWithReadsToStart(), 1u);
    std::thread tb([&] { b = processor.processUrls(second); });
    // Every thread is held by the first call; the second is queued beside it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Nothing signals that a call has been queued, so the test polls. The deadline ends the loop
    // if the second call never appears.
    while (processor.callsWithReadsToStart() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(processor.callsWithReadsToStart(), 2u);
    // Opened only once both calls are queued, so every read taken from here on is a choice between
    // the two.
    gate.release();
    ta.join();
    tb.join();
    EXPECT_EQ(processor.callsWithReadsToStart(), 0u);
    ASSERT_EQ(a.size(), 40u);
    ASSERT_EQ(b.size(), 40u);

    // The reads are taken in turn; a read records its start a little after
    // it was taken, which can shift its place among the others by at most
    // as many reads as there are threads.
    const auto& started = gate.started;
    ASSERT_EQ(started.size(), 80u);
    const std::size_t held = MLFilesProcessor::maxConcurrentReads;
    // These reads started before the second call was made, so they can only be the first's.
    for (std::size_t i = 0; i < held; ++i)
        EXPECT_TRUE(started[i].startsWith("/first/")) << started[i].toStdString();
    // The window is the 16 starts after the held ones. Strict turns would give each call 8 of
    // them; the bounds 4 and 12 allow 4 to have shifted either way.
    const auto ofSecond = std::count_if(started.begin() + held, started.begin() + held + 16,
                                        [](const QString& path) { return path.startsWith("/second/"); });
    EXPECT_GE(ofSecond, 4) << "the second call waited behind the first";
    EXPECT_LE(ofSecond, 12) << "the first call waited behind the second";
}

// The import thread reads files and saves them while the main thread edits
// playlists on the same library: no failed BEGIN, no lost row, no race.
TEST(MLFilesProcessor, ImportThreadAndPlaylistEditsShareTheLibrary)
{
    MLDatabase database(test::newLibraryPath());
    database.tracks().saveTracks(
        {test::makeTrack("/seed/1.mp3", "seed one"), test::makeTrack("/seed/2.mp3", "seed two")}, false);
    const auto seeds = database.tracks().fetchTracks(std::nullopt, {}, MLSortType::title, true);
    ASSERT_EQ(seeds.size(), 2u);

    const fs::path dir = test::makeTempDir("many");
    QList<QUrl> urls;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "copy" + std::to_string(i) + (i % 2 ? ".mp3" : ".flac");
        urls << fileUrl(AudioFixtures::copy(i % 2 ? "tagged-v24.mp3" : "tagged.flac", dir, name));
    }

    test::LogCapture capture;
    MLFilesProcessor processor;
    std::atomic<bool> importing{true};
    std::thread importer([&] {
        for (int round = 0; round < 4; ++round) {
            // Round 2 takes urls 20 to 29; the four rounds together cover all 40 without overlap.
            const auto items = processor.processUrls(urls.mid(round * 10, 10));
            database.tracks().saveTracks(items, false);
        }
        importing = false;
    });
    int edits = 0;
    std::vector<std::int64_t> created;
    // Goes on until the import has ended and at least 20 edits are done, so a quick import does
    // not leave the playlist side almost untested.
    while (importing || edits < 20) {
        const auto id = database.playlists().createPlaylist(QString("List %1").arg(edits),
                                                            {seeds[0].trackId, seeds[1].trackId}, {});
        created.push_back(id);
        auto items = database.playlists().playlistItems(id);
        // The entries were created in the order of the seeds; after this, seeds[1] stands first,
        // which the final loop checks.
        std::reverse(items.begin(), items.end());
        database.playlists().updatePositions(items);
        database.transaction([&] { database.playlists().insertItems(id, {}, {"/bare.mp3"}); });
        database.tracks().fetchTracks(QString("one"), {}, MLSortType::artist, false);
        ++edits;
    }
    importer.join();

    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(capture.entries().empty()) << capture.entries().front().message;
    // Two seeds and 40 imported copies. The bare path put into each playlist adds no track.
    EXPECT_EQ(database.tracks().fetchTracks(std::nullopt, {}, MLSortType::title, true).size(), 42u);
    const auto lists = database.playlists().allPlaylists();
    ASSERT_EQ(lists.size(), created.size());
    std::set<std::int64_t> ids(created.begin(), created.end());
    EXPECT_EQ(ids.size(), created.size()); // every new id is its own
    for (const auto& list : lists) {
        const auto items = database.playlists().playlistItems(list.playlistId);
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[0].trackId, seeds[1].trackId);
        EXPECT_EQ(items[2].item, "/bare.mp3");
    }
}

} // namespace
} // namespace kavio
