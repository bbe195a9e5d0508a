// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/DemoTrack.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace kavio {

// Reads the running program's own path from /proc and hands it to pathFor, which derives a single
// candidate from it and returns that only if it is a readable regular file.
QString DemoTrack::path()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty())
        return {};
    return pathFor(QString::fromStdString(exe.string()));
}

QString DemoTrack::pathFor(const QString& executablePath)
{
    if (executablePath.isEmpty())
        return {};
    const QFileInfo exe(executablePath);
    if (!exe.isAbsolute())
        return {};
    // For /opt/bin/kavio this gives /opt/share/kavio/demo.mp3.
    const QString candidate = QDir::cleanPath(exe.absolutePath() + QStringLiteral("/../share/kavio/demo.mp3"));
    const QFileInfo track(candidate);
    if (!track.isFile() || !track.isReadable())
        return {};
    return candidate;
}

} // namespace kavio
