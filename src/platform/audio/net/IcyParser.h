// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavio::audio {

// Separates the audio bytes of an ICY stream from its interleaved metadata:
// after every `metaint` audio bytes comes one length byte L and L x 16
// bytes of metadata (at most 255 x 16). Pure: feed it bytes in any pieces,
// whatever the interval (one far beyond any read is counted down across
// reads).
class IcyParser {
public:
    // metaint 0: no metadata, every byte is audio.
    explicit IcyParser(int64_t metaint)
        : metaint_(metaint)
        , left_(metaint)
    {
    }

    // Appends audio bytes to `audio` and completed non-empty metadata
    // blocks (trailing zero padding removed) to `blocks`.
    void feed(const uint8_t* data, size_t size, std::vector<uint8_t>& audio, std::vector<std::string>& blocks);

    // The value of an icy-metaint header: 0 when absent or 0 (no
    // metadata), -1 when not a decimal number of at most 18 digits.
    static int64_t parseMetaInt(const std::string& value);

private:
    int64_t metaint_;
    int64_t left_; // audio bytes until the next length byte
    int64_t metaLeft_ = -1; // metadata bytes still to read, -1 when none
    std::string meta_;
};

} // namespace kavio::audio
