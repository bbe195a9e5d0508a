// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/DsdFileTypeResolver.h"

#include "tags/DffFile.h"
#include "tags/DsfFile.h"

#include <mutex>
#include <string_view>

namespace kavio {

namespace {

// Chooses between DsfFile and DffFile by the extension of a file's or stream's name, and registers
// that choice with TagLib's FileRef through install. The contents play no part here: a misnamed
// file still gets an object, whose own parsing decides whether it is valid. The comparison lowers
// only the ASCII letters of the name, so `ext` must be given in lower case.
bool hasExtension(std::string_view name, std::string_view ext)
{
    // The length is tested first so that the index of the dot cannot fall before the start; a bare
    // "dsf" is refused.
    if (name.size() <= ext.size() || name[name.size() - ext.size() - 1] != '.')
        return false;
    for (std::size_t i = 0; i < ext.size(); ++i) {
        char c = name[name.size() - ext.size() + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != ext[i])
            return false;
    }
    return true;
}

} // namespace

TagLib::File* DsdFileTypeResolver::createFile(TagLib::FileName fileName, bool readAudioProperties,
                                              TagLib::AudioProperties::ReadStyle style) const
{
    const std::string_view name(fileName);
    if (hasExtension(name, "dsf"))
        return new DsfFile(fileName, readAudioProperties, style);
    if (hasExtension(name, "dff"))
        return new DffFile(fileName, readAudioProperties, style);
    // Null tells FileRef that this resolver does not know the name, so it goes on looking.
    return nullptr;
}

TagLib::File* DsdFileTypeResolver::createFileFromStream(TagLib::IOStream* stream, bool readAudioProperties,
                                                        TagLib::AudioProperties::ReadStyle style) const
{
    const std::string_view name(stream->name());
    if (hasExtension(name, "dsf"))
        return new DsfFile(stream, readAudioProperties, style);
    if (hasExtension(name, "dff"))
        return new DffFile(stream, readAudioProperties, style);
    return nullptr;
}

void DsdFileTypeResolver::install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // FileRef keeps only a pointer, so the resolver has to live on after install returns.
        static const DsdFileTypeResolver resolver;
        TagLib::FileRef::addFileTypeResolver(&resolver);
    });
}

} // namespace kavio
