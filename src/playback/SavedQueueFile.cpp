// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/SavedQueueFile.h"

#include "foundation/AtomicFile.h"
#include "platform/log/Logger.h"
#include "platform/QtLogText.h"
#include "playback/PlaylistText.h"

#include <QFileInfo>

namespace kavio {

const Logger SavedQueueFile::log_{"SavedQueueFile"};

SavedQueueFile::SavedQueueFile(QString path)
    : path_(std::move(path))
{
}

bool SavedQueueFile::check() const
{
    const QFileInfo info(path_);
    if (!info.exists() && !info.isSymLink())
        return true;
    QString error;
    const auto bytes = PlaylistText::readRegularFile(path_, error);
    if (!bytes) {
        keepRejected(error);
        return false;
    }
    const PlaylistText::DecodedText decoded = PlaylistText::decodeText(*bytes);
    if (decoded.droppedLines > 0) {
        keepRejected(PlaylistText::decodingNotice(decoded));
        return false;
    }
    return true;
}

void SavedQueueFile::keepRejected(const QString& why) const
{
    log_.error("The saved queue %@ can't be read whole: %@", {path_, why});
    // Saved over an older copy, so a failed copy costs nothing.
    const QString kept = rejectedPath();
    QString error;
    if (!AtomicFile::copy(path_, kept, PlaylistText::kMaxLocalFileBytes * 2, error)) {
        log_.error("Can't keep the unreadable saved queue: %@", {error});
        return;
    }
    log_.info("Unreadable saved queue kept as %@", {kept});
}

} // namespace kavio
