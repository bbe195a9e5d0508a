// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/DffFile.h"

namespace kavio {

// Reads and writes the ID3v2 tag of a DSDIFF file. Both constructors go through read, which parses
// the chunk layout and hands it to finishOpen. save parses the file again to get current offsets,
// replaces the tag chunk or adds one at the end of the form, and then corrects the form's size.
DffFile::DffFile(TagLib::FileName name, bool readProperties, TagLib::AudioProperties::ReadStyle style)
    : DsdFile(name)
{
    read(readProperties, style);
}

DffFile::DffFile(TagLib::IOStream* stream, bool readProperties, TagLib::AudioProperties::ReadStyle style)
    : DsdFile(stream)
{
    read(readProperties, style);
}

void DffFile::read(bool readProperties, TagLib::AudioProperties::ReadStyle style)
{
    if (!isOpen())
        return;
    const auto layout = DsdLayoutParser::parseDff(reader(), length(), &error_);
    std::int64_t tagOffset = 0;
    // The tag follows the chunk's 12-byte header, a 4-byte ID and an 8-byte size. Offset 0 means
    // no tag.
    if (layout && layout->id3ChunkOffset)
        tagOffset = *layout->id3ChunkOffset + 12;
    finishOpen(layout, tagOffset, readProperties, style);
}

bool DffFile::save()
{
    if (readOnly())
        return failSave("the file is read-only");
    if (!isValid())
        return failSave("the file is not a DSDIFF file");
    const std::int64_t fileLength = length();
    const auto layout = DsdLayoutParser::parseDff(reader(), fileLength, &error_);
    if (!layout)
        return failSave("the file is not a DSDIFF file");
    if (layout->truncated)
        return failSave("the file is truncated");

    // A tag without frames leaves `chunk` empty, so an existing chunk is removed.
    const TagLib::ByteVector tagData = renderTag();
    TagLib::ByteVector chunk;
    if (!tagData.isEmpty()) {
        chunk.append(TagLib::ByteVector("ID3 ", 4));
        chunk.append(TagLib::ByteVector::fromLongLong(static_cast<long long>(tagData.size()), true));
        chunk.append(tagData);
        // Chunks are padded to an even length, but the pad byte is not counted in the size field:
        // a 101-byte tag makes a chunk of 12 + 101 + 1 = 114 bytes.
        if (tagData.size() & 1)
            chunk.append('\0');
    }
    std::int64_t start = layout->formEnd;
    std::int64_t replaced = 0;
    if (layout->id3ChunkOffset) {
        start = *layout->id3ChunkOffset;
        const auto size = static_cast<std::int64_t>(layout->id3ChunkSize);
        replaced = 12 + size + (size & 1);
        if (start + replaced > layout->formEnd) // the pad byte of a last chunk may be missing
            replaced = layout->formEnd - start;
    }
    if (chunk.isEmpty() && replaced == 0)
        return true;
    insert(chunk, static_cast<unsigned long>(start), static_cast<unsigned long>(replaced));
    // The form size leaves out the form's own 12-byte header. With formEnd 1000, 62 bytes replaced
    // and a chunk of 114, it is 1000 - 12 - 62 + 114 = 1040.
    const std::int64_t formSize = layout->formEnd - 12 - replaced + static_cast<std::int64_t>(chunk.size());
    seek(4);
    writeBlock(TagLib::ByteVector::fromLongLong(formSize, true));
    // Offsets may have moved, so layout() is brought up to date.
    reparse(DsdLayoutParser::parseDff(reader(), length()));
    return true;
}

} // namespace kavio
