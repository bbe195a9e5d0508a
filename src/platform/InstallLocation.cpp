// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/InstallLocation.h"

#include "KavioPlatformSettings.h"

#include <QDir>
#include <QFileInfo>

namespace kavio {

namespace {
// Compares the folder of the running executable with the program folder fixed at build time. Both
// paths go through the same resolving step, which follows links and falls back to a tidied path
// where nothing exists, so a linked folder still matches.
QString resolved(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}
} // namespace

QString InstallLocation::executablePath() { return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(); }

QString InstallLocation::installedProgramFolder() { return QStringLiteral(KAVIO_INSTALL_BINDIR); }

bool InstallLocation::isInstalled() { return isIn(executablePath(), installedProgramFolder()); }

bool InstallLocation::isIn(const QString& executable, const QString& programFolder)
{
    // A relative folder would be resolved against the current directory, and the answer would
    // change with it.
    if (executable.isEmpty() || programFolder.isEmpty() || !QDir::isAbsolutePath(programFolder))
        return false;
    // Only the direct parent counts: with the folder /usr/bin, /usr/bin/x matches and
    // /usr/bin/sub/x doesn't.
    return QFileInfo(resolved(executable)).path() == resolved(programFolder);
}

} // namespace kavio
