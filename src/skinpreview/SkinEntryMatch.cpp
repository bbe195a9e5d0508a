// SPDX-License-Identifier: GPL-3.0-or-later
#include "skinpreview/SkinEntryMatch.h"

#include <QImageReader>
#include <QString>

#include <algorithm>

namespace kavio {

std::string_view lastPathComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    // A path of slashes alone has been cut down to "/" and is returned so; taking what follows its
    // slash would give an empty name.
    if (slash == std::string_view::npos || path.size() == 1)
        return path;
    return path.substr(slash + 1);
}

std::optional<std::size_t> findEntryByLastComponent(const std::vector<SkinArchiveReader::Entry>& entries,
                                                    std::string_view lowerName)
{
    const QString wanted = QString::fromUtf8(lowerName.data(), static_cast<qsizetype>(lowerName.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // SkinArchiveReader::read() refuses links, so a regular entry of the same name further on
        // gets its chance.
        if (entries[i].symlink)
            continue;
        const std::string_view last = lastPathComponent(entries[i].path);
        const QString folded = QString::fromUtf8(last.data(), static_cast<qsizetype>(last.size())).toLower();
        if (folded == wanted)
            return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> findPictureEntry(const std::vector<SkinArchiveReader::Entry>& entries,
                                            std::string_view lowerStem)
{
    // BMP, the classic format, wins over a picture of the same name in another.
    static const std::vector<std::string> extensions = [] {
        // Built on the first call and kept for the rest of the run.
        std::vector<std::string> list{"bmp", "png"};
        std::vector<std::string> others;
        for (const QByteArray& format : QImageReader::supportedImageFormats()) {
            const std::string lower = format.toLower().toStdString();
            // Qt's own list can name bmp and png too, so both lists are searched before a format
            // is added.
            if (std::find(list.begin(), list.end(), lower) == list.end() &&
                std::find(others.begin(), others.end(), lower) == others.end())
                others.push_back(lower);
        }
        // Sorting makes the choice among the other formats independent of the order in which Qt
        // lists them.
        std::sort(others.begin(), others.end());
        list.insert(list.end(), others.begin(), others.end());
        return list;
    }();
    for (const std::string& extension : extensions)
        if (const auto found = findEntryByLastComponent(entries, std::string(lowerStem) + '.' + extension))
            return found;
    return std::nullopt;
}

} // namespace kavio
