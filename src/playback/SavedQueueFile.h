// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace kavio {

class Logger;

// The guard of the autosaved queue ("playlist.m3u"): before the queue is
// restored from it, the file is read the way the M3U reader will read it.
// When it can't be read at all, or some of its lines would be left out (too
// long), a copy is kept beside it as "<name>.rejected" (replacing an older
// copy), so the save at the next quit never takes the only copy of the
// user's queue. Lines that are no UTF-8 cost nothing: the reader takes them
// as Windows-1252. Main thread or any; touches only those two files.
class SavedQueueFile {
public:
    explicit SavedQueueFile(QString path);

    QString path() const { return path_; }
    QString rejectedPath() const { return path_ + QStringLiteral(".rejected"); }

    // Checks the file (a missing one is fine: nothing to keep) and keeps the
    // copy described above. Returns whether the file reads back whole.
    bool check() const;

private:
    void keepRejected(const QString& why) const;

    QString path_;
    static const Logger log_;
};

} // namespace kavio
