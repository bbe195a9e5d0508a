#pragma once

#include "playback/PlaylistItem.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kavio {

// A playlist file format the play queue can read.
// Called on the play queue's dispatch queue, never on the main thread.
// Formats hold no mutable state, so one instance serves every thread.
class PlaylistFormat {
public:
    virtual ~PlaylistFormat() = default;

    // The extensions handled: lowercase, without the dot, preferred first.
    virtual const QStringList& fileExtensions() const = 0;

    // The format's display name.
    virtual const QString& description() const = 0;

    // The entries the file at `path` stands for, in file order. Never fails:
    // every problem is logged at error level and gives an empty list (or
    // skips one entry, as the format says).
    virtual std::vector<PlaylistItem> read(const QString& path) const = 0;
};

} // namespace kavio
