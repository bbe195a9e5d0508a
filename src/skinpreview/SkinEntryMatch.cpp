// SPDX-License-Identifier: GPL-3.0-or-later
#include "skinpreview/SkinEntryMatch.h"

#include <QString>

namespace kavio {

std::string_view lastPathComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos || path.size() == 1)
        return path;
    return path.substr(slash + 1);
}

std::optional<std::size_t> findEntryByLastComponent(const std::vector<SkinArchiveReader::Entry>& entries,
                                                    std::string_view lowerName)
{
    const QString wanted = QString::fromUtf8(lowerName.data(), static_cast<qsizetype>(lowerName.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].symlink)
            continue;
        const std::string_view last = lastPathComponent(entries[i].path);
        const QString folded = QString::fromUtf8(last.data(), static_cast<qsizetype>(last.size())).toLower();
        if (folded == wanted)
            return i;
    }
    return std::nullopt;
}

} // namespace kavio
