// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/decode/OggCommentLimit.h"

#include "platform/audio/decode/OggPages.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kavio::audio {

namespace {

enum class Codec { None, Vorbis, Opus, Speex, Flac };

// A longer vendor string is replaced with an empty one.
constexpr size_t kMaxVendorBytes = 4096;

uint32_t le32(const uint8_t* p)
{
    // Widened before shifting: a byte of 0x80 or more shifted by 24 would overflow int.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void putLe32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

Codec codecOf(const std::string& first)
{
    // rfind with position 0 tests only the start of the string. The longest magics have 8 bytes,
    // which is why wrap() asks for that many.
    if (first.rfind("\x01vorbis", 0) == 0)
        return Codec::Vorbis;
    if (first.rfind("OpusHead", 0) == 0)
        return Codec::Opus;
    if (first.rfind("Speex   ", 0) == 0)
        return Codec::Speex;
    // The literal is split because the F of "FLAC" would otherwise be read as another digit of the
    // hex escape.
    if (first.rfind("\x7f"
                    "FLAC",
                    0) == 0)
        return Codec::Flac;
    return Codec::None;
}

// The bytes before the vendor string in a comment packet of the codec.
size_t prefixOf(Codec c) { return c == Codec::Vorbis ? 7 : c == Codec::Opus ? 8 : c == Codec::Flac ? 4 : 0; }

// A page of the comment header: where it starts in the input, and its parsed header.
struct Page {
    int64_t offset;
    OggPageHeader header;
};

} // namespace

std::unique_ptr<ByteInput> OggCommentLimit::wrap(std::unique_ptr<ByteInput> input)
{
    // Works in three steps: find the pages the comment packet spans, read the packet's head to
    // decide, then build replacement pages in memory. Until the very end `input` keeps ownership,
    // so each early exit can hand it back rewound and unchanged.
    if (!input || !input->seekable())
        return input;
    const int64_t start = input->position();
    const auto leave = [&]() -> std::unique_ptr<ByteInput> {
        input->seek(start);
        return std::move(input);
    };
    // The first page holds the identification header alone.
    const Codec codec = codecOf(OggPages::firstPacketStart(*input, 8));
    if (codec == Codec::None)
        return leave();
    OggPageHeader first;
    // One segment under 255 means a single packet that ends on this page, so the comment packet
    // starts on the next one.
    if (!OggPages::readHeader(*input, start, first) || first.segments != 1 || first.lacing[0] == 255)
        return leave();
    const int64_t headerStart = start + first.headerSize + first.bodySize;

    // The pages of the comment header: from the next page until a lacing
    // value under 255 ends it.
    std::vector<Page> pages;
    int64_t packetBytes = 0;
    int endSegment = -1; // in the last page: the segment that ends the packet
    for (int64_t at = headerStart; endSegment < 0;) {
        if (static_cast<int>(pages.size()) >= kMaxHeaderPages)
            return leave();
        Page p{at, {}};
        // Flag 1 marks a page that continues a packet: the first page here must not have it and
        // each later one must. A page of another stream in between also leaves the input as it is.
        if (!OggPages::readHeader(*input, at, p.header) || p.header.serial != first.serial ||
            (pages.empty() && (p.header.flags & 1)) || (!pages.empty() && !(p.header.flags & 1)))
            return leave();
        // A packet of 600 bytes has the lacing values 255, 255, 90. Segments after its end belong
        // to the next packets and aren't counted.
        for (int i = 0; i < p.header.segments && endSegment < 0; ++i) {
            packetBytes += p.header.lacing[i];
            if (p.header.lacing[i] < 255)
                endSegment = i;
        }
        pages.push_back(p);
        at += p.header.headerSize + p.header.bodySize;
    }
    // Its start: magic (or FLAC's block header), vendor, count.
    const Page& firstPage = pages.front();
    const size_t prefix = prefixOf(codec);
    // Kept within the first page's body, so one read gets it without a page header in between. For
    // Vorbis that is at most 7 + 4 + 4096 + 4 = 4111 bytes.
    std::vector<uint8_t> head(
        std::min<int64_t>(packetBytes, std::min<int64_t>(firstPage.header.bodySize, prefix + 4 + kMaxVendorBytes + 4)));
    if (!input->readAt(firstPage.offset + firstPage.header.headerSize, head.data(), static_cast<int64_t>(head.size())))
        return leave();
    // Two 32-bit fields must follow the prefix, even with an empty vendor string. For FLAC the low
    // 7 bits are the block type, 4 being the comment block; the top bit only marks the last block.
    if (head.size() < prefix + 8 || (codec == Codec::Flac && (head[0] & 0x7F) != 4))
        return leave();
    const uint32_t vendorLength = le32(head.data() + prefix);
    // The limit is tested first, which keeps the sum small. If the vendor string isn't kept, the
    // count behind it isn't read and the packet is replaced whatever its size.
    const bool vendorKept = vendorLength <= kMaxVendorBytes && prefix + 4 + vendorLength + 4 <= head.size();
    const uint32_t count = vendorKept ? le32(head.data() + prefix + 4 + vendorLength) : 0;
    if (vendorKept && count <= kMaxComments && packetBytes <= kMaxCommentBytes)
        return leave();

    // The emptied packet, as long as the pages need: every page but the
    // last carries 255 bytes of it, the last one the rest.
    std::vector<uint8_t> packet(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(prefix));
    putLe32(packet, vendorKept ? vendorLength : 0);
    if (vendorKept)
        packet.insert(packet.end(), head.begin() + static_cast<std::ptrdiff_t>(prefix + 4),
                      head.begin() + static_cast<std::ptrdiff_t>(prefix + 4 + vendorLength));
    putLe32(packet, 0);
    if (codec == Codec::Vorbis)
        packet.push_back(1); // framing bit
    // The number of pages must stay the same, because their sequence numbers are copied and the
    // later pages go on from them. With 3 pages a packet of 50 bytes is padded with zeros to 510,
    // and the last page then carries none of it.
    const size_t full = 255 * (pages.size() - 1);
    if (packet.size() < full)
        packet.resize(full, 0);
    if (codec == Codec::Flac) { // the block's length covers what follows its header
        // Computed after the padding, so that it is included: a packet of 510 bytes gives 506,
        // stored big-endian as 00 01 FA. Byte 0 keeps the block type and the last-block flag.
        const size_t body = packet.size() - 4;
        packet[1] = static_cast<uint8_t>(body >> 16);
        packet[2] = static_cast<uint8_t>(body >> 8);
        packet[3] = static_cast<uint8_t>(body);
    }

    std::unique_ptr<OggCommentLimit> limited(new OggCommentLimit());
    size_t used = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        const Page& p = pages[i];
        const bool last = i + 1 == pages.size();
        std::vector<uint8_t> lacing;
        std::vector<uint8_t> body;
        if (!last) {
            // A lone 255 as the final lacing value tells the reader that the packet goes on in the
            // next page.
            lacing.push_back(255);
            body.insert(body.end(), packet.begin() + static_cast<std::ptrdiff_t>(used),
                        packet.begin() + static_cast<std::ptrdiff_t>(used + 255));
            used += 255;
        } else {
            size_t rest = packet.size() - used;
            body.insert(body.end(), packet.begin() + static_cast<std::ptrdiff_t>(used), packet.end());
            for (; rest >= 255; rest -= 255)
                lacing.push_back(255);
            // A packet ends with a value under 255, even if that is 0: 300 bytes give 255, 45 and
            // 255 bytes give 255, 0.
            lacing.push_back(static_cast<uint8_t>(rest));
            // The packets after it on that page, as they were.
            int64_t skip = 0;
            // The old packet's bytes on this page, which the copied tail must leave out.
            for (int s = 0; s <= endSegment; ++s)
                skip += p.header.lacing[s];
            const int64_t others = p.header.bodySize - skip;
            // The segment count is stored in one byte, so a page can't list more than 255.
            if (lacing.size() + static_cast<size_t>(p.header.segments - endSegment - 1) > 255)
                return leave();
            for (int s = endSegment + 1; s < p.header.segments; ++s)
                lacing.push_back(p.header.lacing[s]);
            std::vector<uint8_t> tail(static_cast<size_t>(others));
            if (others > 0 && !input->readAt(p.offset + p.header.headerSize + skip, tail.data(), others))
                return leave();
            body.insert(body.end(), tail.begin(), tail.end());
        }
        // The fixed part of the header is taken from the original page, keeping its flags, granule
        // position, serial and sequence number.
        std::vector<uint8_t> page(27);
        if (!input->readAt(p.offset, page.data(), 27))
            return leave();
        page[26] = static_cast<uint8_t>(lacing.size());
        // The checksum is computed over the whole page with its own field set to zero, then stored
        // little-endian.
        std::memset(page.data() + 22, 0, 4);
        page.insert(page.end(), lacing.begin(), lacing.end());
        page.insert(page.end(), body.begin(), body.end());
        const uint32_t crc = OggPages::checksum(page.data(), page.size());
        for (int b = 0; b < 4; ++b)
            page[22 + static_cast<size_t>(b)] = static_cast<uint8_t>(crc >> (8 * b));
        limited->pages_.insert(limited->pages_.end(), page.begin(), page.end());
    }
    limited->headerStart_ = headerStart;
    // The first byte after the replaced pages, where reading from the inner input goes on.
    limited->resume_ = pages.back().offset + pages.back().header.headerSize + pages.back().header.bodySize;
    limited->pos_ = start;
    input->seek(start);
    // Moved last: `leave` must not be used after this.
    limited->inner_ = std::move(input);
    return limited;
}

int64_t OggCommentLimit::size() const
{
    const int64_t inner = inner_->size();
    // With 200,000 bytes of pages replaced by 600, an input of 1,000,000 bytes shows as 800,600.
    return inner < 0 ? -1 : inner - (resume_ - headerStart_) + static_cast<int64_t>(pages_.size());
}

bool OggCommentLimit::seek(int64_t pos)
{
    if (pos < 0 || (size() >= 0 && pos > size()))
        return false;
    // Only the outer position changes; read() moves the inner input when it needs it.
    pos_ = pos;
    return true;
}

int64_t OggCommentLimit::read(uint8_t* buf, int64_t size)
{
    if (size <= 0)
        return 0;
    const int64_t pagesEnd = headerStart_ + static_cast<int64_t>(pages_.size());
    // A read stops at the border between original and replaced bytes, so it may return less than
    // asked before the end; the next call goes on from there.
    if (pos_ >= headerStart_ && pos_ < pagesEnd) {
        const int64_t n = std::min(size, pagesEnd - pos_);
        std::memcpy(buf, pages_.data() + (pos_ - headerStart_), static_cast<size_t>(n));
        pos_ += n;
        return n;
    }
    const bool before = pos_ < headerStart_;
    // With headerStart_ 58, 600 replacement bytes and resume_ 200058, position 700 is 42 past the
    // pages and maps to 200100.
    const int64_t innerAt = before ? pos_ : resume_ + (pos_ - pagesEnd);
    // Before the header a read must not run on into the original comment pages.
    const int64_t want = before ? std::min(size, headerStart_ - pos_) : size;
    if (inner_->position() != innerAt && !inner_->seek(innerAt))
        return -1;
    const int64_t n = inner_->read(buf, want);
    if (n > 0)
        pos_ += n;
    return n;
}

} // namespace kavio::audio
