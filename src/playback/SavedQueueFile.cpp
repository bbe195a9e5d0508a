// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/SavedQueueFile.h"

#include "platform/log/Logger.h"
#include "foundation/RegularFile.h"
#include "platform/QtLogText.h"
#include "playback/PlaylistText.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kavio {

// Reads the queue file at path_ and decodes it as a trial, throwing the text away. A failed read
// or a dropped line leads check() to keepRejected(), which copies the file aside. check() returns
// false then even if that copy fails, as copy errors are only logged.
const Logger SavedQueueFile::log_{"SavedQueueFile"};

SavedQueueFile::SavedQueueFile(QString path)
    : path_(std::move(path))
{
}

bool SavedQueueFile::check() const
{
    const QFileInfo info(path_);
    // exists() follows links, so a link whose target is gone counts as missing; isSymLink() sends
    // it on to the read instead.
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
    // Copied beside it first, then moved over an older copy (a link in its
    // place is replaced, not followed), so a failed copy costs nothing.
    const QString kept = rejectedPath();
    const QString part = kept + QStringLiteral(".part");
    QFile::remove(part);
    QString error;
    // The limit is 512 MiB, twice the reader's, so a 300 MiB file refused for its size can still
    // be kept.
    if (!RegularFile::copy(path_, part, PlaylistText::kMaxLocalFileBytes * 2, error)) {
        log_.error("Can't keep the unreadable saved queue: %@", {error});
        return;
    }
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(kept).constData()) != 0) {
        log_.error("Can't keep the unreadable saved queue: %@", {QString::fromLocal8Bit(std::strerror(errno))});
        QFile::remove(part);
        return;
    }
    log_.info("Unreadable saved queue kept as %@", {kept});
}

} // namespace kavio
