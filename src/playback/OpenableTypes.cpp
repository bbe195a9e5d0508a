// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/OpenableTypes.h"

#include "playback/PlaylistFormats.h"

#include <QMimeDatabase>

namespace kavio {

namespace {

void addOnce(QStringList& list, const QString& item)
{
    if (!list.contains(item))
        list << item;
}

} // namespace

QStringList OpenableTypes::audioMimeTypes(const QStringList& audioExtensions)
{
    const QMimeDatabase mimes;
    QStringList out;
    for (const QString& extension : audioExtensions) {
        // Only the audio/ types: "x.ogg" is also a video, "x.spx" also a
        // system profile.
        for (const QMimeType& type : mimes.mimeTypesForFileName(QStringLiteral("x.") + extension.toLower())) {
            if (!type.name().startsWith(QLatin1String("audio/")))
                continue;
            addOnce(out, type.name());
            for (const QString& alias : type.aliases())
                addOnce(out, alias);
        }
    }
    return out;
}

QStringList OpenableTypes::mimeTypes(const QStringList& audioExtensions)
{
    QStringList out = audioMimeTypes(audioExtensions);
    for (const QString& type : PlaylistFormats::mimeTypes())
        addOnce(out, type);
    return out;
}

QStringList OpenableTypes::fileExtensions(const QStringList& audioExtensions)
{
    QStringList out;
    for (const QString& extension : audioExtensions)
        addOnce(out, extension.toLower());
    for (const QString& extension : PlaylistFormats::extensions())
        addOnce(out, extension);
    return out;
}

} // namespace kavio
