// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace kavio {

// A lock on a folder that one process holds for as long as it lives, so two
// players never share one data folder (both would write the same queue and
// settings). The lock is the kernel's (flock) on a file in the folder: it
// goes with the process however it ends, a crash or SIGKILL included, and
// the file itself stays (an empty regular file, mode 0600).
//
//   FolderLock lock(dataFolder);
//   if (!lock.acquire(std::chrono::seconds(3)))
//       ... lock.error() says why (another player holds it, or no lock file)
//
// A name there that is no regular file (a FIFO, a link, a folder) is never
// opened through: a FIFO, socket or link is replaced by a regular file
// (logged); a folder or device of that name fails the lock. Main thread.
class FolderLock {
public:
    static inline const QString fileName = QStringLiteral("lock");

    explicit FolderLock(QString folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock, waiting up to `patienceMs` for a holder that is
    // ending (0: one try). The folder must exist.
    bool acquire(int patienceMs);
    bool held() const { return fd_ >= 0; }
    // Why the last acquire failed; `heldElsewhere` tells whether another
    // process holds the lock (rather than the file being unusable).
    const QString& error() const { return error_; }
    bool heldElsewhere() const { return heldElsewhere_; }
    QString path() const;

private:
    int openLockFile();

    QString folder_;
    int fd_ = -1;
    QString error_;
    bool heldElsewhere_ = false;
};

} // namespace kavio
