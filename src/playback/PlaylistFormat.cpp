// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistFormat.h"

#include "platform/QtLogText.h"
#include "platform/log/Logger.h"

namespace kavio {

// Supplies what a format gets without overriding: a read in parts that makes one whole read and
// hands it over as a single part, and a save that only reports a refusal.
void PlaylistFormat::readInParts(const QString& path, const Parts& parts) const
{
    std::vector<PlaylistItem> items = read(path);
    if (parts.expect)
        parts.expect(items.size());
    // An empty list hands over no part, and the answer of `take` is unused because nothing
    // follows.
    if (!items.empty())
        parts.take(items);
}

bool PlaylistFormat::save(const std::vector<PlaylistItem>&, const QString& destination, bool, QString* error) const
{
    static const Logger logger("PlaylistFormat");
    const QString why = description() + QStringLiteral(" is read only");
    logger.error("Can't save playlist: %@ : %@", {destination, why});
    if (error)
        *error = why;
    return false;
}

} // namespace kavio
