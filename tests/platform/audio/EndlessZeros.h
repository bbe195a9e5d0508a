// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/decode/ByteInput.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>

namespace kavio::test {

// An endless, unseekable input of zeros, as a stream that never ends looks
// to a prober: it counts its reads and runs `onRead` (with the read's
// number, from 1) before each, where a test cancels, waits or holds the
// read back. It ends only after `limit` reads, so a fault can't make a
// test read forever.
class EndlessZeros final : public audio::ByteInput {
public:
    std::function<void(int read)> onRead;
    std::atomic<int> reads{0};
    int limit = 100000;

    int64_t read(uint8_t* buf, int64_t size) override
    {
        const int n = ++reads;
        if (onRead)
            onRead(n);
        if (n > limit)
            return 0;
        std::fill(buf, buf + size, uint8_t(0));
        return size;
    }
    bool seek(int64_t) override { return false; }
    int64_t size() const override { return -1; }
    int64_t position() const override { return 0; }
    bool seekable() const override { return false; }
};

} // namespace kavio::test
