// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OpenableFiles.h"

#include <QFileInfo>

namespace kavio {

namespace {

bool isWebUrl(const QString& text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool listed(const QStringList& extensions, const QString& extension)
{
    return !extension.isEmpty() && extensions.contains(extension, Qt::CaseInsensitive);
}

} // namespace

CommandLine::Checked OpenableFiles::check(const QStringList& paths, const QStringList& audioExtensions,
                                          const QStringList& playlistExtensions, const QStringList& skinExtensions)
{
    CommandLine::Checked checked;
    for (const QString& path : paths) {
        if (isWebUrl(path)) {
            checked.openable << path;
            continue;
        }
        const QFileInfo info(path);
        if (info.isDir()) {
            checked.openable << path;
            continue;
        }
        if (!info.exists()) {
            checked.refused << path + QStringLiteral(": No such file or folder");
            continue;
        }
        if (!info.isFile()) {
            checked.refused << path + QStringLiteral(": Not a regular file");
            continue;
        }
        // The queue tells a file by the last part of its name, as here.
        const QString extension = info.suffix();
        if (listed(audioExtensions, extension) || listed(playlistExtensions, extension) ||
            listed(skinExtensions, extension))
            checked.openable << path;
        else
            checked.refused << path +
                                   QStringLiteral(": Not a file Kavio plays (an audio file, a playlist, a folder or a "
                                                  "skin)");
    }
    return checked;
}

} // namespace kavio
