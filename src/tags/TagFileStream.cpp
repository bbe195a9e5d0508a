// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/TagFileStream.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace kavio {

namespace {

// Gives TagLib a stream over an open descriptor, with pread and pwrite at explicit offsets and
// position_ as the stream's own place. insert() and removeBlock() edit the file in place:
// moveTail() shifts the bytes behind the edit, at most chunk bytes at a time, before the new data
// is written or the end cut off. The calls TagLib makes mostly return nothing, so a failure shows
// in error_.
constexpr qint64 chunk = 1 << 20;

} // namespace

TagFileStream::TagFileStream(int descriptor, const QString& name)
    : fd_(descriptor)
    , name_(QFile::encodeName(name))
{
}

TagLib::FileName TagFileStream::name() const { return name_.constData(); }

void TagFileStream::fail(const char* what)
{
    // The first failure is kept, since later ones may just follow from it. errno must still be
    // that of the failed call.
    if (error_.isEmpty())
        error_ = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Returns the bytes read, fewer at the end of the file or after an error; only the error sets
// error_.
qint64 TagFileStream::readAt(qint64 offset, char* data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd_, data + done, static_cast<size_t>(size - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            fail("read");
            break;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// A single pwrite may take less than asked, hence the loop. On failure part of the data may
// already be written.
bool TagFileStream::writeAt(qint64 offset, const char* data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd_, data + done, static_cast<size_t>(size - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            fail("write");
            return false;
        }
        done += n;
    }
    return true;
}

TagLib::ByteVector TagFileStream::readBlock(unsigned long length)
{
    // Never more room than the file has left, whatever a header asks for.
    const qint64 left = std::max<qint64>(0, this->length() - position_);
    // A position past the end leaves 0 bytes, so the block comes back empty.
    const qint64 wanted = std::min<qint64>(static_cast<qint64>(length), left);
    TagLib::ByteVector bytes(static_cast<unsigned int>(wanted), 0);
    const qint64 got = readAt(position_, bytes.data(), wanted);
    bytes.resize(static_cast<unsigned int>(got));
    position_ += got;
    return bytes;
}

void TagFileStream::writeBlock(const TagLib::ByteVector& data)
{
    if (writeAt(position_, data.data(), data.size()))
        position_ += data.size();
}

// When shrinking, the file keeps its length and the old bytes at its end, which the caller must
// cut off.
bool TagFileStream::moveTail(qint64 from, qint64 to)
{
    const qint64 end = length();
    if (from == to || from >= end)
        return true;
    std::vector<char> buffer(static_cast<size_t>(std::min(chunk, end - from)));
    const auto size = static_cast<qint64>(buffer.size());
    if (to > from) {
        // Growing: from the end backwards, so nothing is overwritten before
        // it is moved.
        for (qint64 at = end; at > from;) {
            const qint64 n = std::min(size, at - from);
            at -= n;
            if (readAt(at, buffer.data(), n) != n || !writeAt(at + (to - from), buffer.data(), n))
                return false;
        }
        return true;
    }
    // Shrinking goes forwards for the same reason: each piece lands before the bytes still to be
    // read.
    for (qint64 at = from; at < end;) {
        const qint64 n = std::min(size, end - at);
        if (readAt(at, buffer.data(), n) != n || !writeAt(to + (at - from), buffer.data(), n))
            return false;
        at += n;
    }
    return true;
}

// Replacing 20 bytes at 100 with 50 first moves the tail from 120 to 150, then writes into the
// gap. Equal sizes are overwritten without a move.
void TagFileStream::insert(const TagLib::ByteVector& data, unsigned long start, unsigned long replace)
{
    const auto begin = static_cast<qint64>(start);
    const auto replaced = static_cast<qint64>(replace);
    const qint64 size = data.size();
    if (size != replaced) {
        const qint64 end = length();
        if (!moveTail(begin + replaced, begin + size))
            return;
        if (size < replaced && ::ftruncate(fd_, end - (replaced - size)) != 0) {
            fail("truncate");
            return;
        }
    }
    if (writeAt(begin, data.data(), size))
        position_ = begin + size;
}

void TagFileStream::removeBlock(unsigned long start, unsigned long length)
{
    if (length == 0)
        return;
    const auto begin = static_cast<qint64>(start);
    const qint64 end = this->length();
    // Removing 50 bytes at 90 from a file of 100 removes 10.
    const qint64 removed = std::min<qint64>(static_cast<qint64>(length), std::max<qint64>(0, end - begin));
    // After a failed move the end isn't cut, as it may hold the only copy of some bytes.
    if (!moveTail(begin + removed, begin))
        return;
    truncate(static_cast<long>(end - removed));
}

void TagFileStream::seek(long offset, Position p)
{
    qint64 base = 0;
    if (p == Current)
        base = position_;
    else if (p == End)
        base = length();
    // A place before the start becomes 0; one past the end is allowed.
    position_ = std::max<qint64>(0, base + offset);
}

long TagFileStream::length()
{
    // Asked afresh each time, because writes and truncation change the size.
    struct stat st { };
    if (::fstat(fd_, &st) != 0) {
        fail("stat");
        return 0;
    }
    return static_cast<long>(st.st_size);
}

void TagFileStream::truncate(long length)
{
    if (::ftruncate(fd_, length) != 0)
        fail("truncate");
}

} // namespace kavio
