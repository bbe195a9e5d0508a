// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <taglib/fileref.h>

namespace kavio {

// Lets TagLib's FileRef open DSF and DSDIFF files (by their extensions
// .dsf and .dff, in any case) with our own file types, by name or over a
// stream the caller opened (the stream's name gives the extension).
class DsdFileTypeResolver : public TagLib::FileRef::StreamTypeResolver {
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
