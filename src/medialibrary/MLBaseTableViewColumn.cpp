// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLBaseTableViewColumn.h"

#include "platform/StringTable.h"

namespace kavio {

// Converts a fixed column table, entry by entry and in order, into owned strings, so the result no
// longer depends on the table; titles are looked up at this moment.
std::vector<MLBaseTableViewColumn> MLBaseTableViewColumn::fromEntries(std::span<const Entry> entries)
{
    std::vector<MLBaseTableViewColumn> list;
    list.reserve(entries.size());
    for (const Entry& entry : entries)
        list.push_back({QString::fromLatin1(entry.id),
                        StringTable::text(StringTable::mediaLibrary, QString::fromLatin1(entry.titleKey)),
                        entry.width});
    return list;
}

} // namespace kavio
