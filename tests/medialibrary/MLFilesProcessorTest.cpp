#include "MLTestSupport.h"

#include "medialibrary/MLDatabase.h"
#include "medialibrary/MLFilesProcessor.h"
#include "medialibrary/MLPlaylistRepository.h"
#include "medialibrary/MLTracksRepository.h"
#include "support/TestEnvironment.h"
#include "tags/TagLibWrapper.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include <sys/stat.h>

namespace kavio {
namespace {

namespace fs = std::filesystem;

QUrl fileUrl(const fs::path& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

QString qpath(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// Real files made once for the whole program: three formats with tags.
class MLFilesProcessorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new fs::path(test::makeTempDir("audio"));
        ASSERT_TRUE(test::makeAudioFile(*dir_ / "one.mp3", {"One", "Band", "Record", "Rock", "2001", "1/9"}));
        ASSERT_TRUE(test::makeAudioFile(*dir_ / "two.flac", {"Two", "Band", "Record", "Rock", "2001", "2/9"}, 2.0));
        ASSERT_TRUE(test::makeAudioFile(*dir_ / "three.ogg", {"Three", "Other", "", "", "", ""}));
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static fs::path* dir_;
};
fs::path* MLFilesProcessorTest::dir_ = nullptr;

TEST_F(MLFilesProcessorTest, ReadsRealFilesIntoNewTracks)
{
    MLFilesProcessor processor;
    EXPECT_TRUE(processor.processUrls({}).empty());

    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    auto items = processor.processUrls({fileUrl(*dir_ / "one.mp3"), fileUrl(*dir_ / "two.flac"), fileUrl(*dir_ / "three.ogg")});
    ASSERT_EQ(items.size(), 3u);
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.filePath < b.filePath; });
    const MLTrackItem& one = items[0];
    EXPECT_EQ(one.filePath, qpath(*dir_ / "one.mp3"));
    EXPECT_EQ(one.trackId, 0);
    EXPECT_EQ(one.mediaType, "MP3");
    EXPECT_EQ(one.title, "One");
    EXPECT_EQ(one.artist, "Band");
    EXPECT_EQ(one.album, "Record");
    EXPECT_EQ(one.genre, "Rock");
    EXPECT_EQ(one.year, "2001");
    EXPECT_EQ(one.track, 1);
    EXPECT_EQ(one.tracks, 9);
    EXPECT_EQ(one.duration, 1);
    EXPECT_EQ(one.frequency, 44100);
    EXPECT_TRUE(one.bitrate.has_value());
    EXPECT_FALSE(one.playCount);
    EXPECT_FALSE(one.lastPlayed);
    EXPECT_GE(one.addedAt, before);
    EXPECT_EQ(one.addedAt, one.updatedAt);
    EXPECT_EQ(items[1].mediaType, "OGG");
    EXPECT_EQ(items[1].title, "Three");
    EXPECT_FALSE(items[1].album);
    EXPECT_EQ(items[2].mediaType, "FLAC");
    EXPECT_EQ(items[2].duration, 2);
}

TEST_F(MLFilesProcessorTest, MediaTypeIsTheExtensionInCapitals)
{
    struct Case {
        const char* path;
        const char* type;
    };
    const Case cases[] = {{"/a/song.flac", "FLAC"}, {"/a/song", ""},          {"/a.dir/song", ""},
                          {"/a/x.tar.Mp3", "MP3"}, {"/a/trailing.", ""},       {"/a/.hidden", ""},
                          {"/a/caf\xC3\xA9.\xC3\xA9x", "\xC3\x89X"}};
    for (const Case& c : cases)
        EXPECT_EQ(MLFilesProcessor::mediaTypeOfPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.type)) << c.path;
}

TEST_F(MLFilesProcessorTest, BrokenFilesAreImportedWithTheirPathAlone)
{
    const fs::path broken = test::makeTempDir("broken");
    std::ofstream(broken / "empty.mp3");
    std::ofstream(broken / "text.ogg") << "not audio at all\n";
    {
        std::ofstream out(broken / "random.flac", std::ios::binary);
        std::mt19937 rng(7);
        for (int i = 0; i < 65536; ++i)
            out.put(static_cast<char>(rng()));
    }
    {
        // An MP3 cut inside its tag header, and one whose ID3 header claims a huge tag.
        std::ifstream in(*dir_ / "one.mp3", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(broken / "cut.mp3", std::ios::binary) << bytes.substr(0, 20);
        std::string lying = bytes;
        if (lying.size() > 10 && lying.compare(0, 3, "ID3") == 0) {
            lying[6] = lying[7] = lying[8] = lying[9] = 0x7f;
        }
        std::ofstream(broken / "lying.mp3", std::ios::binary) << lying;
        std::ofstream(broken / "flac-named.mp3", std::ios::binary) << bytes; // wrong extension is fine
    }
    fs::create_directory(broken / "folder.mp3");
    ASSERT_EQ(::mkfifo((broken / "fifo.mp3").c_str(), 0600), 0);
    const fs::path missing = broken / "missing.mp3";

    QList<QUrl> urls;
    for (const auto& entry : fs::directory_iterator(broken))
        urls << fileUrl(entry.path());
    urls << fileUrl(missing);

    MLFilesProcessor processor;
    const auto items = processor.processUrls(urls);
    ASSERT_EQ(items.size(), static_cast<std::size_t>(urls.size()));
    std::set<QString> seen;
    for (const auto& item : items) {
        seen.insert(item.filePath);
        EXPECT_EQ(item.mediaType, MLFilesProcessor::mediaTypeOfPath(item.filePath));
        if (item.filePath.endsWith("flac-named.mp3") || item.filePath.endsWith("lying.mp3"))
            continue; // readable, or partly so: whatever TagLib finds
        SCOPED_TRACE(item.filePath.toStdString());
        EXPECT_EQ(item.duration, 0);
        EXPECT_FALSE(item.title);
        EXPECT_FALSE(item.artist);
    }
    EXPECT_EQ(seen.size(), items.size());

    // The whole set goes into the library.
    MLDatabase database(test::newLibraryPath());
    database.tracks().saveTracks(items, false);
    EXPECT_EQ(database.tracks().fetchTracks(std::nullopt, {}, MLSortType::title, true).size(), items.size());
}

TEST_F(MLFilesProcessorTest, ReadingAgainKeepsIdAndMediaType)
{
    const fs::path dir = test::makeTempDir("reread");
    fs::copy_file(*dir_ / "one.mp3", dir / "song.mp3");
    MLFilesProcessor processor;
    MLTrackItem stored = processor.processUrls({fileUrl(dir / "song.mp3")}).at(0);
    stored.trackId = 42;
    stored.mediaType = "KEPT";
    stored.addedAt = QDateTime::fromSecsSinceEpoch(1000);
    stored.updatedAt = stored.addedAt;

    TagLibWrapper wrapper;
    TagLibItem tags = wrapper.getItemInfo(qpath(dir / "song.mp3"));
    tags.title = "Retitled";
    tags.artist = "Someone Else";
    ASSERT_TRUE(wrapper.saveItem(tags));

    const auto again = processor.processItems({stored});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].trackId, 42);
    EXPECT_EQ(again[0].mediaType, "KEPT");
    EXPECT_EQ(again[0].title, "Retitled");
    EXPECT_EQ(again[0].artist, "Someone Else");
    EXPECT_EQ(again[0].album, "Record");
    EXPECT_GT(again[0].addedAt, stored.addedAt);
    EXPECT_GT(again[0].updatedAt, stored.updatedAt);
}

// A reader that holds its first reads at a gate, so a test controls which
// reads have started when it cancels.
struct GatedReader {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<QString> started;
    int running = 0;
    int maxRunning = 0;
    bool open = false;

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
    void waitForStarted(std::size_t count)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started.size() >= count; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

TEST_F(MLFilesProcessorTest, CancellingKeepsOnlyTheReadsThatHadStarted)
{
    GatedReader gate;
    MLFilesProcessor processor([&](const QString& path) { return gate.read(path); });
    QList<QUrl> urls;
    for (int i = 0; i < 20; ++i)
        urls << QUrl::fromLocalFile(QString("/virtual/%1.mp3").arg(i));

    std::vector<MLTrackItem> result;
    std::thread importer([&] { result = processor.processUrls(urls); });
    gate.waitForStarted(MLFilesProcessor::maxConcurrentReads);
    processor.cancel();
    gate.release();
    importer.join();

    EXPECT_EQ(gate.maxRunning, MLFilesProcessor::maxConcurrentReads);
    ASSERT_EQ(gate.started.size(), static_cast<std::size_t>(MLFilesProcessor::maxConcurrentReads));
    ASSERT_EQ(result.size(), gate.started.size());
    std::set<QString> started(gate.started.begin(), gate.started.end());
    for (const auto& item : result)
        EXPECT_TRUE(started.count(item.filePath)) << item.filePath.toStdString();

    // A call after the cancel reads everything.
    const auto later = processor.processUrls(urls);
    EXPECT_EQ(later.size(), 20u);
}

TEST_F(MLFilesProcessorTest, TwoCallsShareTheLimitAndKeepTheirLists)
{
    GatedReader gate;
    MLFilesProcessor processor([&](const QString& path) { return gate.read(path); });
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
    EXPECT_LE(gate.maxRunning, MLFilesProcessor::maxConcurrentReads);
    ASSERT_EQ(a.size(), 10u);
    ASSERT_EQ(b.size(), 10u);
    for (const auto& item : a)
        EXPECT_TRUE(item.filePath.startsWith("/first/"));
    for (const auto& item : b)
        EXPECT_TRUE(item.filePath.startsWith("/second/"));
}

// The import thread reads files and saves them while the main thread edits
// playlists on the same library: no failed BEGIN, no lost row, no race.
TEST_F(MLFilesProcessorTest, ImportThreadAndPlaylistEditsShareTheLibrary)
{
    MLDatabase database(test::newLibraryPath());
    database.tracks().saveTracks({test::makeTrack("/seed/1.mp3", "seed one"), test::makeTrack("/seed/2.mp3", "seed two")},
                                 false);
    const auto seeds = database.tracks().fetchTracks(std::nullopt, {}, MLSortType::title, true);
    ASSERT_EQ(seeds.size(), 2u);

    const fs::path dir = test::makeTempDir("many");
    QList<QUrl> urls;
    for (int i = 0; i < 40; ++i) {
        const fs::path file = dir / ("copy" + std::to_string(i) + (i % 2 ? ".mp3" : ".flac"));
        fs::copy_file(*dir_ / (i % 2 ? "one.mp3" : "two.flac"), file);
        urls << fileUrl(file);
    }

    test::LogCapture capture;
    MLFilesProcessor processor;
    std::atomic<bool> importing{true};
    std::thread importer([&] {
        for (int round = 0; round < 4; ++round) {
            const auto items = processor.processUrls(urls.mid(round * 10, 10));
            database.tracks().saveTracks(items, false);
        }
        importing = false;
    });
    int edits = 0;
    std::vector<std::int64_t> created;
    while (importing || edits < 20) {
        const auto id = database.playlists().createPlaylist(QString("List %1").arg(edits), {seeds[0].trackId, seeds[1].trackId}, {});
        created.push_back(id);
        auto items = database.playlists().playlistItems(id);
        std::reverse(items.begin(), items.end());
        database.playlists().updatePositions(items);
        database.transaction([&] { database.playlists().insertItems(id, {}, {"/bare.mp3"}); });
        database.tracks().fetchTracks(QString("one"), {}, MLSortType::artist, false);
        ++edits;
    }
    importer.join();

    EXPECT_TRUE(capture.entries().empty()) << capture.entries().front().message;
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
