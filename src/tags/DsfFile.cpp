// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/DsfFile.h"

namespace kavio {

namespace {

// Opens a DSF file by name or stream and writes its tag back. Both constructors end in read(),
// which hands the parsed layout and the tag's offset to finishOpen(). save() parses the file anew,
// makes its checks before the first write, replaces everything from the tag's start to the end of
// the file, and then updates the header and the layout held in memory.
TagLib::ByteVector uint64LE(std::uint64_t v)
{
    return TagLib::ByteVector::fromLongLong(static_cast<long long>(v), false);
}

} // namespace

DsfFile::DsfFile(TagLib::FileName name, bool readProperties, TagLib::AudioProperties::ReadStyle style)
    : DsdFile(name)
{
    read(readProperties, style);
}

DsfFile::DsfFile(TagLib::IOStream* stream, bool readProperties, TagLib::AudioProperties::ReadStyle style)
    : DsdFile(stream)
{
    read(readProperties, style);
}

void DsfFile::read(bool readProperties, TagLib::AudioProperties::ReadStyle style)
{
    if (!isOpen())
        return;
    const auto layout = DsdLayoutParser::parseDsf(reader(), length(), &error_);
    std::int64_t tagOffset = 0;
    // An unusable pointer opens as a file without a tag (offset 0), whereas save() refuses it.
    if (layout && layout->metadataOffset != 0 && DsdLayoutParser::metadataOffsetUsable(*layout, length()))
        tagOffset = static_cast<std::int64_t>(layout->metadataOffset);
    finishOpen(layout, tagOffset, readProperties, style);
}

bool DsfFile::save()
{
    if (readOnly())
        return failSave("the file is read-only");
    if (!isValid())
        return failSave("the file is not a DSF file");
    const std::int64_t fileLength = length();
    const auto layout = DsdLayoutParser::parseDsf(reader(), fileLength, &error_);
    if (!layout)
        return failSave("the file is not a DSF file");
    if (layout->truncated)
        return failSave("the sound data is truncated");
    // Without an existing tag the new one goes at the very end.
    std::int64_t tagStart = fileLength;
    if (layout->metadataOffset != 0) {
        if (!DsdLayoutParser::metadataOffsetUsable(*layout, fileLength))
            return failSave("the metadata pointer is outside the file");
        tagStart = static_cast<std::int64_t>(layout->metadataOffset);
    }
    const TagLib::ByteVector tagData = renderTag();
    if (tagStart < fileLength)
        truncate(static_cast<long>(tagStart));
    if (!tagData.isEmpty()) {
        seek(0, End);
        writeBlock(tagData);
    }
    const std::uint64_t newSize = static_cast<std::uint64_t>(tagStart) + tagData.size();
    // The total size is at byte 12 and the pointer right behind it at 20, so the second write
    // carries on from the first. A 500-byte tag at 10000 gives 10500 and 10000; an empty one gives
    // 10000 and 0.
    seek(12);
    writeBlock(uint64LE(newSize));
    writeBlock(uint64LE(tagData.isEmpty() ? 0 : static_cast<std::uint64_t>(tagStart)));
    reparse(DsdLayoutParser::parseDsf(reader(), length()));
    return true;
}

} // namespace kavio
