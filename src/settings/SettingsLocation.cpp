// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsLocation.h"

#include "foundation/AtomicFile.h"
#include "foundation/Bundle.h"
#include "platform/QtLogText.h"
#include "platform/log/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavio {

namespace {

// Works out the settings paths, moves settings files from the data folder to the settings folder,
// and decides which of the two this run uses. adopt() runs first and gives one result per name, in
// the order of movedFileNames(). configFolder() and presetFolder() then look their file up in that
// list by position, so the list must reach them unchanged. The only state kept here is the logger.
const Logger& log()
{
    static const Logger logger{"SettingsLocation"};
    return logger;
}

// No settings file comes near this; a bigger one is not copied.
constexpr qint64 maxCopySize = 64 * 1024 * 1024;

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

QString SettingsLocation::folder()
{
    // The generic location carries no program name, so the folder name is appended below.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QLatin1Char('/') + Bundle::executableName();
}

QString SettingsLocation::userDefaultsPath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Kavio/Kavio.conf");
}

// Asks AtomicFile how a save would treat the path and acts only when something there has to be
// replaced. An existing regular file is neither opened nor emptied, and a missing one is not
// created.
bool SettingsLocation::prepareUserDefaults()
{
    const QString path = userDefaultsPath();
    QString error;
    const std::optional<AtomicFile::Target> target = AtomicFile::resolve(path, error);
    if (!target) {
        log().error("The user defaults can't be kept in %@: %@", {path, error});
        return false;
    }
    // An empty note means that nothing unusual has to give way, so the path is left untouched.
    if (target->replacedNote.isEmpty())
        return true;
    if (!QDir().mkpath(QFileInfo(path).path()) || !AtomicFile::write(path, QByteArray(), error)) {
        log().error("The user defaults can't be kept in %@: %@", {path, error});
        return false;
    }
    return true;
}

// Succeeds at once for an existing folder, whose permissions stay as the user set them.
bool SettingsLocation::ensureFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    // The second check looks at the disk again, so success means that a folder is really there.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        log().error("Can't create the settings folder %@", {folder});
        return false;
    }
    // Applies to the last folder only; parents made on the way keep the default mode.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

QStringList SettingsLocation::movedFileNames()
{
    // The order matters: results of adopt() are matched to these names by index.
    return {QStringLiteral("config"), QStringLiteral("config.rejected"), QStringLiteral("equalizer"),
            QStringLiteral("equalizer.rejected"), QStringLiteral("KaVio.config")};
}

// Tries a hard link first and falls back to a copy where links can't be used. `error` must not be
// null, as the failure paths write through it.
SettingsLocation::Move SettingsLocation::moveFile(const QString& from, const QString& to, QString* error)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    struct stat st { };
    if (::lstat(source.constData(), &st) != 0)
        return Move::nothingToMove;
    // lstat doesn't follow links, so a symbolic link, even one to a regular file, counts as not
    // regular and stays where it is.
    if (!S_ISREG(st.st_mode)) {
        *error = QStringLiteral("Not a regular file");
        return Move::failed;
    }
    // Also true for a dangling link at the target. A name that appears after this check is still
    // caught by link() failing with EEXIST.
    if (::lstat(target.constData(), &st) == 0)
        return Move::targetExists;

    // A hard link never replaces an existing name: the move is atomic and
    // the settings are under one of the two names at every moment.
    if (::link(source.constData(), target.constData()) == 0) {
        // The file already has its new name, so a failure here is only logged and the result is
        // still a move. Both names then lead to the same file, and a later launch finds the target
        // present and leaves the old name alone.
        if (::unlink(source.constData()) != 0)
            log().error("Can't remove the moved settings file %@: %@", {from, errnoText(errno)});
        return Move::moved;
    }
    // Saved at once, since later calls may overwrite errno.
    const int linkError = errno;
    if (linkError == EEXIST)
        return Move::targetExists;
    // These three mean that a link can't be made here: the folders are on different file systems,
    // or the file system has no hard links. A copy may still work then; any other error ends the
    // move.
    if (linkError != EXDEV && linkError != EPERM && linkError != EOPNOTSUPP) {
        *error = errnoText(linkError);
        return Move::failed;
    }
    // Another file system: a complete copy goes into place first.
    if (!AtomicFile::copy(from, to, maxCopySize, *error, AtomicFile::Replace::never))
        return Move::failed;
    // Removed only after the copy is complete, so a failure before this point leaves the old file
    // as the one in use.
    if (::unlink(source.constData()) != 0)
        log().error("Can't remove the moved settings file %@: %@", {from, errnoText(errno)});
    return Move::moved;
}

// Handles each name on its own, so one failed move doesn't stop the others.
QList<SettingsLocation::Move> SettingsLocation::adopt(const QString& dataFolder, const QString& settingsFolder)
{
    QList<Move> results;
    const QStringList names = movedFileNames();
    bool folderReady = false;
    QString folderError;
    for (const QString& name : names) {
        const QString from = QDir(dataFolder).filePath(name);
        struct stat st { };
        // Checked before the folder is made, so a run with nothing to move creates no settings
        // folder.
        if (::lstat(QFile::encodeName(from).constData(), &st) != 0) {
            results << Move::nothingToMove;
            continue;
        }
        // The folder is tried once. After a failure the text in folderError stops further tries,
        // and each remaining file that exists is reported as failed for the same reason.
        if (!folderReady && folderError.isEmpty()) {
            folderReady = ensureFolder(settingsFolder);
            if (!folderReady)
                folderError = QStringLiteral("Can't create the folder %1").arg(settingsFolder);
        }
        QString error = folderError;
        const QString to = QDir(settingsFolder).filePath(name);
        const Move result = folderReady ? moveFile(from, to, &error) : Move::failed;
        switch (result) {
        case Move::moved:
            log().info("Settings file moved to %@", {to});
            break;
        case Move::targetExists:
            log().info("Settings file %@ left in place: %@ exists", {from, to});
            break;
        case Move::failed:
            log().error("Can't move the settings file %@ to %@: %@", {from, settingsFolder, error});
            break;
        // The file can vanish between the check above and the move.
        case Move::nothingToMove:
            break;
        }
        // Together with the early continue this adds exactly one result per name, which the lookup
        // by index relies on.
        results << result;
    }
    return results;
}

namespace {

// What adopt() did with `name`; nothingToMove when `moves` doesn't say.
SettingsLocation::Move moveOf(const QList<SettingsLocation::Move>& moves, const QString& name)
{
    const qsizetype index = SettingsLocation::movedFileNames().indexOf(name);
    // An empty list therefore reads as nothing to move for every name, which leads configFolder()
    // and presetFolder() to the settings folder.
    return index >= 0 && index < moves.size() ? moves[index] : SettingsLocation::Move::nothingToMove;
}

} // namespace

QString SettingsLocation::configFolder(const QList<Move>& moves, const QString& dataFolder,
                                       const QString& settingsFolder)
{
    const QString config = QStringLiteral("config");
    const Move current = moveOf(moves, config);
    // The settings are still in the data folder, so they are read and saved there even if the
    // other files moved.
    if (current == Move::failed)
        return dataFolder;
    // Only the previous format's file is left to migrate from, and it
    // stayed behind: migrate it where it is rather than start from defaults.
    // A "config" in the settings folder is newer than it and wins.
    if (current == Move::nothingToMove && moveOf(moves, QStringLiteral("KaVio.config")) == Move::failed &&
        !QFileInfo::exists(QDir(settingsFolder).filePath(config)))
        return dataFolder;
    // Covers a "config" that was moved, one that was already here, and a first run with no files
    // at all.
    return settingsFolder;
}

QString SettingsLocation::presetFolder(const QList<Move>& moves, const QString& dataFolder,
                                       const QString& settingsFolder)
{
    // Decided apart from the settings file, so one run can use the presets in one folder and the
    // settings in the other.
    return moveOf(moves, QStringLiteral("equalizer")) == Move::failed ? dataFolder : settingsFolder;
}

} // namespace kavio
