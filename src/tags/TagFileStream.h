// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <taglib/tiostream.h>

#include <QByteArray>
#include <QString>

namespace kavio {

// TagLib's file interface over an open descriptor that keeps the first
// failure of any read or write (TagLib's own stream drops them), so a tag
// save on a full disk is known to have failed. `name` is only what TagLib
// is told (it picks the file type by its extension); every byte goes
// through the descriptor, which the caller owns. One thread.
class TagFileStream : public TagLib::IOStream {
public:
    TagFileStream(int descriptor, const QString& name);

    // Whether any call failed since the stream was made, and why.
    bool failed() const { return !error_.isEmpty(); }
    const QString& error() const { return error_; }

    TagLib::FileName name() const override;
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector& data) override;
    void insert(const TagLib::ByteVector& data, unsigned long start = 0, unsigned long replace = 0) override;
    void removeBlock(unsigned long start = 0, unsigned long length = 0) override;
    bool readOnly() const override { return false; }
    bool isOpen() const override { return fd_ >= 0; }
    void seek(long offset, Position p = Beginning) override;
    long tell() const override { return static_cast<long>(position_); }
    long length() override;
    void truncate(long length) override;

private:
    void fail(const char* what);
    // Reads up to `size` bytes at `offset`; short only at the end.
    qint64 readAt(qint64 offset, char* data, qint64 size);
    bool writeAt(qint64 offset, const char* data, qint64 size);
    // Moves the bytes from `from` to the end of the file to `to`.
    bool moveTail(qint64 from, qint64 to);

    int fd_;
    QByteArray name_;
    qint64 position_ = 0;
    QString error_;
};

} // namespace kavio
