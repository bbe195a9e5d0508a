// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kavio {

// Where the parts of a DSD file are, as read from its chunk headers. Pure
// parsers over bytes: the file's own bytes are outside input, so every size
// and offset is checked against the file's real length.
struct DsdLayout {
    int channels = 0;
    int sampleRate = 0; // DSD bit rate per channel (2822400 for DSD64)
    std::uint64_t sampleCount = 0; // per channel
    std::uint64_t lengthMs = 0;
    std::int64_t dataOffset = 0; // first byte of the sound data
    std::int64_t dataSize = 0; // bytes of sound data present in the file
    bool truncated = false; // the headers promise more than the file holds

    // DSF: the "DSD " chunk's total size and metadata pointer (0 when none).
    std::uint64_t declaredFileSize = 0;
    std::uint64_t metadataOffset = 0;

    // DSDIFF: the FRM8 end and the top-level "ID3 " chunk (offset of its
    // header, payload size), when present.
    std::int64_t formEnd = 0;
    std::optional<std::int64_t> id3ChunkOffset;
    std::uint64_t id3ChunkSize = 0;
    bool compressed = false; // DST rather than plain DSD
};

class DsdLayoutParser {
public:
    // Reads `size` bytes at `offset` (fewer at the end of the file).
    using Reader = std::function<std::vector<std::uint8_t>(std::int64_t offset, std::size_t size)>;

    // A DSF file: "DSD " chunk, "fmt " chunk, "data" chunk, optional ID3v2
    // block at the metadata pointer. nullopt when it is not a DSF file or
    // the format chunk is nonsense; `error` then says why.
    static std::optional<DsdLayout> parseDsf(const Reader& read, std::int64_t fileLength, std::string* error = nullptr);

    // A DSDIFF file: "FRM8" form of type "DSD " with "PROP" ("FS  ",
    // "CHNL", "CMPR"), a "DSD " or "DST " sound chunk and an optional
    // top-level "ID3 " chunk.
    static std::optional<DsdLayout> parseDff(const Reader& read, std::int64_t fileLength, std::string* error = nullptr);

    // Whether a metadata pointer names a place an ID3v2 block can be: after
    // the sound data and inside the file.
    static bool metadataOffsetUsable(const DsdLayout& layout, std::int64_t fileLength);
};

} // namespace kavio
