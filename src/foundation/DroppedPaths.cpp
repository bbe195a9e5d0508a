// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/DroppedPaths.h"

#include "platform/AddressLimit.h"
#include "platform/QtLogText.h"
#include "platform/log/Logger.h"

namespace kavio {

// Filters the URLs of a drop down to local paths, keeping their order and any duplicates.
QStringList DroppedPaths::of(const QList<QUrl>& urls)
{
    static const Logger log{"DroppedPaths"};
    QStringList paths;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (path.isEmpty())
            continue;
        // A path over the limit is logged and left out alone; the rest of the drop still goes
        // through.
        if (!AddressLimit::fits(path)) {
            log.error("A dropped file is refused: %@: %@", {AddressLimit::quoted(path), AddressLimit::refusal()});
            continue;
        }
        paths << path;
    }
    return paths;
}

} // namespace kavio
