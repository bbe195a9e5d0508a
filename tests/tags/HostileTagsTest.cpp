// SPDX-License-Identifier: GPL-3.0-or-later
// Tag reads of files built to make a reader recurse or allocate without end,
// and the one way tag reads open files: for reading only.
#include "TagTestSupport.h"

#include "fixtures/hostile/HostileMedia.h"
#include "support/TestEnvironment.h"
#include "tags/TagLibWrapper.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace kavio {
namespace {

using test::AudioFixtures;
using test::HostileMedia;

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(HostileTags, Mp4AtomsNestedOrCountedBeyondRealFilesAreUnreadableTags)
{
    // 100,000 levels overflowed TagLib's recursion; 2 million empty atoms
    // made it keep 2 million atom objects (over a gigabyte).
    const auto dir = test::makeTempDir("mp4");
    TagLibWrapper wrapper;
    const long before = peakRssKiB();
    // Under a playable name TagLib has no type for (it looks at the content)
    // and under a name the player doesn't play, too.
    for (const auto& path :
         {HostileMedia::deepMp4(dir, "deep.m4a", 100'000), HostileMedia::manyFreeAtoms(dir, "free.m4a", 2'000'000),
          HostileMedia::deepMp4(dir, "deep.ac3", 100'000), HostileMedia::deepMp4(dir, "deep.mp4", 100'000)}) {
        SCOPED_TRACE(path.string());
        const QString p = test::qpath(path);
        TagLibItem expected;
        expected.path = p;
        EXPECT_EQ(wrapper.getItemInfo(p), expected);
        EXPECT_EQ(wrapper.getShortItemInfo(p), expected);
        EXPECT_EQ(wrapper.getTitleInfo(p), std::nullopt);
        TagLibItem edit = expected;
        edit.title = QStringLiteral("never written");
        EXPECT_FALSE(wrapper.saveItem(edit));
    }
    EXPECT_LT(peakRssKiB() - before, 64L * 1024) << "peak RSS grew by " << peakRssKiB() - before << " KiB";
    // A real file of a few levels and atoms still reads.
    const QString real = test::qpath(AudioFixtures::path("cover-jpeg.m4a"));
    EXPECT_TRUE(wrapper.getItemInfo(real).title.has_value());
    // Nested as deep as real files go is fine.
    const QString shallow = test::qpath(HostileMedia::deepMp4(dir, "shallow.m4a", 12));
    EXPECT_EQ(wrapper.getItemInfo(shallow).path, shallow);
}

TEST(HostileTags, OggCommentHeadersOfAHundredThousandCommentsReadTheirTitle)
{
    const auto dir = test::makeTempDir("comments");
    TagLibWrapper wrapper;
    for (const char* codec : {"ogg", "opus"}) {
        SCOPED_TRACE(codec);
        const auto path = HostileMedia::oggWithComments(dir, std::string("many.") + codec, codec, "Many", 100'000);
        const TagLibItem item = wrapper.getItemInfo(test::qpath(path));
        EXPECT_EQ(item.title, QStringLiteral("Many"));
        EXPECT_GT(item.length.value_or(0), 0);
    }
}

TEST(HostileTags, APictureOverTheLimitIsNotReadAndMemoryStaysBounded)
{
    // A 48 MB cover (64 MB of base64 in the comment header).
    const auto dir = test::makeTempDir("picture");
    const auto path = HostileMedia::oggWithComments(dir, "picture.opus", "opus", "Pictured", 3, 48u << 20);
    TagLibWrapper wrapper;
    const long before = peakRssKiB();
    const TagLibItem item = wrapper.getItemInfo(test::qpath(path));
    const long grown = peakRssKiB() - before;
    EXPECT_EQ(item.title, QStringLiteral("Pictured"));
    EXPECT_FALSE(item.albumImageData.has_value());
    EXPECT_LT(grown, 400L * 1024) << "peak RSS grew by " << grown << " KiB";
    // Under the limit, a picture is read.
    const auto small = HostileMedia::oggWithComments(dir, "small.opus", "opus", "Small", 3, 100'000);
    const TagLibItem smallItem = wrapper.getItemInfo(test::qpath(small));
    ASSERT_TRUE(smallItem.albumImageData.has_value());
    EXPECT_EQ(smallItem.albumImageData->size(), 100'000);
}

TEST(HostileTags, ReadsOpenTheFileForReadingOnly)
{
    // inotify tells how each open of the file was closed: a descriptor that
    // was opened for writing closes with IN_CLOSE_WRITE, written to or not.
    const auto dir = test::makeTempDir("readonly");
    TagLibWrapper wrapper;
    for (const char* name : {"tagged.flac", "tagged-v24.mp3", "cover-jpeg.m4a", "tagged.ogg", "cover-jpeg.dsf",
                             "cover-png.dff", "tagged.wv", "untagged.tta"}) {
        SCOPED_TRACE(name);
        const auto path = AudioFixtures::copy(name, dir);
        const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_GE(inotify_add_watch(fd, path.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE), 0);
        const QString p = test::qpath(path);
        wrapper.getItemInfo(p);
        wrapper.getShortItemInfo(p);
        wrapper.getTitleInfo(p);
        int closedWriting = 0, closedReading = 0;
        alignas(inotify_event) char buf[4096];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
            for (char* at = buf; at < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(at);
                closedWriting += (e->mask & IN_CLOSE_WRITE) != 0;
                closedReading += (e->mask & IN_CLOSE_NOWRITE) != 0;
                at += sizeof(inotify_event) + e->len;
            }
        ::close(fd);
        EXPECT_EQ(closedWriting, 0);
        EXPECT_GE(closedReading, 1); // inotify merges repeated events
    }
}

} // namespace
} // namespace kavio
