// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/FolderCover.h"

#include "foundation/RegularFile.h"

#include <QDirIterator>
#include <QFileInfo>

#include <map>

namespace kavio {

const QStringList& FolderCover::names()
{
    static const QStringList list = [] {
        QStringList out;
        for (const char* stem : {"folder", "cover", "front"})
            for (const char* extension : {"jpg", "jpeg", "png"})
                out << QString::fromLatin1(stem) + QLatin1Char('.') + QString::fromLatin1(extension);
        return out;
    }();
    return list;
}

std::optional<QString> FolderCover::path(const QString& audioFile)
{
    const QString folder = QFileInfo(audioFile).absolutePath();
    if (audioFile.isEmpty() || folder.isEmpty())
        return std::nullopt;
    // The best name found so far (its rank in names()) and where it is.
    std::map<qsizetype, QString> found;
    QDirIterator it(folder, QDir::Files);
    for (int seen = 0; it.hasNext() && seen < kMaxEntries; ++seen) {
        const QFileInfo entry = it.nextFileInfo();
        const qsizetype rank = names().indexOf(entry.fileName().toLower());
        if (rank >= 0)
            found.emplace(rank, entry.filePath());
    }
    for (const auto& [rank, file] : found) {
        // Only a regular file (or a link to one) will be read.
        const QFileInfo info(file);
        if (info.isFile() && info.size() <= kMaxBytes)
            return file;
    }
    return std::nullopt;
}

std::optional<QByteArray> FolderCover::read(const QString& audioFile)
{
    const std::optional<QString> file = path(audioFile);
    if (!file)
        return std::nullopt;
    QString error;
    return RegularFile::read(*file, kMaxBytes, error);
}

} // namespace kavio
