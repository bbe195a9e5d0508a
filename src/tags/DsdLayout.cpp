// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/DsdLayout.h"

#include "platform/audio/decode/DsdHeaderCheck.h"

#include <cstring>

namespace kavio {

namespace {

// Turns the chunk headers of the two DSD containers into a DsdLayout, reaching the file only
// through the caller's Reader. parseDsf follows one fixed order of chunks with little-endian
// numbers (le), while parseDff walks the chunks of a form with big-endian ones (be). Both cut the
// sound data to what the file holds, set truncated when the headers promised more, and derive the
// sample count and length from the result. Neither le nor be checks bounds, so the size of a
// buffer has to be tested before a number is taken from it.
std::uint64_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

// Most significant byte first: 00 00 01 00 gives 256.
std::uint64_t be(const std::vector<std::uint8_t>& b, std::size_t at, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

// A buffer too short for the four bytes counts as no match. Trailing spaces are part of an id, as
// in "FS  ".
bool idIs(const std::vector<std::uint8_t>& b, std::size_t at, const char* id)
{
    return b.size() >= at + 4 && std::memcmp(b.data() + at, id, 4) == 0;
}

std::optional<DsdLayout> fail(std::string* error, const char* why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

constexpr int kMaxChannels = 16;
// Caps the header reads spent on a file made of very many tiny chunks.
constexpr int kMaxChunks = 4096;

// Whole seconds and the remainder are scaled apart, so that a huge sample count isn't multiplied
// by 1000 first. At 2822400 Hz, 7056000 samples give 2 * 1000 + 1411200 * 1000 / 2822400 = 2500
// ms.
void finishLength(DsdLayout& l)
{
    if (l.sampleRate > 0)
        l.lengthMs = l.sampleCount / static_cast<std::uint64_t>(l.sampleRate) * 1000 +
                     l.sampleCount % static_cast<std::uint64_t>(l.sampleRate) * 1000 /
                         static_cast<std::uint64_t>(l.sampleRate);
}

} // namespace

std::optional<DsdLayout> DsdLayoutParser::parseDsf(const Reader& read, std::int64_t fileLength, std::string* error)
{
    // "DSD " (28 bytes), then "fmt " (52 bytes), then the "data" header.
    const auto head = read(0, 28 + 52 + 12);
    if (head.size() < 28 || !idIs(head, 0, "DSD ") || le(head, 4, 8) != 28)
        return fail(error, "no DSD chunk");
    DsdLayout l;
    l.declaredFileSize = le(head, 12, 8);
    l.metadataOffset = le(head, 20, 8);
    if (head.size() < 28 + 52 || !idIs(head, 28, "fmt "))
        return fail(error, "no fmt chunk");
    const std::uint64_t fmtSize = le(head, 32, 8);
    // The chunk may be longer than the 52 bytes read here; the upper bound keeps the offset
    // computed from it small.
    if (fmtSize < 52 || fmtSize > 4096)
        return fail(error, "bad fmt chunk size");
    const std::uint32_t formatId = static_cast<std::uint32_t>(le(head, 44, 4));
    const std::uint32_t channels = static_cast<std::uint32_t>(le(head, 52, 4));
    const std::uint32_t rate = static_cast<std::uint32_t>(le(head, 56, 4));
    const std::uint32_t bits = static_cast<std::uint32_t>(le(head, 60, 4));
    l.sampleCount = le(head, 64, 8);
    if (formatId != 0 || channels < 1 || channels > kMaxChannels || !audio::DsdHeaderCheck::validRate(rate) ||
        (bits != 1 && bits != 8))
        return fail(error, "unsupported fmt chunk");
    l.channels = static_cast<int>(channels);
    l.sampleRate = static_cast<int>(rate);

    // The data header follows the fmt chunk's stated size, so it is read again from there: at 80
    // for the usual 52 bytes, later for a longer chunk.
    const std::int64_t dataHeader = 28 + static_cast<std::int64_t>(fmtSize);
    const auto data = read(dataHeader, 12);
    if (data.size() < 12 || !idIs(data, 0, "data"))
        return fail(error, "no data chunk");
    const std::uint64_t dataChunkSize = le(data, 4, 8);
    // The size includes the chunk's own 12-byte header; a smaller one would wrap round in the
    // subtraction below.
    if (dataChunkSize < 12)
        return fail(error, "bad data chunk size");
    l.dataOffset = dataHeader + 12;
    const std::uint64_t declared = dataChunkSize - 12;
    const std::uint64_t available = fileLength > l.dataOffset ? static_cast<std::uint64_t>(fileLength - l.dataOffset)
                                                              : 0;
    l.truncated = declared > available;
    l.dataSize = static_cast<std::int64_t>(l.truncated ? available : declared);
    // The sample count is the format's own; a truncated file plays only what it holds.
    const std::uint64_t heldSamples = static_cast<std::uint64_t>(l.dataSize) / channels * 8;
    if (l.truncated && heldSamples < l.sampleCount)
        l.sampleCount = heldSamples;
    finishLength(l);
    return l;
}

bool DsdLayoutParser::metadataOffsetUsable(const DsdLayout& l, std::int64_t fileLength)
{
    // A pointer right at the end of the sound data counts, one equal to the file length doesn't.
    return l.metadataOffset >= static_cast<std::uint64_t>(l.dataOffset + l.dataSize) &&
           l.metadataOffset < static_cast<std::uint64_t>(fileLength);
}

// The chunks may come in any order, since the rate, the channels and the sound chunk are checked
// after the walk. Unknown chunks are stepped over.
std::optional<DsdLayout> DsdLayoutParser::parseDff(const Reader& read, std::int64_t fileLength, std::string* error)
{
    const auto head = read(0, 16);
    if (head.size() < 16 || !idIs(head, 0, "FRM8") || !idIs(head, 12, "DSD "))
        return fail(error, "no FRM8 form of type DSD");
    DsdLayout l;
    const std::uint64_t formSize = be(head, 4, 8);
    if (formSize < 4)
        return fail(error, "bad FRM8 size");
    const std::uint64_t length = static_cast<std::uint64_t>(fileLength);
    // The form size counts from byte 12, so a size of 1000 ends at 1012. Adding 12 to a size near
    // the 64-bit limit would wrap round to a small end, hence the separate case.
    const std::uint64_t formEnd = formSize > length ? length + 1 : 12 + formSize; // past the file is enough to know
    l.formEnd = static_cast<std::int64_t>(formEnd);
    l.truncated = formEnd > length;
    const std::int64_t limit = static_cast<std::int64_t>(formEnd < length ? formEnd : length);

    bool haveSound = false;
    std::uint64_t dstFrames = 0;
    int dstFrameRate = 0;
    std::int64_t at = 16;
    for (int n = 0; n < kMaxChunks && at + 12 <= limit; ++n) {
        const auto ch = read(at, 12);
        if (ch.size() < 12)
            break;
        const std::uint64_t size = be(ch, 4, 8);
        const std::int64_t body = at + 12;
        // Can't go negative, because the loop condition leaves a whole 12-byte header before
        // limit.
        const std::uint64_t room = static_cast<std::uint64_t>(limit - body);
        if (idIs(ch, 0, "PROP")) {
            // The whole chunk is read into memory, so its size is capped at 1 MiB.
            if (size < 4 || size > room || size > (1u << 20))
                return fail(error, "bad PROP chunk");
            const auto prop = read(body, static_cast<std::size_t>(size));
            if (prop.size() < size || !idIs(prop, 0, "SND "))
                return fail(error, "PROP chunk is not of type SND");
            for (std::size_t p = 4; p + 12 <= prop.size();) {
                const std::uint64_t sub = be(prop, p + 4, 8);
                // The loop condition guarantees p + 12 <= prop.size(), so this subtraction can't
                // wrap.
                if (sub > prop.size() - p - 12)
                    return fail(error, "bad PROP sub-chunk");
                const std::size_t sb = p + 12;
                if (idIs(prop, p, "FS  ") && sub >= 4) {
                    const std::uint64_t rate = be(prop, sb, 4);
                    if (!audio::DsdHeaderCheck::validRate(rate))
                        return fail(error, "bad sample rate");
                    l.sampleRate = static_cast<int>(rate);
                } else if (idIs(prop, p, "CHNL") && sub >= 2) {
                    const std::uint64_t channels = be(prop, sb, 2);
                    if (channels < 1 || channels > kMaxChannels)
                        return fail(error, "bad channel count");
                    l.channels = static_cast<int>(channels);
                } else if (idIs(prop, p, "CMPR") && sub >= 4) {
                    l.compressed = idIs(prop, sb, "DST ");
                }
                // Sub-chunks are padded to an even length: one of 5 bytes takes up 6.
                p = sb + static_cast<std::size_t>(sub) + static_cast<std::size_t>(sub & 1);
            }
        } else if (idIs(ch, 0, "DSD ")) {
            haveSound = true;
            l.dataOffset = body;
            l.dataSize = static_cast<std::int64_t>(size > room ? room : size);
            l.truncated = l.truncated || size > room;
        } else if (idIs(ch, 0, "DST ")) {
            haveSound = true;
            l.compressed = true;
            l.dataOffset = body;
            l.dataSize = static_cast<std::int64_t>(size > room ? room : size);
            l.truncated = l.truncated || size > room;
            const auto frte = read(body, 18);
            // The frame information comes first inside the DST chunk: a 12-byte header, a
            // four-byte frame count and a two-byte frame rate. Without it the length and the
            // sample count stay 0.
            if (frte.size() >= 18 && idIs(frte, 0, "FRTE") && be(frte, 4, 8) >= 6) {
                dstFrames = be(frte, 12, 4);
                dstFrameRate = static_cast<int>(be(frte, 16, 2));
            }
        } else if (idIs(ch, 0, "ID3 ")) {
            // A tag chunk that runs past the form or the file is left out rather than cut.
            if (size <= room) {
                l.id3ChunkOffset = at;
                l.id3ChunkSize = size;
            }
        }
        // Nothing can follow a chunk that overruns its room, and its size might not fit the signed
        // offset below.
        if (size > room)
            break;
        at = body + static_cast<std::int64_t>(size) + static_cast<std::int64_t>(size & 1);
    }
    if (l.sampleRate == 0 || l.channels == 0)
        return fail(error, "no sample rate or channel count");
    if (!haveSound)
        return fail(error, "no sound chunk");
    if (l.compressed) {
        // Compressed bytes don't tell the playing time, so the frames do: 750 frames at 75 a
        // second last 10000 ms, or 28224000 samples at 2822400 Hz.
        if (dstFrameRate > 0)
            l.lengthMs = dstFrames * 1000 / static_cast<std::uint64_t>(dstFrameRate);
        l.sampleCount = dstFrameRate > 0 ? dstFrames * static_cast<std::uint64_t>(l.sampleRate) /
                                               static_cast<std::uint64_t>(dstFrameRate)
                                         : 0;
    } else {
        l.sampleCount = static_cast<std::uint64_t>(l.dataSize) * 8 / static_cast<std::uint64_t>(l.channels);
        finishLength(l);
    }
    return l;
}

} // namespace kavio
