// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/AtomicFile.h"

#include "foundation/RegularFile.h"
#include "platform/QtLogText.h"
#include "platform/log/Logger.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace kavio {

namespace {

const Logger& log()
{
    static const Logger logger{"AtomicFile"};
    return logger;
}

QString errnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

QString failure(const char* step, const QString& path, int code)
{
    return QStringLiteral("%1 %2: %3").arg(QLatin1String(step), path, errnoText(code));
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("not a regular file");
}

// The name of a file in the folder of `target` that no one else uses:
// hidden, and ending in no extension a reader looks for.
QString temporaryName(const QString& target)
{
    static constexpr char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 8; ++i)
        suffix += QLatin1Char(digits[QRandomGenerator::global()->bounded(36)]);
    const QFileInfo info(target);
    return info.path() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') + suffix;
}

void syncFolder(const QString& folder)
{
    // Makes the rename itself durable; a file system that can't sync a
    // folder has nothing to sync.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        log().error("Can't sync the folder %@: %@", {folder, errnoText(errno)});
    ::close(fd);
}

// rename() that never replaces an existing name (not even a link's).
bool renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link never replaces a name
    // either; without hard links, the name is checked once more.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    if (errno == EEXIST)
        return false;
    struct stat st { };
    if (::lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

} // namespace

bool AtomicFile::failsForTest(Step step)
{
    if (failingStep_.load(std::memory_order_relaxed) != static_cast<int>(step))
        return false;
    errno = failingErrno_.load(std::memory_order_relaxed);
    return true;
}

std::optional<AtomicFile::Target> AtomicFile::resolve(const QString& path, QString& error)
{
    if (path.isEmpty()) {
        error = QStringLiteral("No file name");
        return std::nullopt;
    }
    Target target;
    target.path = QFileInfo(path).absoluteFilePath();
    const QByteArray native = QFile::encodeName(target.path);
    struct stat st { };
    if (::lstat(native.constData(), &st) != 0) {
        if (errno == ENOENT)
            return target;
        error = errnoText(errno);
        return std::nullopt;
    }
    const auto keep = [&](const struct stat& file) {
        target.mode = file.st_mode & 07777;
        target.owner = file.st_uid;
        target.group = file.st_gid;
    };
    if (S_ISREG(st.st_mode)) {
        keep(st);
        return target;
    }
    if (S_ISLNK(st.st_mode)) {
        // Followed to the end of the chain; only a regular file there is
        // saved through the link.
        const std::unique_ptr<char, decltype(&std::free)> real(::realpath(native.constData(), nullptr), &std::free);
        struct stat end { };
        if (real && ::stat(real.get(), &end) == 0 && S_ISREG(end.st_mode)) {
            target.path = QFile::decodeName(real.get());
            keep(end);
            return target;
        }
        if (real && ::stat(real.get(), &end) == 0)
            target.replacedNote = QStringLiteral("%1 is a link to %2, which is %3: the link is replaced by a "
                                                 "regular file")
                                      .arg(target.path, QFile::decodeName(real.get()), kindOf(end.st_mode));
        else
            target.replacedNote = QStringLiteral("%1 is a link that leads to no file (%2): the link is replaced "
                                                 "by a regular file")
                                      .arg(target.path, errnoText(errno));
        return target;
    }
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        target.replacedNote =
            QStringLiteral("%1 is %2: it is replaced by a regular file").arg(target.path, kindOf(st.st_mode));
        return target;
    }
    error = QStringLiteral("%1 is %2, not a regular file").arg(target.path, kindOf(st.st_mode));
    return std::nullopt;
}

AtomicFile::AtomicFile(QString path)
    : path_(std::move(path))
{
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporaryPath_.isEmpty()) {
        ::unlink(QFile::encodeName(temporaryPath_).constData());
        temporaryPath_.clear();
    }
}

bool AtomicFile::open(QString& error, Start start)
{
    discard();
    std::optional<Target> target = resolve(path_, error);
    if (!target)
        return false;
    if (start == Start::copyOfCurrent && !target->mode) {
        error = target->replacedNote.isEmpty() ? QStringLiteral("No such file") : QStringLiteral("Not a regular file");
        return false;
    }
    target_ = std::move(*target);
    if (!target_.replacedNote.isEmpty())
        log().info("%@", {target_.replacedNote});

    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = temporaryName(target_.path);
        const int fd = failsForTest(Step::create) ? -1
                                                  : ::open(QFile::encodeName(candidate).constData(),
                                                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temporaryPath_ = candidate;
            break;
        }
        if (errno != EEXIST) {
            error = failure("create", candidate, errno);
            return false;
        }
    }
    if (fd_ < 0) {
        error = QStringLiteral("No free temporary name beside %1").arg(target_.path);
        return false;
    }
    if (target_.mode && ::fchmod(fd_, *target_.mode) != 0) {
        error = failure("set the mode of", temporaryPath_, errno);
        discard();
        return false;
    }
    // The owner is kept where the system lets us (the group often, the user
    // only for root); otherwise the file becomes ours, as any new file.
    if (target_.owner && (*target_.owner != ::geteuid() || *target_.group != ::getegid()) &&
        ::fchown(fd_, *target_.owner, *target_.group) != 0 && *target_.group != ::getegid()) {
        [[maybe_unused]] const int ignored = ::fchown(fd_, static_cast<uid_t>(-1), *target_.group);
    }
    if (start == Start::copyOfCurrent) {
        const int in = RegularFile::openDescriptor(target_.path, error);
        if (in < 0) {
            discard();
            return false;
        }
        const bool copied = copyFrom(in, std::numeric_limits<qint64>::max(), error);
        ::close(in);
        if (!copied)
            return false;
    }
    return true;
}

bool AtomicFile::write(const char* data, qint64 size, QString& error)
{
    if (fd_ < 0) {
        error = QStringLiteral("The file is not open");
        return false;
    }
    while (size > 0) {
        const ssize_t n = failsForTest(Step::write) ? -1 : ::write(fd_, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = failure("write to", temporaryPath_, errno);
            discard();
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool AtomicFile::commit(QString& error, Replace replace)
{
    if (fd_ < 0) {
        error = QStringLiteral("The file is not open");
        return false;
    }
    if (failsForTest(Step::sync) || ::fsync(fd_) != 0) {
        error = failure("flush", temporaryPath_, errno);
        discard();
        return false;
    }
    const int fd = std::exchange(fd_, -1);
    if (failsForTest(Step::close) || ::close(fd) != 0) {
        error = failure("close", temporaryPath_, errno);
        discard();
        return false;
    }
    const QByteArray from = QFile::encodeName(temporaryPath_);
    const QByteArray to = QFile::encodeName(target_.path);
    if (failsForTest(Step::rename) ||
        !(replace == Replace::always ? ::rename(from.constData(), to.constData()) == 0 : renameNoReplace(from, to))) {
        error = failure("rename", temporaryPath_, errno);
        discard();
        return false;
    }
    temporaryPath_.clear();
    syncFolder(QFileInfo(target_.path).path());
    return true;
}

bool AtomicFile::write(const QString& path, const QByteArray& bytes, QString& error)
{
    AtomicFile file(path);
    return file.open(error) && file.write(bytes, error) && file.commit(error);
}

bool AtomicFile::copyFrom(int descriptor, qint64 maxBytes, QString& error)
{
    char buffer[64 * 1024];
    qint64 copied = 0;
    for (;;) {
        const ssize_t n = ::read(descriptor, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = failure("read for", target_.path, errno);
            discard();
            return false;
        }
        if (n == 0)
            return true;
        copied += n;
        if (copied > maxBytes) {
            error = QStringLiteral("The file is larger than %1 bytes").arg(maxBytes);
            discard();
            return false;
        }
        if (!write(buffer, n, error))
            return false;
    }
}

bool AtomicFile::copy(const QString& source, const QString& destination, qint64 maxBytes, QString& error,
                      Replace replace)
{
    qint64 size = 0;
    const int in = RegularFile::openDescriptor(source, error, &size);
    if (in < 0)
        return false;
    const auto closeIn = qScopeGuard([in] { ::close(in); });
    if (size > maxBytes) {
        error = QStringLiteral("The file is larger than %1 bytes").arg(maxBytes);
        return false;
    }
    AtomicFile file(destination);
    return file.open(error) && file.copyFrom(in, maxBytes, error) && file.commit(error, replace);
}

} // namespace kavio
