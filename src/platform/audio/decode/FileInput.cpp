// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/decode/FileInput.h"

#include "platform/audio/base/KavioAudioTypes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kavio::audio {

// Gives decoders a seekable byte view of a file or of a block of memory. open() turns offset and
// length into a window, and read() and seek() then work with positions relative to that window,
// never leaving it. A read at the end returns 0 and a failed one -1. Both classes keep their own
// position, so one object isn't meant for two threads at once.
std::unique_ptr<FileInput> FileInput::open(const std::string& path, uint64_t offset, uint64_t length, int& error)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the
    // type is then checked on the opened descriptor, so nothing can be
    // swapped in between.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = KA_ERROR_FILEOPEN;
        return nullptr;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = KA_ERROR_FILEOPEN;
        return nullptr;
    }
    int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0)
        ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    int64_t total = st.st_size;
    // An offset past the end gives an empty window instead of an error. For a file of 1000 bytes,
    // offset 900 with length 300 gives base 900 and size 100; length 0 means up to the end.
    int64_t base = static_cast<int64_t>(std::min<uint64_t>(offset, static_cast<uint64_t>(total)));
    int64_t size = total - base;
    if (length > 0)
        size = std::min<int64_t>(size, static_cast<int64_t>(std::min<uint64_t>(length, INT64_MAX)));
    error = KA_OK;
    return std::unique_ptr<FileInput>(new FileInput(fd, base, size));
}

FileInput::~FileInput() { ::close(fd_); }

int64_t FileInput::read(uint8_t* buf, int64_t size)
{
    int64_t n = std::min(size, size_ - pos_);
    if (n <= 0)
        return 0;
    for (;;) {
        // pread may return fewer bytes than asked for, so pos_ moves by r and not by n.
        ssize_t r = ::pread(fd_, buf, static_cast<size_t>(n), base_ + pos_);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        pos_ += r;
        return r;
    }
}

bool FileInput::seek(int64_t pos)
{
    // pos == size_ is allowed: it is the end, where the next read returns 0.
    if (pos < 0 || pos > size_)
        return false;
    pos_ = pos;
    return true;
}

int64_t MemoryInput::read(uint8_t* buf, int64_t size)
{
    int64_t n = std::min(size, size_ - pos_);
    if (n <= 0)
        return 0;
    std::memcpy(buf, data_ + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
}

bool MemoryInput::seek(int64_t pos)
{
    if (pos < 0 || pos > size_)
        return false;
    pos_ = pos;
    return true;
}

} // namespace kavio::audio
