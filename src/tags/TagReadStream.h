// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <taglib/tbytevector.h>
#include <taglib/tiostream.h>

#include <cstdint>

namespace kavio {

// TagLib's view of a file opened for reading only, for the reads of its tags:
// what TagLib asks for is read with pread() in windows of `windowSize`
// bytes, the last two of which are kept, so a read of the tags at the start
// and the end of a file (an MP3's ID3v2 tag and first frame, its ID3v1 and
// APE tags and last frame) costs two system calls, and no stdio lock or
// seek is taken. A read longer than a window (a tag with a picture) is one
// pread of its own. Writes are refused (readOnly()).
//
// Owns the descriptor it is given and closes it. One thread at a time.
class TagReadStream final : public TagLib::IOStream {
public:
    static constexpr long windowSize = 8192;

    // `fd` open for reading, `size` its length; `name` is what name() gives
    // (TagLib picks the file type by it).
    TagReadStream(int fd, int64_t size, const QByteArray& name);
    ~TagReadStream() override;
    TagReadStream(const TagReadStream&) = delete;
    TagReadStream& operator=(const TagReadStream&) = delete;

    TagLib::FileName name() const override { return name_.constData(); }
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector&) override { }
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override { }
    void removeBlock(unsigned long, unsigned long) override { }
    bool readOnly() const override { return true; }
    bool isOpen() const override { return fd_ >= 0; }
    void seek(long offset, Position p = Beginning) override;
    long tell() const override { return position_; }
    long length() override { return size_; }
    void truncate(long) override { }

private:
    struct Window {
        long start = 0;
        TagLib::ByteVector bytes;
    };
    // Reads `length` bytes at `offset` (fewer at the end or on an error).
    TagLib::ByteVector readAt(long offset, unsigned long length) const;

    int fd_;
    long size_;
    long position_ = 0;
    QByteArray name_;
    Window windows_[2];
    int newest_ = 0;
};

} // namespace kavio
