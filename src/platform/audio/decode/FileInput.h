// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio/decode/ByteInput.h"

#include <memory>
#include <string>

namespace kavio::audio {

// A regular file read with pread, optionally limited to [offset, offset+length).
class FileInput final : public ByteInput {
public:
    // Opens only regular files (a FIFO or device node is refused without
    // blocking). Returns null and sets `error` (a KA_ERROR_* code) on failure.
    static std::unique_ptr<FileInput> open(const std::string& path, uint64_t offset, uint64_t length, int& error);
    ~FileInput() override;

    int64_t read(uint8_t* buf, int64_t size) override;
    bool seek(int64_t pos) override;
    int64_t size() const override { return size_; }
    int64_t position() const override { return pos_; }
    bool seekable() const override { return true; }

private:
    FileInput(int fd, int64_t base, int64_t size)
        : fd_(fd)
        , base_(base)
        , size_(size)
    {
    }
    int fd_;
    int64_t base_;
    int64_t size_;
    int64_t pos_ = 0;
};

// Caller-owned memory.
class MemoryInput final : public ByteInput {
public:
    MemoryInput(const uint8_t* data, int64_t size)
        : data_(data)
        , size_(size)
    {
    }
    int64_t read(uint8_t* buf, int64_t size) override;
    bool seek(int64_t pos) override;
    int64_t size() const override { return size_; }
    int64_t position() const override { return pos_; }
    bool seekable() const override { return true; }

private:
    const uint8_t* data_;
    int64_t size_;
    int64_t pos_ = 0;
};

} // namespace kavio::audio
