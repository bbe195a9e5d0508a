// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/AtomicFile.h"

#include "foundation/RegularFile.h"
#include "platform/QtLogText.h"
#include "platform/log/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace kavio {

namespace {

// Saves a file through a hidden temporary file beside it, which a rename puts in the target's
// place. A save runs open(), then write() or copyFrom(), then commit(); fd_ and temporaryPath_
// hold its progress, and discard() releases both when a step fails or the object goes. The static
// write() and copy() run that sequence in one call, while removeLeftovers() finds by name pattern
// what killed processes left. Failures travel as errno up to the step that words them into
// `error`, so errno must be read before another system call.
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

// Worded to follow "is" in the messages of resolve(). A link never gets here: the callers pass the
// mode of what it leads to.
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

// These are 36 characters and a closing zero, so bounded(36) in temporaryName() can't pick the
// zero. leftoverOf() tests for the same set by ranges; change both together, or leftovers are no
// longer recognised.
constexpr char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kSuffixLength = 8;

// When this process started (as near as the library's load): a temporary
// file last changed before it is no save of this run.
const std::chrono::system_clock::time_point kProcessStart = std::chrono::system_clock::now();

// The name of a file in the folder of `target` that no one else uses:
// hidden, and ending in no extension a reader looks for.
QString temporaryName(const QString& target)
{
    QString suffix;
    for (int i = 0; i < kSuffixLength; ++i)
        suffix += QLatin1Char(digits[QRandomGenerator::global()->bounded(36)]);
    // For /m/a.txt the result is like /m/.a.txt.k3x9q0ab. It has to be the target's own folder, as
    // rename() can't move a file to another file system.
    const QFileInfo info(target);
    return info.path() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') + suffix;
}

// Runs after the rename, when the new file is already in place, so trouble here is at most logged
// and doesn't fail the save.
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
    // These two codes mean that the file system or the kernel lacks the flag. Other errors, EEXIST
    // among them, are final answers and go to the caller.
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
    // lstat() rather than stat(), so that a link leading nowhere also counts as a taken name.
    struct stat st { };
    if (::lstat(to.constData(), &st) == 0) {
        // errno still holds the reason link() failed, and commit() builds its message from errno,
        // so the real cause is put there by hand.
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

// The value of the extended attribute `name` of the file open at `fd`.
std::optional<QByteArray> attributeOf(int fd, const char* name)
{
    // Asks for the size, then reads that many bytes. A value that grows between the two calls
    // gives ERANGE and another try, four in all. After nullopt, errno tells copyAttributes() why.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
        if (size < 0)
            return std::nullopt;
        QByteArray value(size, Qt::Uninitialized);
        const ssize_t got = ::fgetxattr(fd, name, value.data(), static_cast<size_t>(value.size()));
        if (got >= 0) {
            value.truncate(got);
            return value;
        }
        if (errno != ERANGE) // it grew meanwhile: once more
            return std::nullopt;
    }
    return std::nullopt;
}

// Copies every extended attribute of the file open at `from` onto `to`;
// what can't be read or set is named in `notKept`. An attribute the new
// file has already with the same value (a security label) counts as kept.
void copyAttributes(int from, int to, QStringList& notKept)
{
    ssize_t size = ::flistxattr(from, nullptr, 0);
    QByteArray names;
    for (int attempt = 0; size > 0 && attempt < 4; ++attempt) {
        names.resize(size);
        const ssize_t got = ::flistxattr(from, names.data(), static_cast<size_t>(names.size()));
        if (got >= 0) {
            names.truncate(got);
            break;
        }
        // ERANGE means the list grew, so its size is asked again. Another error makes the size -1,
        // which ends the loop and leaves errno for the message below.
        size = errno == ERANGE ? ::flistxattr(from, nullptr, 0) : -1;
        names.clear();
    }
    if (size > 0 && names.isEmpty()) {
        notKept << QStringLiteral("its extended attributes kept changing while read");
        return;
    }
    if (size < 0) {
        // A file system without extended attributes has none to lose, so nothing is noted.
        if (errno != ENOTSUP)
            notKept << QStringLiteral("its extended attributes can't be read (%1)").arg(errnoText(errno));
        return;
    }
    // The list holds names that each end in a zero byte: "user.a", zero, "user.b", zero splits
    // into two names and an empty tail, which is skipped.
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        const std::optional<QByteArray> value = attributeOf(from, name.constData());
        if (!value) {
            if (errno != ENODATA) // gone meanwhile
                notKept << QStringLiteral("the attribute %1 can't be read (%2)")
                               .arg(QString::fromUtf8(name), errnoText(errno));
            continue;
        }
        if (::fsetxattr(to, name.constData(), value->constData(), static_cast<size_t>(value->size()), 0) == 0)
            continue;
        // Kept now, because attributeOf() below makes system calls that can overwrite errno.
        const int code = errno;
        if (attributeOf(to, name.constData()) == value)
            continue;
        notKept << QStringLiteral("the attribute %1 can't be set (%2)").arg(QString::fromUtf8(name), errnoText(code));
    }
}

} // namespace

// Callers ask this before the real call, which is then not made; the errno set here sends them
// down their ordinary error path. The enum starts at 0, so the default -1 matches no step.
bool AtomicFile::failsForTest(Step step)
{
    if (failingStep_.load(std::memory_order_relaxed) != static_cast<int>(step))
        return false;
    errno = failingErrno_.load(std::memory_order_relaxed);
    return true;
}

// Looks at the name itself first with lstat() and follows a link afterwards. Mode, owner and group
// are filled together, and just for a regular file: open() relies on this when it tests the owner
// and then reads the group too.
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
        // Nothing has the name yet, so the mode stays unset. A missing folder on the way gives
        // ENOENT as well; that shows up later, when open() can't create the temporary file.
        if (errno == ENOENT)
            return target;
        error = errnoText(errno);
        return std::nullopt;
    }
    const auto keep = [&](const struct stat& file) {
        // Drops the file type bits and keeps the permissions with the set-user, set-group and
        // sticky bits.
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
            // From here on the save concerns the file at the end of the chain. With /a/list linked
            // to /b/real.txt, the temporary file is made in /b and the link in /a stays.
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
    // The mode stays unset here, as for a link to no regular file, which makes open() refuse a
    // copyOfCurrent start.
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

// After a successful commit() both the descriptor and the temporary path are empty, so nothing is
// removed.
AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard()
{
    // Each member is reset once released, so a repeated call does nothing. target_ is left alone,
    // and error texts may still name it.
    notKept_.clear();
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
    // An unfinished save of this object is dropped first; otherwise its descriptor and its
    // temporary file would be forgotten.
    discard();
    std::optional<Target> target = resolve(path_, error);
    if (!target)
        return false;
    // An unset mode covers both refusals: without a note nothing has the name, with a note it is a
    // link to no regular file, a FIFO or a socket.
    if (start == Start::copyOfCurrent && !target->mode) {
        error = target->replacedNote.isEmpty() ? QStringLiteral("No such file") : QStringLiteral("Not a regular file");
        return false;
    }
    target_ = std::move(*target);
    if (!target_.replacedNote.isEmpty())
        log().info("%@", {target_.replacedNote});

    // O_EXCL makes the creation fail with EEXIST when the name is taken, even by a link, and
    // another random name is tried. Any other error ends the attempt at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = temporaryName(target_.path);
        const int fd = failsForTest(Step::create) ? -1
                                                  : ::open(QFile::encodeName(candidate).constData(),
                                                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Descriptor and path are set together. From this point a failure has to go through
            // discard(), or the temporary file stays behind.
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
    // The umask has cut the mode given at creation; fchmod() isn't subject to it and sets the old
    // file's exact bits.
    if (target_.mode && ::fchmod(fd_, *target_.mode) != 0) {
        error = failure("set the mode of", temporaryPath_, errno);
        discard();
        return false;
    }
    // The owner is kept where the system lets us (the group often, the user
    // only for root); otherwise the file becomes ours, as any new file.
    if (target_.owner && (*target_.owner != ::geteuid() || *target_.group != ::getegid()) &&
        ::fchown(fd_, *target_.owner, *target_.group) != 0 && *target_.group != ::getegid()) {
        // A user of -1 means "leave as it is". The first call asked for user and group together
        // and was refused as a whole, so the group is tried alone, unless the file's group is ours
        // anyway.
        [[maybe_unused]] const int ignored = ::fchown(fd_, static_cast<uid_t>(-1), *target_.group);
    }
    if (start == Start::copyOfCurrent) {
        const int in = RegularFile::openDescriptor(target_.path, error);
        if (in < 0) {
            discard();
            return false;
        }
        // The mode first, then the attributes: an access ACL sets the mode's
        // group bits as the original has them.
        copyAttributes(in, fd_, notKept_);
        struct stat original { };
        struct stat copy { };
        // Compares what the copy really has with the original, which is how a refused fchown()
        // above comes to be reported.
        if (::fstat(in, &original) == 0 && ::fstat(fd_, &copy) == 0) {
            if (copy.st_uid != original.st_uid)
                notKept_ << QStringLiteral("its owner (uid %1) can't be kept").arg(original.st_uid);
            if (copy.st_gid != original.st_gid)
                notKept_ << QStringLiteral("its group (gid %1) can't be kept").arg(original.st_gid);
            // Shown in base 8: the mode 0644 is the number 420 and appears as 644.
            if ((copy.st_mode & 07777) != (original.st_mode & 07777))
                notKept_ << QStringLiteral("its mode (%1) can't be kept").arg(original.st_mode & 07777, 0, 8);
            if (original.st_nlink > 1)
                notKept_ << QStringLiteral("it has %1 names (hard links)").arg(original.st_nlink);
        }
        // Copies without a size limit. Afterwards the write position is at the end of the copied
        // bytes: write() appends, and a caller working on descriptor() has to seek first.
        const bool copied = copyFrom(in, std::numeric_limits<qint64>::max(), error);
        ::close(in);
        // copyFrom() has already discarded the temporary file, so just the source had to be
        // closed.
        if (!copied)
            return false;
    }
    return true;
}

bool AtomicFile::write(const char* data, qint64 size, QString& error)
{
    // A failed write discards the file and leaves fd_ at -1, so later calls end here too and can't
    // commit a file with a gap.
    if (fd_ < 0) {
        error = QStringLiteral("The file is not open");
        return false;
    }
    while (size > 0) {
        // The system may take fewer bytes than offered: of 100 bytes with 60 taken, the pointer
        // moves on by 60 and the next turn offers the remaining 40.
        const ssize_t n = failsForTest(Step::write) ? -1 : ::write(fd_, data, static_cast<size_t>(size));
        if (n < 0) {
            // A signal came before any byte was written, so the same bytes are offered again.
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
    // The flush comes before the rename. The other way round, a power loss could leave the
    // target's name on a file whose bytes never reached the disk.
    if (failsForTest(Step::sync) || ::fsync(fd_) != 0) {
        error = failure("flush", temporaryPath_, errno);
        discard();
        return false;
    }
    // Emptied before the close, because Linux frees the descriptor even when close() reports an
    // error. A second close in discard() could hit a file another thread has just opened under
    // that number.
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
    // The temporary name is gone with the rename; clearing it keeps discard() from unlinking that
    // name later.
    temporaryPath_.clear();
    syncFolder(QFileInfo(target_.path).path());
    return true;
}

bool AtomicFile::write(const QString& path, const QByteArray& bytes, QString& error)
{
    AtomicFile file(path);
    // The chain stops at the first failure, and the destructor removes whatever temporary file is
    // left.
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
        // Checked before the chunk is written, and exactly maxBytes still passes: with a limit of
        // 100000, chunks of 65536 and 34464 bytes are fine and one further byte fails.
        if (copied > maxBytes) {
            error = QStringLiteral("The file is larger than %1 bytes").arg(maxBytes);
            discard();
            return false;
        }
        if (!write(buffer, n, error))
            return false;
    }
}

std::optional<QString> AtomicFile::leftoverOf(const QString& fileName)
{
    // "." NAME "." and the suffix; NAME is not empty.
    const qsizetype nameLength = fileName.size() - 2 - kSuffixLength;
    // The length test comes first and keeps at() inside the string. ".a.txt.k3x9q0ab" has 15
    // characters, so the name has 5, "a.txt", and the second dot is looked for at index 6.
    if (nameLength < 1 || !fileName.startsWith(QLatin1Char('.')) ||
        fileName.at(fileName.size() - kSuffixLength - 1) != QLatin1Char('.'))
        return std::nullopt;
    for (qsizetype i = fileName.size() - kSuffixLength; i < fileName.size(); ++i) {
        const QChar c = fileName.at(i);
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return std::nullopt;
    }
    const QString name = fileName.mid(1, nameLength);
    // "...abcdefgh" would yield the name ".", which exists in any folder and would pass the check
    // for a neighbour in removeLeftovers().
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')))
        return std::nullopt;
    return name;
}

int AtomicFile::removeLeftovers(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    const int dirFd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    // On success fdopendir() took over dirFd, so closedir() closes it as well. Until then dirFd
    // still serves the fstatat() and unlinkat() calls.
    const auto closeDir = qScopeGuard([dir] { ::closedir(dir); });
    const auto started = std::chrono::duration_cast<std::chrono::nanoseconds>(kProcessStart.time_since_epoch());
    // Names are gathered first and removed after the loop, so the folder isn't changed while
    // readdir() walks it.
    QStringList leftovers;
    while (const dirent* entry = ::readdir(dir)) {
        const QString fileName = QFile::decodeName(entry->d_name);
        const std::optional<QString> savedFor = leftoverOf(fileName);
        if (!savedFor)
            continue;
        struct stat st { };
        struct stat beside { };
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        const auto changed = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
        // A file changed since the start may belong to a save still running on another thread.
        if (changed >= started)
            continue;
        if (::fstatat(dirFd, QFile::encodeName(*savedFor).constData(), &beside, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        leftovers << fileName;
    }
    int removed = 0;
    for (const QString& fileName : std::as_const(leftovers)) {
        const QString path = QDir(folder).filePath(fileName);
        // Removed relative to the open folder, so it is the folder just read even if its path has
        // since been renamed. The full path serves the log.
        if (::unlinkat(dirFd, QFile::encodeName(fileName).constData(), 0) == 0) {
            log().info("Removed what an unfinished save left: %@", {path});
            ++removed;
        } else {
            log().error("Can't remove what an unfinished save left: %@: %@", {path, errnoText(errno)});
        }
    }
    return removed;
}

bool AtomicFile::copy(const QString& source, const QString& destination, qint64 maxBytes, QString& error,
                      Replace replace)
{
    qint64 size = 0;
    const int in = RegularFile::openDescriptor(source, error, &size);
    if (in < 0)
        return false;
    const auto closeIn = qScopeGuard([in] { ::close(in); });
    // Refuses early, before a temporary file is made. copyFrom() counts again, since the source
    // may grow after its size was taken.
    if (size > maxBytes) {
        error = QStringLiteral("The file is larger than %1 bytes").arg(maxBytes);
        return false;
    }
    AtomicFile file(destination);
    // Starts empty, so an existing destination keeps its own mode and doesn't get the source's.
    return file.open(error) && file.copyFrom(in, maxBytes, error) && file.commit(error, replace);
}

} // namespace kavio
