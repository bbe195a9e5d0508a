// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistFormats.h"

#include "playback/PlaylistCUE.h"
#include "playback/PlaylistM3U.h"
#include "playback/PlaylistPLS.h"

#include <functional>

namespace kavio {

namespace {

const PlaylistFormat* firstWhere(const std::function<bool(const PlaylistFormat&)>& matches)
{
    for (const auto& format : PlaylistFormats::all())
        if (matches(*format))
            return format.get();
    return nullptr;
}

} // namespace

const PlaylistFormats::List& PlaylistFormats::all()
{
    // One line per format.
    static const List formats{
        std::make_shared<PlaylistM3U>(),
        std::make_shared<PlaylistCUE>(),
        std::make_shared<PlaylistPLS>(),
    };
    return formats;
}

const PlaylistFormat* PlaylistFormats::forExtension(const QString& extension)
{
    const QString lower = extension.toLower();
    return firstWhere([&](const PlaylistFormat& f) { return f.fileExtensions().contains(lower); });
}

const PlaylistFormat* PlaylistFormats::forMimeType(const QString& mimeType)
{
    return firstWhere([&](const PlaylistFormat& f) { return f.mimeTypes().contains(mimeType, Qt::CaseInsensitive); });
}

const PlaylistFormat* PlaylistFormats::saverForExtension(const QString& extension)
{
    const QString lower = extension.toLower();
    return firstWhere([&](const PlaylistFormat& f) { return f.canSave() && f.fileExtensions().contains(lower); });
}

QStringList PlaylistFormats::extensions()
{
    QStringList out;
    for (const auto& format : all())
        out << format->fileExtensions();
    return out;
}

QStringList PlaylistFormats::mimeTypes()
{
    QStringList out;
    for (const auto& format : all())
        out << format->mimeTypes();
    return out;
}

} // namespace kavio
