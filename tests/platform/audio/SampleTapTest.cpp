// SPDX-License-Identifier: GPL-3.0-or-later
// The tap of the most recent rendered frames: what a reader gets at a lag,
// across the ring's end, after a clear, and the marks that tell two reads
// of the same frames apart from reads of others.
#include "platform/audio/mix/SampleTap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using kavio::audio::SampleTap;

namespace {

// Frame f of channel c carries f * 10 + c: every sample says where it came from.
std::vector<float> framesFrom(int64_t first, int64_t count, int channels)
{
    std::vector<float> out(static_cast<size_t>(count * channels));
    for (int64_t f = 0; f < count; ++f)
        for (int c = 0; c < channels; ++c)
            out[static_cast<size_t>(f * channels + c)] = static_cast<float>((first + f) * 10 + c);
    return out;
}

} // namespace

TEST(SampleTap, ReadsTheFramesEndingAtTheLagAcrossTheRingsEnd)
{
    // Rings of 63 or 64 frames filled in blocks of odd sizes, so that
    // blocks straddle the end, one larger than the whole ring among them.
    // The samples go two to a word: with an odd count of channels, frames
    // and blocks start and end in the middle of one, and a ring of an odd
    // count of samples leaves half of its last word unused.
    struct Case {
        int channels;
        int64_t capacity;
        std::vector<int64_t> blocks;
    };
    const Case cases[] = {{2, 64, {5, 17, 40, 13, 29, 7}},
                          {1, 64, {63, 2, 64, 1}},
                          {6, 64, {100, 3, 31}},
                          {1, 63, {5, 17, 40, 13, 29, 7}},
                          {3, 63, {5, 17, 70, 2, 1}}};
    for (const Case& c : cases) {
        SampleTap tap(c.channels, c.capacity);
        int64_t written = 0;
        for (int64_t block : c.blocks) {
            const auto frames = framesFrom(written, block, c.channels);
            tap.write(frames.data(), block);
            written += block;
            ASSERT_EQ(tap.written(), written);
            // 80 frames are more than the ring holds: those it no longer
            // has read as zeros, the rest as they were written.
            for (const auto& [lag, count] :
                 {std::pair<int64_t, int64_t>{0, 16}, {3, 16}, {20, 16}, {0, 80}, {20, 80}}) {
                std::vector<float> got(static_cast<size_t>(count * c.channels), -1.0f);
                const int64_t real = tap.read(got.data(), count, lag);
                const int64_t end = written - lag;
                int64_t expectedReal = 0;
                for (int64_t i = 0; i < count; ++i) {
                    const int64_t f = end - count + i;
                    const bool there = f >= 0 && f > written - c.capacity;
                    expectedReal += there ? 1 : 0;
                    for (int ch = 0; ch < c.channels; ++ch)
                        ASSERT_EQ(got[static_cast<size_t>(i * c.channels + ch)],
                                  there ? static_cast<float>(f * 10 + ch) : 0.0f)
                            << c.channels << " channels, " << written << " written, lag " << lag << ", frame " << i;
                }
                EXPECT_EQ(real, expectedReal)
                    << c.channels << " channels, " << written << " written, lag " << lag << ", " << count << " frames";
            }
        }
    }
}

TEST(SampleTap, MarksTellWhetherTheSameFramesWouldBeRead)
{
    SampleTap tap(2, 64);
    const auto frames = framesFrom(0, 30, 2);
    tap.write(frames.data(), 30);
    const SampleTap::Mark at = tap.markAt(10);
    // New frames with a lag grown by as many: the same frames.
    tap.write(frames.data(), 5);
    EXPECT_EQ(tap.markAt(15), at);
    // The lag shrinking: others.
    EXPECT_NE(tap.markAt(14), at);
    // A clear (a seek) with nothing written since: the read would end at
    // the same count of frames, but finds none of them.
    const SampleTap::Mark before = tap.markAt(0);
    tap.clear();
    EXPECT_EQ(tap.markAt(0).end, before.end);
    EXPECT_NE(tap.markAt(0), before);
    std::vector<float> got(8, -1.0f);
    EXPECT_EQ(tap.read(got.data(), 4, 0), 0);
    EXPECT_EQ(got, std::vector<float>(8, 0.0f));
}

TEST(SampleTap, AResizeKeepsTheNewestFramesThatFitAndGoesOnAcrossTheNewRingsEnd)
{
    // Rings of 64 frames resized after `before` frames (and a clear after
    // `cleared` of them, when that is not -1): what a read finds at once,
    // and after more frames written in odd blocks across the new ring's end.
    struct Case {
        int64_t capacity;
        int64_t before;
        int64_t cleared;
    };
    const Case cases[] = {{100, 150, -1}, {100, 40, -1}, {20, 150, -1}, {200, 150, 130}, {64, 150, -1}, {63, 150, -1}};
    // Stereo frames fill whole words; mono ones share them (and an odd
    // ring leaves half a word unused).
    for (const int channels : {2, 1})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(channels) + " channels");
            SampleTap tap(channels, 64);
            int64_t written = 0;
            const auto put = [&](int64_t count) {
                const auto frames = framesFrom(written, count, channels);
                tap.write(frames.data(), count);
                written += count;
            };
            int64_t floor = 0;
            for (int64_t left = c.before; left > 0; left -= std::min<int64_t>(left, 23)) {
                put(std::min<int64_t>(left, 23));
                if (c.cleared >= 0 && written >= c.cleared && floor == 0) {
                    tap.clear();
                    floor = written;
                }
            }
            // What the old ring held and the new one has room for.
            int64_t oldest = std::max({floor, written - 63, written - c.capacity + 1});
            tap.resize(c.capacity);
            ASSERT_EQ(tap.capacity(), c.capacity);
            const auto check = [&](const char* when) {
                const int64_t count = c.capacity + 10;
                std::vector<float> got(static_cast<size_t>(count * channels), -1.0f);
                const int64_t real = tap.read(got.data(), count, 0);
                int64_t expectedReal = 0;
                for (int64_t i = 0; i < count; ++i) {
                    const int64_t f = written - count + i;
                    const bool there = f >= oldest && f >= 0;
                    expectedReal += there ? 1 : 0;
                    for (int ch = 0; ch < channels; ++ch)
                        ASSERT_EQ(got[static_cast<size_t>(i * channels + ch)],
                                  there ? static_cast<float>(f * 10 + ch) : 0.0f)
                            << when << ": resized to " << c.capacity << " after " << c.before << ", frame " << f;
                }
                EXPECT_EQ(real, expectedReal) << when << ": resized to " << c.capacity << " after " << c.before;
            };
            check("just resized");
            for (int64_t block : {7, 31, 50, 3, 90}) {
                put(block);
                oldest = std::max(oldest, written - c.capacity + 1);
                check("written on");
            }
        }
}
