// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tags/DsdAudioProperties.h"
#include "tags/DsdLayout.h"

#include <taglib/id3v2tag.h>
#include <taglib/tfile.h>

#include <memory>
#include <string>

namespace kavio {

// What DSF and DSDIFF files have in common for TagLib: one ID3v2 tag (empty
// when the file has none, and then written on save) and the audio properties
// of the sound chunk. A file whose headers don't parse is not valid, which
// makes TagLib's FileRef null.
class DsdFile : public TagLib::File {
public:
    ~DsdFile() override;

    TagLib::ID3v2::Tag* tag() const override;
    TagLib::ID3v2::Tag* ID3v2Tag() const { return tag(); }
    TagLib::AudioProperties* audioProperties() const override;
    const DsdLayout& layout() const { return layout_; }

    // Why the last open or save failed, for the log.
    const std::string& errorText() const { return error_; }

protected:
    explicit DsdFile(TagLib::FileName name);
    explicit DsdFile(TagLib::IOStream* stream);

    // Subclasses parse in their constructors and call this with the result.
    void finishOpen(const std::optional<DsdLayout>& layout, std::int64_t tagOffset, bool readProperties,
                    TagLib::AudioProperties::ReadStyle style);

    // The tag as ID3v2.4 bytes (2.3 has no place for some fields); empty
    // when the tag has no frames.
    TagLib::ByteVector renderTag() const;

    bool failSave(const std::string& why);

    DsdLayoutParser::Reader reader();
    void reparse(const std::optional<DsdLayout>& layout);

    DsdLayout layout_;
    std::string error_;

private:
    std::unique_ptr<TagLib::ID3v2::Tag> tag_;
    std::unique_ptr<DsdAudioProperties> properties_;
};

} // namespace kavio
