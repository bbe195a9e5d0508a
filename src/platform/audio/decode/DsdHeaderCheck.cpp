// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/audio/decode/DsdHeaderCheck.h"

#include "platform/audio/decode/FileInput.h"

#include <cstring>

namespace kavio::audio {

namespace {

// Checks the header fields of a DSF or DSDIFF input and gives a verdict without decoding any
// audio. check() reads 16 bytes, picks checkDsf or checkDff by the magic, and then puts the input
// back at its start. DSF keeps its fields little endian at fixed offsets, while DSDIFF is big
// endian and is walked chunk by chunk until PROP turns up. The walk gives up with Invalid after
// kMaxDffChunks chunks, so a long run of tiny ones can't hold it up.
constexpr int kMaxDffChunks = 64; // PROP comes second in real files

uint64_t le(const uint8_t* p, int n)
{
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

uint64_t be(const uint8_t* p, int n)
{
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | p[i];
    return v;
}

DsdHeaderCheck::Verdict checkDsf(ByteInput& in, int64_t start)
{
    // "DSD " chunk (28 bytes), then the "fmt " chunk of 52.
    uint8_t h[80];
    if (!in.readAt(start, h, sizeof h) || le(h + 4, 8) != 28 || std::memcmp(h + 28, "fmt ", 4) != 0 ||
        le(h + 32, 8) != 52)
        return DsdHeaderCheck::Verdict::Invalid;
    const uint64_t version = le(h + 40, 4), formatId = le(h + 44, 4), channelType = le(h + 48, 4);
    const uint64_t channels = le(h + 52, 4), rate = le(h + 56, 4), bits = le(h + 60, 4);
    const uint64_t block = le(h + 72, 4);
    const bool ok = version == 1 && formatId == 0 && channelType >= 1 && channelType <= 7 && channels >= 1 &&
                    channels <= 6 && DsdHeaderCheck::validRate(rate) && (bits == 1 || bits == 8) && block == 4096;
    return ok ? DsdHeaderCheck::Verdict::Valid : DsdHeaderCheck::Verdict::Invalid;
}

DsdHeaderCheck::Verdict checkDff(ByteInput& in, int64_t start)
{
    using V = DsdHeaderCheck::Verdict;
    const int64_t size = in.size();
    // FRM8 opens with 4 bytes of id, 8 of length and 4 of form type, so its first inner chunk is
    // 16 bytes in.
    int64_t at = start + 16;
    for (int n = 0; n < kMaxDffChunks; ++n) {
        uint8_t ch[16];
        if (!in.readAt(at, ch, 16))
            return V::Invalid;
        const uint64_t length = be(ch + 4, 8);
        // Compared before length is added to an offset: with size 100 and at 16, a length above 72
        // is refused.
        if (size >= 0 && length > static_cast<uint64_t>(size - at - 12))
            return V::Invalid;
        if (std::memcmp(ch, "PROP", 4) == 0) {
            if (std::memcmp(ch + 12, "SND ", 4) != 0 || length < 4)
                return V::Invalid;
            bool rateOk = false, channelsOk = false;
            // length counts the 4 bytes of "SND " as well, so the sub-chunks start at 16 and end
            // here.
            const int64_t propEnd = at + 12 + static_cast<int64_t>(length);
            for (int64_t p = at + 16; p + 12 <= propEnd;) {
                uint8_t sub[14];
                if (!in.readAt(p, sub, 14))
                    return V::Invalid;
                const uint64_t subLength = be(sub + 4, 8);
                if (subLength > static_cast<uint64_t>(propEnd - p - 12))
                    return V::Invalid;
                if (std::memcmp(sub, "FS  ", 4) == 0) {
                    uint8_t r[4];
                    if (subLength < 4 || !in.readAt(p + 12, r, 4) || !DsdHeaderCheck::validRate(be(r, 4)))
                        return V::Invalid;
                    rateOk = true;
                } else if (std::memcmp(sub, "CHNL", 4) == 0) {
                    // The count sits in the two bytes already read after the sub-chunk header; a
                    // sub-chunk too short for it counts as 0 and is refused.
                    const uint64_t channels = subLength >= 2 ? be(sub + 12, 2) : 0;
                    if (channels < 1 || channels > 8)
                        return V::Invalid;
                    channelsOk = true;
                }
                // Data is padded to an even length that the length field leaves out: 5 bytes of
                // data advance p by 12 + 5 + 1 = 18.
                p += 12 + static_cast<int64_t>(subLength + (subLength & 1));
            }
            return rateOk && channelsOk ? V::Valid : V::Invalid;
        }
        at += 12 + static_cast<int64_t>(length + (length & 1));
    }
    return V::Invalid;
}

} // namespace

bool DsdHeaderCheck::validRate(uint64_t bitsPerSecond)
{
    // Each base doubles up to five times: 1411200 << 1 is 2822400 (DSD64), and 1411200 << 5 is
    // 45158400.
    for (uint64_t base : {uint64_t{1411200}, uint64_t{1536000}})
        for (int k = 0; k <= 5; ++k)
            if (bitsPerSecond == base << k)
                return true;
    return false;
}

DsdHeaderCheck::Verdict DsdHeaderCheck::check(ByteInput& input)
{
    if (!input.seekable())
        return Verdict::NotDsd;
    const int64_t start = input.position();
    uint8_t h[16];
    Verdict v = Verdict::NotDsd;
    if (input.readAt(start, h, 16)) {
        if (std::memcmp(h, "DSD ", 4) == 0)
            v = checkDsf(input, start);
        else if (std::memcmp(h, "FRM8", 4) == 0 && std::memcmp(h + 12, "DSD ", 4) == 0)
            v = checkDff(input, start);
    }
    input.seek(start);
    return v;
}

DsdHeaderCheck::Verdict DsdHeaderCheck::check(const uint8_t* data, size_t size)
{
    MemoryInput input(data, static_cast<int64_t>(size));
    return check(input);
}

} // namespace kavio::audio
