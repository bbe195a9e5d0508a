// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace kavio::audio {

// The most recent rendered frames of one channel, for the spectrum and
// sample readings: a lock-free ring with one writer (the rendering thread)
// and any number of readers. A reader copies, then checks that the writer
// did not overwrite what it copied; if it did, it tries again.
class SampleTap {
public:
    SampleTap(int channels, int64_t capacityFrames);
    int channels() const { return channels_; }
    // The frames the ring holds at most.
    int64_t capacity() const { return capacity_; }
    // Holds `capacityFrames` from now on, keeping the newest frames it
    // holds (as many as fit). Not while anyone reads or writes frames (a
    // clear may come): the one who owns the tap keeps them out.
    void resize(int64_t capacityFrames);
    // Writer: appends frames.
    void write(const float* frames, int64_t count);
    // Writer: forgets everything (after a seek).
    void clear();
    // Writer: forgets the last `count` frames written (they are written
    // again: the device dropped them); readers see the frames before them.
    void unwrite(int64_t count);
    // Readers: the `count` frames that end `lag` frames before the newest;
    // missing frames read as zeros. Returns the frames that were real.
    int64_t read(float* out, int64_t count, int64_t lag) const;
    int64_t written() const { return written_.load(std::memory_order_acquire); }
    // Readers: where a read with this lag would end and the frames it would
    // not find (those before the last clear). Two reads with equal marks
    // see the same frames.
    struct Mark {
        int64_t end = -1;
        int64_t floor = -1;
        bool operator==(const Mark&) const = default;
    };
    Mark markAt(int64_t lag) const;

private:
    // The samples two to a word, so that a copy moves a pair (a stereo
    // frame) with one atomic load or store. Sample i of the ring is in word
    // i / 2; an odd count leaves the last word's second half unused.
    using Pair = std::atomic<uint64_t>;
    // `n` samples from sample `at` of the ring `data` on (not across its end).
    static void store(Pair* data, int64_t at, const float* from, int64_t n);
    static void load(const Pair* data, int64_t at, float* to, int64_t n);

    int channels_;
    int64_t capacity_; // frames
    std::unique_ptr<Pair[]> data_;
    std::atomic<int64_t> written_{0};
    std::atomic<int64_t> floor_{0}; // frames before this are gone (cleared)
};

} // namespace kavio::audio
