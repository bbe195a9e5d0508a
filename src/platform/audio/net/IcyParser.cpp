// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/net/IcyParser.h"

#include <algorithm>
#include <cctype>

namespace kavio::audio {

// Splits an ICY byte stream into audio and metadata, keeping its place between calls, so a block
// may be cut anywhere. Two counters say what comes next: metadata bytes while metaLeft_ is above
// zero, a length byte when left_ is zero, audio otherwise. Each pass of the loop takes as much of
// one kind as the piece holds. parseMetaInt turns the header's text into the interval that drives
// this.
void IcyParser::feed(const uint8_t* data, size_t size, std::vector<uint8_t>& audio, std::vector<std::string>& blocks)
{
    if (metaint_ <= 0) {
        audio.insert(audio.end(), data, data + size);
        return;
    }
    size_t i = 0;
    while (i < size) {
        if (metaLeft_ > 0) {
            const size_t n = std::min<size_t>(static_cast<size_t>(metaLeft_), size - i);
            meta_.append(reinterpret_cast<const char*>(data + i), n);
            i += n;
            metaLeft_ -= static_cast<int64_t>(n);
            if (metaLeft_ == 0) {
                // Without a zero byte find gives npos, and substr then takes the whole block.
                const size_t end = meta_.find('\0');
                std::string text = meta_.substr(0, end);
                if (!text.empty())
                    blocks.push_back(std::move(text));
                meta_.clear();
                metaLeft_ = -1;
                // With left_ still at zero the next audio byte would be taken for a length.
                left_ = metaint_;
            }
            continue;
        }
        if (left_ == 0) {
            // A length byte of 3 announces 48 bytes.
            const int64_t len = static_cast<int64_t>(data[i]) * 16;
            ++i;
            if (len == 0) {
                left_ = metaint_;
            } else {
                metaLeft_ = len;
                meta_.reserve(static_cast<size_t>(len));
            }
            continue;
        }
        const size_t n = std::min<size_t>(static_cast<size_t>(left_), size - i);
        audio.insert(audio.end(), data + i, data + i + n);
        i += n;
        left_ -= static_cast<int64_t>(n);
    }
}

int64_t IcyParser::parseMetaInt(const std::string& value)
{
    size_t b = 0, e = value.size();
    while (b < e && std::isspace(static_cast<unsigned char>(value[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(value[e - 1])))
        --e;
    if (b == e)
        return 0;
    // 18 digits always fit: an interval no stream reaches is as good as none.
    if (e - b > 18)
        return -1;
    int64_t v = 0;
    for (size_t i = b; i < e; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(value[i])))
            return -1;
        v = v * 10 + (value[i] - '0');
    }
    return v;
}

} // namespace kavio::audio
