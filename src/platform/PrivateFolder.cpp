// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavio {

namespace {

// Finds, creates and removes a per-user folder, using plain POSIX calls so that links can be told
// from real folders. ensure() and remove() take the path as an argument and keep no state between
// calls, so each checks type and owner anew. Every refusal goes through fail(), which hands the
// reason to the caller.
QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// Returns false in every case, so a caller can report and return in one statement. A null `error`
// just drops the message.
bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

// With XDG_RUNTIME_DIR=/run/user/1000 the name "x" gives /run/user/1000/x; without it, user 1000
// gets /tmp/x-1000. The user id keeps users apart where they share one temporary folder.
QString PrivateFolder::path(const QString& name)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return QDir::cleanPath(runtime + QLatin1Char('/') + name);
    return QDir::cleanPath(QDir::tempPath() + QLatin1Char('/') + name + QLatin1Char('-') + QString::number(geteuid()));
}

bool PrivateFolder::remove(const QString& path, QString* error)
{
    struct stat st { };
    // lstat describes a link itself, where stat would describe its target and hide the link from
    // the check below.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ||
               fail(error, QStringLiteral("Can't read the temporary folder %1: %2").arg(path, systemError(errno)));
    if (S_ISLNK(st.st_mode))
        return fail(error, QStringLiteral("The temporary folder %1 is a symbolic link").arg(path));
    if (!S_ISDIR(st.st_mode))
        return fail(error, QStringLiteral("The temporary folder %1 is not a folder").arg(path));
    if (st.st_uid != geteuid())
        return fail(error, QStringLiteral("The temporary folder %1 is owned by another user").arg(path));
    std::error_code ec;
    std::filesystem::remove_all(QFile::encodeName(path).toStdString(), ec);
    if (ec)
        return fail(error, QStringLiteral("Can't remove the temporary folder %1: %2")
                               .arg(path, QString::fromLocal8Bit(ec.message().c_str())));
    return true;
}

bool PrivateFolder::ensure(const QString& path, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is no failure here: whatever already has the name is judged by the checks below.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return fail(error, QStringLiteral("Can't create the temporary folder %1: %2").arg(path, systemError(errno)));

    // Checked through a descriptor of the folder itself, so what is checked
    // is what was opened even if the name is swapped meanwhile.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, because the lstat below may overwrite errno. The link is asked about
        // first, as opening one with these flags can also give ENOTDIR.
        const int code = errno;
        struct stat st { };
        if (::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode))
            return fail(error, QStringLiteral("The temporary folder %1 is a symbolic link").arg(path));
        if (code == ENOTDIR)
            return fail(error, QStringLiteral("The temporary folder %1 is not a folder").arg(path));
        return fail(error, QStringLiteral("Can't open the temporary folder %1: %2").arg(path, systemError(code)));
    }
    struct stat st { };
    // Failures set `ok` instead of returning, so that each path reaches the close. The mode is
    // changed only after the owner check: 0755 becomes 0700, while an exact 0700 is left alone.
    bool ok = true;
    if (::fstat(fd, &st) != 0) {
        ok = fail(error, QStringLiteral("Can't read the temporary folder %1: %2").arg(path, systemError(errno)));
    } else if (st.st_uid != geteuid()) {
        ok = fail(error, QStringLiteral("The temporary folder %1 is owned by another user").arg(path));
    } else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        ok = fail(error,
                  QStringLiteral("Can't make the temporary folder %1 private: %2").arg(path, systemError(errno)));
    }
    ::close(fd);
    return ok;
}

} // namespace kavio
