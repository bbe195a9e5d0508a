// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/FolderCover.h"

#include "foundation/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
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
    // Only the names are read here: a folder of thousands of tracks is
    // listed on the main thread at each track change, and a look at every
    // entry's kind and size would cost a file-system call each.
    std::map<qsizetype, QString> found;
    std::error_code error;
    std::filesystem::directory_iterator it(std::filesystem::path(QFile::encodeName(folder).toStdString()), error);
    for (int seen = 0; !error && it != std::filesystem::directory_iterator() && seen < kMaxEntries;
         it.increment(error), ++seen) {
        // Every name looked for is short and plain ASCII.
        const std::string name = it->path().filename().string();
        if (name.size() > kLongestName ||
            std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            continue;
        const QString plain = QString::fromLatin1(name);
        const qsizetype rank = names().indexOf(plain.toLower());
        if (rank >= 0)
            found.emplace(rank, folder + QLatin1Char('/') + plain);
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
