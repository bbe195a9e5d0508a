// SPDX-License-Identifier: GPL-3.0-or-later
#include "TagTestSupport.h"

#include "tags/TagLibWrapper.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

namespace kavio {
namespace {

using test::AudioFixtures;
using test::qpath;

// Checks what TagLibWrapper reads from fixture files, generated tones, damaged files and paths
// that are no audio at all. The full read is held against the values recorded for each fixture,
// and the short read mostly against the full one. Where nothing can be read, both have to give an
// item that equals pathOnly's: the path set and all else left at its default. The last test
// repeats full reads on several threads and compares them with results taken beforehand on one.
TagLibItem pathOnly(const QString& path)
{
    TagLibItem item;
    item.path = path;
    return item;
}

// The parameter is a fixture's file name; each test looks the expected values up by it.
class TaggedFormats : public ::testing::TestWithParam<std::string> { };

TEST_P(TaggedFormats, FullReadGivesTagsAndAudioProperties)
{
    const auto& fx = AudioFixtures::fixture(GetParam());
    const QString path = qpath(AudioFixtures::path(fx.name));
    const TagLibItem item = TagLibWrapper().getItemInfo(path);

    EXPECT_EQ(item.path, path);
    // Compares the tag fields alone, since the audio properties are checked one by one below.
    EXPECT_EQ(test::tagFieldsOnly(item), test::itemFromExpected(fx.expected));
    // Lengths are whole seconds with the fraction dropped: 2.9 would be expected as 2.
    EXPECT_EQ(item.length, static_cast<int>(fx.seconds));
    EXPECT_EQ(item.sampleRate, fx.sampleRate);
    EXPECT_EQ(item.channels, fx.channels);
    // Stops the test here if there is no bitrate, because the next line dereferences it.
    ASSERT_TRUE(item.bitrate.has_value());
    EXPECT_GT(*item.bitrate, 0);
    EXPECT_FALSE(item.albumImageData.has_value());
}

// The expected item is built from a full read of the same file, so the two reads can't drift apart
// in how they parse a field.
TEST_P(TaggedFormats, ShortReadGivesOnlyTheQueueFields)
{
    const auto& fx = AudioFixtures::fixture(GetParam());
    const QString path = qpath(AudioFixtures::path(fx.name));
    const TagLibItem full = TagLibWrapper().getItemInfo(path);

    // Fields not copied below stay empty, so a short read that also fills in, say, the sample rate
    // no longer matches.
    TagLibItem expected;
    expected.path = path;
    expected.length = full.length;
    expected.title = full.title;
    expected.artist = full.artist;
    expected.album = full.album;
    expected.trackNumber = full.trackNumber;
    expected.totalTracksNumber = full.totalTracksNumber;
    expected.discNumber = full.discNumber;
    expected.totalDiscsNumber = full.totalDiscsNumber;
    EXPECT_EQ(TagLibWrapper().getShortItemInfo(path), expected);
    // Ties the full read back to the fixture: without this, both reads could lose the title and
    // still agree.
    EXPECT_EQ(full.title.has_value(), fx.expected.count("TITLE") == 1);
}

// The last argument names each test after its fixture. Names have to stay distinct once their
// punctuation is replaced, as gtest refuses duplicates.
INSTANTIATE_TEST_SUITE_P(Fixtures, TaggedFormats,
                         ::testing::ValuesIn(AudioFixtures::names(AudioFixtures::Kind::Tagged)), [](const auto& info) {
                             std::string n = info.param;
                             // gtest takes only letters, digits and underscores: "tagged-v24.mp3"
                             // becomes "tagged_v24_mp3". The cast is needed because isalnum is
                             // undefined for negative char values.
                             for (auto& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

// Each case has one number text that is expected to give the same number and total for the track
// and for the disc.
TEST(TagLibWrapperRead, AwkwardNumberTexts)
{
    TagLibWrapper wrapper;
    for (const auto& c : AudioFixtures::awkwardCases()) {
        SCOPED_TRACE(c.name + " \"" + c.numberText + "\" bpm \"" + c.bpmText + "\"");
        const TagLibItem item = wrapper.getItemInfo(qpath(AudioFixtures::path(c.name)));
        // The case table writes 0 for "no value": 0 becomes an empty optional, 7 stays 7. A read
        // that reports a literal 0 therefore fails.
        auto opt = [](int v) { return v ? std::optional<int>(v) : std::nullopt; };
        EXPECT_EQ(item.trackNumber, opt(c.number));
        EXPECT_EQ(item.totalTracksNumber, opt(c.total));
        EXPECT_EQ(item.discNumber, opt(c.number));
        EXPECT_EQ(item.totalDiscsNumber, opt(c.total));
        EXPECT_EQ(item.bpm, opt(c.bpm));
        const TagLibItem shortItem = wrapper.getShortItemInfo(qpath(AudioFixtures::path(c.name)));
        EXPECT_EQ(shortItem.trackNumber, opt(c.number));
        EXPECT_EQ(shortItem.totalTracksNumber, opt(c.total));
    }
}

// The names end like audio files, so the extension alone must not decide. Each path has to come
// back unchanged with nothing else set.
TEST(TagLibWrapperRead, PathsThatAreNoAudioFileGiveThePathOnly)
{
    const auto dir = test::makeTempDir("paths");
    const auto fifo = dir / "pipe.mp3";
    // Opening a pipe for reading blocks until a writer appears, and none does here: a wrapper that
    // opened it would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto device = dir / "zero.mp3";
    // Reading /dev/zero has no end, and the symlink hides the device behind an ordinary name, so
    // the check has to look at the link's target.
    std::filesystem::create_symlink("/dev/zero", device);
    const auto folder = dir / "folder.flac";
    std::filesystem::create_directory(folder);

    TagLibWrapper wrapper;
    for (const QString& p : {qpath(fifo), qpath(device), qpath(folder), qpath(dir / "missing.mp3"),
                             QStringLiteral("http://127.0.0.1:9/stream.mp3"), QString()}) {
        SCOPED_TRACE(p.toStdString());
        EXPECT_EQ(wrapper.getShortItemInfo(p), pathOnly(p));
        EXPECT_EQ(wrapper.getItemInfo(p), pathOnly(p));
    }
}

TEST(TagLibWrapperRead, BrokenFilesNeverCrashAndUnreadableOnesGiveThePathOnly)
{
    // Files whose audio can't be found at all; the others (cut in the
    // middle) may still give what their intact headers hold.
    const std::set<std::string> unreadable = {
        "broken-text.mp3",      "broken-empty.flac", "broken-truncated.flac", "broken-id3size.mp3",
        "broken-truncated.dsf", "broken-fmt.dsf",    "broken-truncated.dff",  "broken-sizes.dff",
        "broken-random.flac",   "broken-random.ogg", "broken-random.opus",    "broken-random.m4a",
        "broken-random.wma",    "broken-random.wav", "broken-random.aiff",    "broken-random.dsf",
        "broken-random.dff",
    };
    TagLibWrapper wrapper;
    for (const auto& name : AudioFixtures::names(AudioFixtures::Kind::Broken)) {
        SCOPED_TRACE(name);
        const QString path = qpath(AudioFixtures::path(name));
        const TagLibItem full = wrapper.getItemInfo(path);
        const TagLibItem brief = wrapper.getShortItemInfo(path);
        EXPECT_EQ(full.path, path);
        EXPECT_EQ(brief.path, path);
        // Fixtures outside the set only have to come back with their path. A new fixture that
        // can't be read at all needs its name in the set, or it gets just that weaker check.
        if (unreadable.count(name)) {
            EXPECT_EQ(full, pathOnly(path));
            EXPECT_EQ(brief, pathOnly(path));
        }
    }
}

// The header is intact here but half of the audio is gone, so the length has to follow the data
// present and not what the header promises.
TEST(TagLibWrapperRead, ACutDsfFileReportsTheLengthItHolds)
{
    const TagLibItem item = TagLibWrapper().getItemInfo(qpath(AudioFixtures::path("broken-cut.dsf")));
    ASSERT_TRUE(item.length.has_value());
    // About 0.5 seconds drops to 0. The check above keeps this 0 apart from a length that was not
    // read.
    EXPECT_EQ(*item.length, 0) << "half of a one-second file";
    EXPECT_EQ(item.sampleRate, 2822400);
}

// Rates, lengths and channel counts vary between the rows, so a reader that returns a fixed value
// or swaps two fields fails on some of them.
TEST(TagLibWrapperRead, TonesHaveTheirLengthRateAndChannels)
{
    struct Case {
        std::string format;
        double seconds;
        int rate;
        int channels;
    } cases[] = {{"wav", 2.0, 48000, 1},   {"flac", 3.0, 96000, 2}, {"mp3", 2.0, 44100, 2}, {"ogg", 2.0, 22050, 1},
                 {"opus", 2.0, 48000, 2},  {"m4a", 2.0, 44100, 2},  {"wma", 2.0, 44100, 2}, {"aiff", 2.0, 44100, 2},
                 {"dsf", 2.0, 5644800, 1}, {"dff", 3.0, 2822400, 2}};
    TagLibWrapper wrapper;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const TagLibItem item = wrapper.getItemInfo(
            qpath(AudioFixtures::tone(c.format, c.seconds, c.rate, c.channels)));
        EXPECT_EQ(item.length, static_cast<int>(c.seconds));
        EXPECT_EQ(item.sampleRate, c.rate);
        EXPECT_EQ(item.channels, c.channels);
        // The tones are made without tags, so a title here would be an invented one.
        EXPECT_FALSE(item.title.has_value());
    }
}

// The technical facts beside the audio properties: the codec of each format
// the fixtures are made in, the bits per sample where the format keeps them
// (none for lossy ones) and the file's size in bytes.
TEST(TagLibWrapperRead, FullReadGivesTheCodecBitDepthAndFileSize)
{
    struct Case {
        std::filesystem::path file;
        const char* codec; // a prefix of the codec's name
        std::optional<int> bits;
    };
    // Makes a tone from a format and an optional sample format; the rest of the shape keeps its
    // defaults.
    auto tone = [](const char* format, const char* sampleFormat = "") {
        AudioFixtures::ToneShape shape;
        shape.format = format;
        shape.sampleFormat = sampleFormat;
        return AudioFixtures::tone(shape);
    };
    const Case cases[] = {
        {AudioFixtures::path("tagged.flac"), "FLAC", 16},
        {tone("flac", "s24"), "FLAC", 24},
        {AudioFixtures::path("tagged-v24.mp3"), "MP3", std::nullopt},
        {AudioFixtures::path("tagged.ogg"), "Vorbis", std::nullopt},
        {AudioFixtures::path("tagged.opus"), "Opus", std::nullopt},
        {AudioFixtures::path("tagged.spx"), "Speex", std::nullopt},
        {AudioFixtures::path("tagged.m4a"), "AAC", std::nullopt},
        {AudioFixtures::path("tagged.wav"), "PCM", 16},
        {tone("wav", "f32"), "PCM (float)", 32},
        {AudioFixtures::path("tagged.aiff"), "PCM", 16},
        {AudioFixtures::path("tagged.wv"), "WavPack", 32}, // ffmpeg's encoder: 32-bit float
        {AudioFixtures::path("untagged.tta"), "TrueAudio", 24}, // ffmpeg's encoder: 24 bits
        {AudioFixtures::path("tagged-dsd64.dsf"), "DSD", 1},
        {AudioFixtures::path("tagged-dsd64.dff"), "DSD", 1},
    };
    TagLibWrapper wrapper;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        const TagLibItem item = wrapper.getItemInfo(qpath(c.file));
        ASSERT_TRUE(item.codec);
        // A prefix match lets "PCM" accept "PCM (float)" as well; the bits per sample in the next
        // check tell those rows apart.
        EXPECT_TRUE(item.codec->startsWith(QString::fromUtf8(c.codec))) << item.codec->toStdString();
        EXPECT_EQ(item.bitsPerSample, c.bits);
        EXPECT_EQ(item.fileSize, static_cast<qint64>(std::filesystem::file_size(c.file)));
    }
    // WMA stands outside the table because either of two codec names is accepted, one of them
    // anywhere in the text.
    const TagLibItem wma = wrapper.getItemInfo(qpath(AudioFixtures::path("tagged.wma")));
    ASSERT_TRUE(wma.codec);
    EXPECT_TRUE(wma.codec->contains(QStringLiteral("Windows Media Audio")) || *wma.codec == "WMA")
        << wma.codec->toStdString();
    // What can't be read has none of them.
    const TagLibItem none = wrapper.getItemInfo(QStringLiteral("/no/such/file.flac"));
    EXPECT_FALSE(none.codec || none.bitsPerSample || none.fileSize);
}

// The single-threaded reads come first and serve as the reference for all threads.
TEST(TagLibWrapperRead, ReadsOnManyThreadsAgreeWithOneThread)
{
    std::vector<QString> paths;
    for (const auto& name : AudioFixtures::names(AudioFixtures::Kind::Tagged))
        paths.push_back(qpath(AudioFixtures::path(name)));
    for (const auto& name : AudioFixtures::names(AudioFixtures::Kind::Cover))
        paths.push_back(qpath(AudioFixtures::path(name)));
    // One const wrapper is shared by all threads without a lock, so getItemInfo must not keep
    // unguarded state between calls.
    const TagLibWrapper wrapper;
    std::vector<TagLibItem> expected;
    for (const auto& p : paths)
        expected.push_back(wrapper.getItemInfo(p));

    // Threads only count their mismatches; the one check comes after all have finished.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (std::size_t i = 0; i < paths.size(); ++i) {
                    // Each thread starts at another offset, so that different files are read at
                    // the same time. With 20 paths, thread 3 begins at 3 and goes from 19 on to 0,
                    // still reading every path once a round.
                    const std::size_t k = (i + static_cast<std::size_t>(t)) % paths.size();
                    if (wrapper.getItemInfo(paths[k]) != expected[k])
                        ++mismatches;
                }
            }
        });
    }
    // The threads use paths, wrapper, expected and mismatches by reference, so they have to end
    // before the count is read and before those go out of scope.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
} // namespace kavio
