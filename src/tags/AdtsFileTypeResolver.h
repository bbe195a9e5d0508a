// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <taglib/fileref.h>

namespace kavio {

// Lets TagLib's FileRef read the ID3v2 tag in front of raw AAC (ADTS) files
// (.aac, .adts), which TagLib 1.13 has no file type for: as an MPEG file
// without audio properties (TagLib finds no MPEG frames in ADTS; the length
// comes from the decoder).
class AdtsFileTypeResolver : public TagLib::FileRef::StreamTypeResolver {
public:
    TagLib::File* createFile(TagLib::FileName fileName, bool readAudioProperties,
                             TagLib::AudioProperties::ReadStyle style) const override;
    TagLib::File* createFileFromStream(TagLib::IOStream* stream, bool readAudioProperties,
                                       TagLib::AudioProperties::ReadStyle style) const override;

    // Adds the resolver to FileRef once; later calls do nothing. TagLib's
    // resolver list is not thread-safe: call before other threads use TagLib.
    static void install();
};

} // namespace kavio
