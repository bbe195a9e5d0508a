// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/AniCursorReader.h"

#include "skin/ByteReader.h"

namespace kavio {

namespace {

// Walks the chunks of an animated cursor file in one pass, the ByteReader's position being the
// state its helpers share. A wrong or incomplete opening yields no result. After that, a failed
// read leaves the loop and what was collected so far is returned. Number lists go through
// readValues(), while pictures are gathered undecoded.
std::optional<QByteArrayView> identifier(ByteReader& in) { return in.bytes(4); }

// n = size / 4 values, replacing earlier ones; false when the file ends first.
bool readValues(ByteReader& in, std::optional<std::vector<std::uint32_t>>& into)
{
    const auto size = in.u32();
    if (!size)
        return false;
    const std::int64_t count = *size / 4;
    // Checked before reserving, so a false size cannot demand a huge allocation, and each u32()
    // below is sure to have a value.
    if (!in.has(count * 4))
        return false;
    std::vector<std::uint32_t> values;
    values.reserve(std::size_t(count));
    for (std::int64_t i = 0; i < count; ++i)
        values.push_back(*in.u32());
    // Assigned only once complete, so a list cut short leaves an earlier one untouched.
    into = std::move(values);
    return true;
}

} // namespace

std::optional<AniCursorData> AniCursorReader::read(QByteArrayView bytes)
{
    ByteReader in(bytes);
    const auto riff = identifier(in);
    if (!riff || *riff != QByteArrayView("RIFF"))
        return std::nullopt;
    // Only tested for zero; the loop below runs to the end of the bytes whatever this size says.
    const auto riffSize = in.u32();
    if (!riffSize || *riffSize == 0)
        return std::nullopt;
    const auto acon = identifier(in);
    if (!acon || *acon != QByteArrayView("ACON"))
        return std::nullopt;

    AniCursorData data;
    while (!in.atEnd()) {
        const auto id = identifier(in);
        if (!id)
            break;
        if (*id == QByteArrayView("anih")) {
            // The size field is not trusted: the header is nine values.
            if (!in.skip(4) || !in.has(36))
                break;
            // The 36 bytes checked above are 28 passed over, 4 of rate and 4 more passed over.
            in.skip(7 * 4);
            data.displayRate = *in.u32();
            in.skip(4);
        } else if (*id == QByteArrayView("rate")) {
            if (!readValues(in, data.rates))
                break;
        } else if (*id == QByteArrayView("seq ")) {
            if (!readValues(in, data.sequence))
                break;
        } else if (*id == QByteArrayView("LIST")) {
            const auto size = in.u32();
            // A list's size includes its type, so the end is counted from here: size 20 leaves 16
            // bytes after the type.
            const std::int64_t typeAt = in.offset();
            const auto type = identifier(in);
            if (!size || !type)
                break;
            // The sum is made in 64 bits, so it cannot wrap, and a list claiming too much ends
            // with the file.
            const std::int64_t end = std::min<std::int64_t>(typeAt + std::int64_t(*size), in.size());
            if (*type != QByteArrayView("fram")) {
                in.seek(typeAt + std::int64_t(*size));
                continue;
            }
            // A break inside the inner loop leaves just that loop; this flag carries the stop to
            // the outer one.
            bool cut = false;
            while (in.offset() < end) {
                const auto subId = identifier(in);
                const auto length = in.u32();
                if (!subId || !length) {
                    cut = true;
                    break;
                }
                const auto picture = in.bytes(*length);
                if (!picture) {
                    cut = true;
                    break;
                }
                // Pictures over the limit are still read past, so later chunks are found. Those
                // kept are copied and outlive the input.
                if (data.frames.size() < kMaxFrames)
                    data.frames.push_back(picture->toByteArray());
            }
            if (cut)
                break;
        } else {
            const auto size = in.u32();
            if (!size || !in.skip(*size))
                break;
        }
    }
    return data;
}

} // namespace kavio
