// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/DsdFile.h"

namespace kavio {

// Keeps the tag, audio properties and layout for the DSD file types. The constructors only open
// the file; a subclass then parses it through reader and passes the result to finishOpen, which
// creates the tag. For saving it offers renderTag for the bytes and reparse to refresh the layout
// afterwards.
DsdFile::DsdFile(TagLib::FileName name)
    : TagLib::File(name)
{
}

DsdFile::DsdFile(TagLib::IOStream* stream)
    : TagLib::File(stream)
{
}

DsdFile::~DsdFile() = default;

TagLib::ID3v2::Tag* DsdFile::tag() const { return tag_.get(); }

TagLib::AudioProperties* DsdFile::audioProperties() const { return properties_.get(); }

void DsdFile::finishOpen(const std::optional<DsdLayout>& layout, std::int64_t tagOffset, bool readProperties,
                         TagLib::AudioProperties::ReadStyle style)
{
    if (!layout) {
        setValid(false);
        // An empty tag keeps tag() from returning null on an invalid file; the audio properties
        // stay null.
        tag_ = std::make_unique<TagLib::ID3v2::Tag>();
        return;
    }
    layout_ = *layout;
    if (tagOffset > 0)
        tag_ = std::make_unique<TagLib::ID3v2::Tag>(this, static_cast<long>(tagOffset));
    else
        tag_ = std::make_unique<TagLib::ID3v2::Tag>();
    if (readProperties)
        properties_ = std::make_unique<DsdAudioProperties>(layout_, style);
}

void DsdFile::reparse(const std::optional<DsdLayout>& layout)
{
    // If parsing failed, the earlier layout stays.
    if (layout)
        layout_ = *layout;
}

TagLib::ByteVector DsdFile::renderTag() const
{
    if (tag_->frameList().isEmpty())
        return {};
    return tag_->render(TagLib::ID3v2::v4);
}

bool DsdFile::failSave(const std::string& why)
{
    error_ = why;
    return false;
}

// The returned function captures this file, so it must not outlive it. It moves the file position,
// so seek again before writing. An offset outside the file gives an empty result, and a read
// across the end gives fewer bytes than asked.
DsdLayoutParser::Reader DsdFile::reader()
{
    return [this](std::int64_t offset, std::size_t size) {
        std::vector<std::uint8_t> out;
        if (offset < 0 || offset >= length())
            return out;
        seek(static_cast<long>(offset));
        const TagLib::ByteVector block = readBlock(static_cast<unsigned long>(size));
        out.assign(reinterpret_cast<const std::uint8_t*>(block.data()),
                   reinterpret_cast<const std::uint8_t*>(block.data()) + block.size());
        return out;
    };
}

} // namespace kavio
