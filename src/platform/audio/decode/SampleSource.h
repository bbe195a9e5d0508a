// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace kavio::audio {

// The samples a codec itself produces, where it has a format of its own.
enum class NativeSamples : uint8_t {
    Unknown, // not known, or converted on the way (a resampled DSD stream)
    Integer, // integers of `bits` bits, handed out exactly as value / 2^(bits-1) (FLAC)
    Float, // 32-bit floats, handed out as the codec gave them, unscaled (Vorbis, Opus)
};

// What a source delivers: interleaved float frames at `rate`.
struct SourceFormat {
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint32_t bits = 0; // source resolution, 0 unknown, 1 DSD
    int64_t frames = -1; // total frames, -1 unknown
    uint32_t ctype = 0; // channel type reported for it
    float bitrate = 0; // kbit/s, 0 unknown
    bool seekable = true;
    bool dop = false; // frames are DSD over PCM words: bit-exact, never processed
    bool dsd = false; // decoded from DSD content
    NativeSamples native = NativeSamples::Unknown;
};

// A decoder feeding one channel. Called from one thread at a time (the
// channel serialises calls); read never blocks for long except for sources
// that say so (net sources are wrapped in a BufferedSource).
class SampleSource {
public:
    static constexpr int64_t kWouldBlock = -2; // no data yet (net), not the end

    virtual ~SampleSource() = default;
    virtual const SourceFormat& format() const = 0;
    // Reads up to `frames` frames; returns frames read, 0 at the end,
    // kWouldBlock when data isn't there yet, -1 on an unrecoverable error.
    virtual int64_t read(float* out, int64_t frames) = 0;
    // Moves to `frame` exactly; false when it can't.
    virtual bool seek(int64_t frame) = 0;
    // Sources of integers that hand them out as they are too: readInts()
    // reads the frames read() would give, as the codec's integers in the
    // upper bits of 32 (value x 2^(32 - bits)), exactly at any depth up to 32
    // bits (read() holds 24 bits exactly). Reads of both kinds may follow
    // one another; readInts returns like read, -1 where readsInts() is false.
    virtual bool readsInts() const { return false; }
    virtual int64_t readInts(int32_t* /*out*/, int64_t /*frames*/) { return -1; }
    // Frames ready without blocking (net sources), -1 for "always".
    virtual int64_t bufferedFrames() const { return -1; }
    // Waits up to `ms` for frames to become ready (sources that decode on a
    // thread of their own); false when none came.
    virtual bool waitForData(int /*ms*/) { return false; }
    // True once read has returned the end (or will without blocking).
    virtual bool finished() const { return false; }
    // Bytes of the file consumed by the decoder so far.
    virtual uint64_t bytesConsumed() const { return 0; }
    // Size of the file or memory block read, -1 unknown.
    virtual int64_t inputSize() const { return -1; }
};

} // namespace kavio::audio
