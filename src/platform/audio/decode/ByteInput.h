// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace kavio::audio {

// Where a demuxer reads bytes from: a file descriptor, memory or a download.
// Called from the decoding thread only.
class ByteInput {
public:
    virtual ~ByteInput() = default;
    // Reads up to `size` bytes; returns bytes read, 0 at the end, -1 on error.
    // Net inputs block until data arrives or the stream is aborted.
    virtual int64_t read(uint8_t* buf, int64_t size) = 0;
    // Absolute seek; false when it can't (net inputs).
    virtual bool seek(int64_t pos) = 0;
    virtual int64_t size() const = 0; // -1 unknown
    virtual int64_t position() const = 0;
    virtual bool seekable() const = 0;

    // Reads exactly `size` bytes from where the input stands; false at an
    // end or an error before that.
    bool readFully(uint8_t* out, int64_t size)
    {
        int64_t got = 0;
        while (got < size) {
            const int64_t n = read(out + got, size - got);
            if (n <= 0)
                return false;
            got += n;
        }
        return true;
    }
    // Reads exactly `size` bytes at `at`.
    bool readAt(int64_t at, uint8_t* out, int64_t size) { return seek(at) && readFully(out, size); }
};

} // namespace kavio::audio
