// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/FilesUtil.h"

#include "foundation/DirectoryWalk.h"
#include "foundation/UrlUtil.h"

#include <QDir>

#include <filesystem>
#include <system_error>

namespace kavio {

namespace fs = std::filesystem;

namespace {

// Sorts picked paths into files and folders and hands the folders to DirectoryWalk, whose visitors
// collect or count the entries. The check here follows links, so a picked link to a folder is
// walked like the folder, while links met inside a walk are not entered. Errors make a path count
// as no folder.
bool isFolder(const fs::path& p)
{
    std::error_code ec;
    return fs::is_directory(fs::status(p, ec));
}

} // namespace

QStringList FilesUtil::filesIn(const QString& path)
{
    const fs::path root = DirectoryWalk::toPath(path);
    if (!isFolder(root))
        return {path};
    QStringList out;
    DirectoryWalk::walk(root, false, [&](const DirectoryWalk::Entry& e) {
        out << DirectoryWalk::toQString(e.path);
        return true;
    });
    return out;
}

QStringList FilesUtil::expandPaths(const QStringList& paths, const QStringList& extensions)
{
    QStringList out;
    const auto keep = [&](const QString& file) {
        // Applies to files picked directly as well as to those found in folders.
        if (extensions.isEmpty() || extensions.contains(pathExtension(file).toLower()))
            out << file;
    };
    for (const QString& given : paths) {
        // An absolute path stays as it is.
        const QString path = QDir::current().absoluteFilePath(given);
        const fs::path root = DirectoryWalk::toPath(path);
        std::error_code ec;
        const auto st = fs::status(root, ec);
        if (ec)
            continue; // missing or unreadable
        // The status follows links, so a picked link to a file is kept under the link's own path.
        if (fs::is_regular_file(st)) {
            keep(path);
            continue;
        }
        if (!fs::is_directory(st))
            continue;
        DirectoryWalk::walk(root, false, [&](const DirectoryWalk::Entry& e) {
            if (e.type == DirectoryWalk::Type::File)
                keep(DirectoryWalk::toQString(e.path));
            return true;
        });
    }
    return out;
}

int FilesUtil::countItems(const QStringList& paths)
{
    int count = 0;
    for (const QString& path : paths) {
        const fs::path root = DirectoryWalk::toPath(path);
        if (!isFolder(root))
            continue;
        // Hidden entries are included here, unlike in the two lists above, so the count can be
        // larger than the number of paths filesIn gives.
        DirectoryWalk::walk(root, true, [&](const DirectoryWalk::Entry&) {
            ++count;
            return true;
        });
    }
    return count;
}

} // namespace kavio
