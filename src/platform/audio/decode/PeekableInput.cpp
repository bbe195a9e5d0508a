// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/decode/PeekableInput.h"

#include <algorithm>
#include <cstring>

namespace kavio::audio {

// Wraps a forward-only input so that its start can be read again. pos_ is where the reader stands
// and innerPos_ how far the inner input has been drained: read serves kept bytes while pos_ is
// behind, and pulls new ones once the two meet.
PeekableInput::PeekableInput(std::unique_ptr<ByteInput> inner, int64_t window)
    : inner_(std::move(inner))
    , window_(window)
{
}

int64_t PeekableInput::read(uint8_t* buf, int64_t size)
{
    if (size <= 0)
        return 0;
    if (pos_ < innerPos_) { // again, from what was kept
        const int64_t n = std::min(size, innerPos_ - pos_);
        std::memcpy(buf, kept_.data() + pos_, static_cast<size_t>(n));
        pos_ += n;
        return n;
    }
    const int64_t n = inner_->read(buf, size);
    if (n <= 0)
        return n;
    // With a window of 100 and 80 bytes kept, a read of 20 is still kept, while one of 30 drops
    // everything, and seek then accepts only the current inner position.
    if (keeping_ && innerPos_ + n <= window_) {
        kept_.insert(kept_.end(), buf, buf + n);
    } else if (keeping_) {
        keeping_ = false;
        kept_ = {};
    }
    innerPos_ += n;
    pos_ = innerPos_;
    return n;
}

bool PeekableInput::seek(int64_t pos)
{
    if (pos == innerPos_ || (keeping_ && pos >= 0 && pos <= innerPos_)) {
        pos_ = pos;
        return true;
    }
    return false;
}

} // namespace kavio::audio
