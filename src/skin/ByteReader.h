// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace kavio {

// Little-endian reads from untrusted bytes. Every read is checked against
// the end with 64-bit arithmetic; a read past the end gives none and leaves
// the position where it was.
class ByteReader {
public:
    // The view doesn't own its bytes, so the buffer behind it must outlive the reader and the
    // views that bytes() hands out.
    explicit ByteReader(QByteArrayView data, std::int64_t offset = 0)
        : data_(data)
        , offset_(offset)
    {
    }

    std::int64_t offset() const { return offset_; }
    std::int64_t size() const { return data_.size(); }
    // The position may lie past the end after a seek, so this answers 0 there instead of a
    // negative count.
    std::int64_t remaining() const { return offset_ >= size() ? 0 : size() - offset_; }
    bool atEnd() const { return offset_ >= size(); }
    void seek(std::int64_t offset) { offset_ = offset < 0 ? 0 : offset; }

    // Compares the count with what is left instead of adding it to the position, so a huge count
    // can't overflow the sum.
    bool has(std::int64_t count) const { return count >= 0 && count <= remaining(); }
    bool skip(std::int64_t count)
    {
        if (!has(count))
            return false;
        offset_ += count;
        return true;
    }
    std::optional<std::uint8_t> u8()
    {
        if (!has(1))
            return std::nullopt;
        return static_cast<std::uint8_t>(data_[offset_++]);
    }
    std::optional<std::uint16_t> u16()
    {
        if (!has(2))
            return std::nullopt;
        // The first byte is the low one: 34 12 gives 0x1234.
        const auto v = std::uint16_t(byte(0) | (byte(1) << 8));
        offset_ += 2;
        return v;
    }
    std::optional<std::uint32_t> u32()
    {
        if (!has(4))
            return std::nullopt;
        const auto v = std::uint32_t(byte(0)) | (std::uint32_t(byte(1)) << 8) | (std::uint32_t(byte(2)) << 16) |
                       (std::uint32_t(byte(3)) << 24);
        offset_ += 4;
        return v;
    }
    std::optional<std::int32_t> i32()
    {
        const auto v = u32();
        if (!v)
            return std::nullopt;
        // Reinterprets the same 32 bits as signed, so FF FF FF FF gives -1.
        return static_cast<std::int32_t>(*v);
    }
    std::optional<QByteArrayView> bytes(std::int64_t count)
    {
        if (!has(count))
            return std::nullopt;
        // A window onto the same buffer, not a copy.
        const QByteArrayView v = data_.sliced(offset_, count);
        offset_ += count;
        return v;
    }

private:
    // Goes through uint8_t because plain char may be signed: 0xFF would widen to 0xFFFFFFFF and
    // spoil the OR of the other bytes. Callers check has() first.
    std::uint32_t byte(int i) const { return static_cast<std::uint8_t>(data_[offset_ + i]); }

    QByteArrayView data_;
    std::int64_t offset_;
};

} // namespace kavio
