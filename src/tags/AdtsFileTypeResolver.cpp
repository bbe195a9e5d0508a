// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/AdtsFileTypeResolver.h"

#include <taglib/id3v2framefactory.h>
#include <taglib/mpegfile.h>

#include <QString>

#include <mutex>

namespace kavio {

namespace {

// Opens names ending in .aac or .adts, in any case, as MPEG files for TagLib's FileRef; for other
// names the create functions return null, which lets FileRef try its other ways of finding a type.
// The suffix is the text after the last dot, or the whole name if it has none.
bool isAdtsName(const char* name)
{
    const QString suffix = QString::fromUtf8(name).section(QLatin1Char('.'), -1).toLower();
    return suffix == QLatin1String("aac") || suffix == QLatin1String("adts");
}

} // namespace

TagLib::File* AdtsFileTypeResolver::createFile(TagLib::FileName fileName, bool,
                                               TagLib::AudioProperties::ReadStyle) const
{
    if (!isAdtsName(fileName))
        return nullptr;
    // The caller's wish for audio properties is ignored; the new file belongs to the caller.
    return new TagLib::MPEG::File(fileName, TagLib::ID3v2::FrameFactory::instance(), false);
}

TagLib::File* AdtsFileTypeResolver::createFileFromStream(TagLib::IOStream* stream, bool,
                                                         TagLib::AudioProperties::ReadStyle) const
{
    if (!isAdtsName(stream->name()))
        return nullptr;
    return new TagLib::MPEG::File(stream, TagLib::ID3v2::FrameFactory::instance(), false);
}

void AdtsFileTypeResolver::install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // TagLib keeps the bare pointer, so the resolver must outlive this call.
        static const AdtsFileTypeResolver resolver;
        TagLib::FileRef::addFileTypeResolver(&resolver);
    });
}

} // namespace kavio
