// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/TagReadStream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace kavio {

TagReadStream::TagReadStream(int fd, int64_t size, const QByteArray& name)
    : fd_(fd)
    , size_(static_cast<long>(std::clamp<int64_t>(size, 0, LONG_MAX)))
    , name_(name)
{
}

TagReadStream::~TagReadStream()
{
    if (fd_ >= 0)
        ::close(fd_);
}

TagLib::ByteVector TagReadStream::readAt(long offset, unsigned long length) const
{
    TagLib::ByteVector bytes(static_cast<unsigned int>(length), '\0');
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd_, bytes.data() + done, length - done, offset + static_cast<long>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (done < length)
        bytes.resize(static_cast<unsigned int>(done));
    return bytes;
}

TagLib::ByteVector TagReadStream::readBlock(unsigned long length)
{
    if (fd_ < 0 || position_ >= size_ || length == 0)
        return {};
    // TagLib's vectors count in unsigned int.
    const unsigned long wanted = std::min(
        {length, static_cast<unsigned long>(size_ - position_), static_cast<unsigned long>(UINT_MAX)});
    const long from = position_;
    const long to = from + static_cast<long>(wanted);
    const auto inside = [&](const Window& w) {
        return !w.bytes.isEmpty() && from >= w.start && to <= w.start + static_cast<long>(w.bytes.size());
    };
    for (const int i : {newest_, 1 - newest_}) {
        const Window& w = windows_[i];
        if (inside(w)) {
            position_ = to;
            return {w.bytes, static_cast<unsigned int>(from - w.start), static_cast<unsigned int>(wanted)};
        }
    }
    if (static_cast<long>(wanted) >= windowSize) {
        TagLib::ByteVector bytes = readAt(from, wanted);
        position_ = from + static_cast<long>(bytes.size());
        return bytes;
    }
    // The older window is read again where the read is; near the end it
    // ends with the file, so the backward scans there stay inside it.
    newest_ = 1 - newest_;
    Window& w = windows_[newest_];
    w.start = std::max(0L, std::min(from, size_ - windowSize));
    w.bytes = readAt(w.start, static_cast<unsigned long>(std::min(windowSize, size_ - w.start)));
    if (!inside(w)) {
        // A short read (the file shrank, an I/O error): what there is.
        const long available = std::max(0L, w.start + static_cast<long>(w.bytes.size()) - from);
        position_ = from + available;
        if (available == 0)
            return {};
        return {w.bytes, static_cast<unsigned int>(from - w.start), static_cast<unsigned int>(available)};
    }
    position_ = to;
    return {w.bytes, static_cast<unsigned int>(from - w.start), static_cast<unsigned int>(wanted)};
}

void TagReadStream::seek(long offset, Position p)
{
    long base = 0;
    if (p == Current)
        base = position_;
    else if (p == End)
        base = size_;
    // A seek before the start leaves the position where it was, as fseek does.
    if (offset < 0 && base < -offset)
        return;
    position_ = offset > 0 && base > LONG_MAX - offset ? LONG_MAX : base + offset;
}

} // namespace kavio
