// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/RegularFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kavio {

namespace {

QString errnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

QString tooLarge(qint64 maxBytes) { return QStringLiteral("The file is larger than %1 bytes").arg(maxBytes); }

} // namespace

int RegularFile::openDescriptor(const QString& path, QString& error, qint64* size)
{
    if (path.isEmpty()) {
        error = QStringLiteral("No file name");
        return -1;
    }
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO without a writer returns at once instead
    // of waiting for one; the type check below then refuses it.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = errnoText(errno);
        return -1;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0) {
        error = errnoText(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        error = QStringLiteral("Not a regular file");
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = errnoText(errno);
        ::close(fd);
        return -1;
    }
    if (size)
        *size = static_cast<qint64>(st.st_size);
    return fd;
}

bool RegularFile::open(QFile& file, const QString& path, QString& error, qint64* size)
{
    const int fd = openDescriptor(path, error, size);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        error = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

std::optional<QByteArray> RegularFile::read(const QString& path, qint64 maxBytes, QString& error)
{
    QFile file;
    qint64 size = 0;
    if (!open(file, path, error, &size))
        return std::nullopt;
    if (size > maxBytes) {
        error = tooLarge(maxBytes);
        return std::nullopt;
    }
    // Read what the size says plus one byte, then on in steps while more
    // comes (a file that grew, or one that tells no size): memory follows what
    // is there, never the cap, and one byte more than allowed refuses it.
    constexpr qint64 step = 1 << 20;
    QByteArray bytes;
    qint64 want = std::min(size, maxBytes) + 1;
    for (;;) {
        const QByteArray part = file.read(want);
        if (file.error() != QFileDevice::NoError) {
            error = file.errorString();
            return std::nullopt;
        }
        if (part.isEmpty())
            break;
        bytes += part;
        if (bytes.size() > maxBytes) {
            error = tooLarge(maxBytes);
            return std::nullopt;
        }
        want = std::min(step, maxBytes + 1 - bytes.size());
    }
    return bytes;
}

} // namespace kavio
