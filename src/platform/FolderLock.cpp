// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderLock.h"

#include "platform/QtLogText.h"
#include "platform/log/Logger.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kavio {

namespace {
// Takes an exclusive flock on a file inside a folder, with the open descriptor standing for the
// lock. An acquire clears the last outcome, gets a descriptor from openLockFile, then tries the
// lock without blocking until it succeeds or the patience runs out. Only success stores the
// descriptor in fd_, which the destructor closes; a failed try closes it on the spot and leaves
// the reason in error_.
const Logger& log()
{
    static const Logger logger{"FolderLock"};
    return logger;
}

QString errnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// How often a waiting acquire tries again.
constexpr int kRetryMs = 50;
} // namespace

FolderLock::FolderLock(QString folder)
    : folder_(std::move(folder))
{
}

FolderLock::~FolderLock()
{
    // Closing the descriptor releases the lock. The file is not deleted: otherwise one process
    // could hold the deleted file while another locks a new one of the same name.
    if (fd_ >= 0)
        ::close(fd_);
}

QString FolderLock::path() const { return QDir(folder_).filePath(fileName); }

int FolderLock::openLockFile()
{
    const QByteArray native = QFile::encodeName(path());
    // Twice: a FIFO, socket or link of that name is replaced by a regular
    // file once; non-blocking, so a FIFO never holds the open.
    for (int round = 0; round < 2; ++round) {
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        struct stat st { };
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            return fd;
        // Kept at once, because the close and lstat below may overwrite errno.
        const int code = errno;
        if (fd >= 0)
            ::close(fd);
        // lstat looks at the name itself, so a link whose target is gone is still found here.
        if (::lstat(native.constData(), &st) != 0) {
            error_ = QStringLiteral("Can't open the lock file %1: %2").arg(path(), errnoText(code));
            return -1;
        }
        if (S_ISDIR(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || round > 0) {
            error_ = QStringLiteral("The lock file %1 is not a regular file").arg(path());
            return -1;
        }
        log().info("The lock file %@ is not a regular file: it is replaced by a regular file", {path()});
        if (::unlink(native.constData()) != 0) {
            error_ = QStringLiteral("Can't replace the lock file %1: %2").arg(path(), errnoText(errno));
            return -1;
        }
    }
    return -1;
}

bool FolderLock::acquire(int patienceMs)
{
    error_.clear();
    heldElsewhere_ = false;
    // A second open would be a separate owner to flock and would collide with the lock this object
    // already holds.
    if (fd_ >= 0)
        return true;
    const int fd = openLockFile();
    if (fd < 0)
        return false;
    const QDeadlineTimer deadline(patienceMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return true;
        }
        const int code = errno;
        if (code == EINTR)
            continue;
        if (code != EWOULDBLOCK) {
            error_ = QStringLiteral("Can't lock %1: %2").arg(path(), errnoText(code));
            ::close(fd);
            return false;
        }
        // Asked only after a failed try, so a patience of 0 still gets one.
        if (deadline.hasExpired()) {
            heldElsewhere_ = true;
            error_ = QStringLiteral("%1 is locked by another process").arg(path());
            ::close(fd);
            return false;
        }
        // With 300 ms left this sleeps 50; with 20 left it sleeps 21, so that the next failed try
        // finds the deadline passed.
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(kRetryMs, deadline.remainingTime() + 1)));
    }
}

} // namespace kavio
