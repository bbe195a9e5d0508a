// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/FileManager.h"

#include "foundation/Bundle.h"
#include "foundation/DirectoryWalk.h"
#include "foundation/FileError.h"
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace kavio {

namespace fs = std::filesystem;

namespace {

// Makes `path` and its missing parents; the last one gets `mode`.
void makeFolder(const QString& path, mode_t mode)
{
    const fs::path p = DirectoryWalk::toPath(path);
    std::error_code ec;
    // A real folder is left as it is, its mode included. A link to a folder doesn't count here; it
    // passes through mkdir's EEXIST and is accepted by the last check, which follows links.
    if (fs::is_directory(fs::symlink_status(p, ec)))
        return;
    // An error here is not looked at, because mkdir then fails too and reports the reason.
    if (p.has_parent_path())
        fs::create_directories(p.parent_path(), ec);
    // EEXIST is let through, as another process may have made the folder since the check above;
    // whether it is a folder is settled below.
    if (::mkdir(p.c_str(), mode) != 0 && errno != EEXIST)
        throw FileError(
            QStringLiteral("Can't create the folder %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (!fs::is_directory(fs::status(p, ec)))
        throw FileError(QStringLiteral("Can't create the folder %1: a file of that name exists").arg(path));
}

// Normalised again after lowering, since changing case can leave a text that is no longer
// composed. "E" with a combining acute becomes "É", then "é", and equals a name written with
// either form.
QString foldName(const QString& name)
{
    return name.normalized(QString::NormalizationForm_C).toLower().normalized(QString::NormalizationForm_C);
}

} // namespace

QString FileManager::applicationSupportURL()
{
    // The generic location has no program name in it; applicationFolder adds that.
    const QString location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (location.isEmpty())
        qFatal("There is no user data folder (set HOME or XDG_DATA_HOME)");
    return location;
}

QString FileManager::applicationFolder()
{
    return applicationSupportURL() + QLatin1Char('/') + Bundle::executableName();
}

QString FileManager::temporaryFolder() { return PrivateFolder::path(Bundle::executableName()); }

QString FileManager::skinsFolder() { return applicationFolder() + QStringLiteral("/Skins"); }

void FileManager::createAppFolders()
{
    // Must come before the skins folder: made as its missing parent, the application folder would
    // get the default mode, and a later call would leave that in place instead of 0700.
    makeFolder(applicationFolder(), 0700);
    QString error;
    if (!PrivateFolder::ensure(temporaryFolder(), &error))
        throw FileError(error);
    makeFolder(skinsFolder(), 0777); // less the umask, as any new folder
}

void FileManager::clearTemporaryFolder()
{
    const QString folder = temporaryFolder();
    // Checked (or made) first, so nothing is ever removed through a link or
    // from someone else's folder.
    QString error;
    if (!PrivateFolder::ensure(folder, &error))
        throw FileError(error);
    std::error_code ec;
    // This removes the folder itself along with its contents, so createAppFolders has to follow.
    fs::remove_all(DirectoryWalk::toPath(folder), ec);
    if (ec)
        throw FileError(QStringLiteral("Can't clear the temporary folder %1: %2")
                            .arg(folder, QString::fromLocal8Bit(ec.message().c_str())));
    createAppFolders();
}

void FileManager::removeTemporaryFolder()
{
    QString error;
    if (!PrivateFolder::remove(temporaryFolder(), &error))
        throw FileError(error);
}

std::optional<QString> FileManager::findFile(const QString& folder, const QString& name)
{
    const QString wanted = foldName(name);
    std::optional<QString> found;
    // The result of the walk isn't needed: a folder that can't be listed simply leaves found
    // empty. Returning false at the first match ends the walk.
    DirectoryWalk::walk(DirectoryWalk::toPath(folder), false, [&](const DirectoryWalk::Entry& e) {
        if (e.type != DirectoryWalk::Type::File)
            return true;
        if (foldName(DirectoryWalk::toQString(e.path.filename())) != wanted)
            return true;
        found = DirectoryWalk::toQString(e.path);
        return false;
    });
    return found;
}

} // namespace kavio
