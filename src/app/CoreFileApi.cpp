// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CoreFileApi.h"

#include "platform/log/Logger.h"
#include "foundation/UrlUtil.h"
#include "platform/QtLogText.h"
#include "platform/StringTable.h"
#include "settings/Config.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace kavio {

// Deletes local files after one confirmation for the whole batch, and asks the desktop's file
// manager to reveal files. Remote addresses are skipped in both jobs. deleteFiles() gathers the
// names, puts the question, then hands each path to deleteOne(), so one failure is logged and the
// remaining files are still tried. showInFinder() sends its D-Bus call and returns; the folder
// opener runs later, from the event loop, if that call fails.
const Logger CoreFileApi::log_{"CoreFileApi"};

namespace {

const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString kFileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

} // namespace

// An empty std::function tests false, so leaving out an argument selects the default, and both
// members can be called without a check.
CoreFileApi::CoreFileApi(Config& config, Question question, FolderOpener openFolder)
    : config_(config)
    , question_(question ? std::move(question) : Question(&CoreFileApi::askWithMessageBox))
    , openFolder_(openFolder ? std::move(openFolder)
                             : FolderOpener([](const QUrl& folder) { QDesktopServices::openUrl(folder); }))
{
}

bool CoreFileApi::askWithMessageBox(const QStringList& fileNames)
{
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setText(StringTable::text(StringTable::main, QStringLiteral("Dialog.Text.PhysicallyDeleteFile")));
    box.setInformativeText(fileNames.join(QLatin1Char('\n')));
    QPushButton* yes = box.addButton(StringTable::text(StringTable::main, QStringLiteral("Common.Button.Yes")),
                                     QMessageBox::YesRole);
    box.addButton(StringTable::text(StringTable::main, QStringLiteral("Common.Button.No")), QMessageBox::NoRole);
    box.exec();
    // Compared by pointer, so choosing No or closing the box counts as a refusal.
    return box.clickedButton() == yes;
}

bool CoreFileApi::deleteOne(const QString& path, QString& error) const
{
    const QFileInfo info(path);
    // A link is acted on as a link: the file it points to stays.
    if (!info.isSymLink()) {
        // exists() and isFile() look at a link's target, so a dangling link would be refused here;
        // links skip both tests.
        if (!info.exists()) {
            error = QStringLiteral("No such file");
            return false;
        }
        if (!info.isFile()) {
            error = QStringLiteral("Not a regular file");
            return false;
        }
    }
    QFile file(path);
    const bool done = config_.common.recycleDeletedFiles ? file.moveToTrash() : file.remove();
    if (!done)
        error = file.errorString();
    return done;
}

std::vector<int> CoreFileApi::deleteFiles(const std::map<int, QString>& files)
{
    QStringList names;
    for (const auto& [index, path] : files) {
        if (!isRemoteURL(path))
            names << QFileInfo(path).fileName();
    }
    // A refusal gives an empty list, the same result as when no file could be deleted.
    if (!question_(names))
        return {};

    std::vector<int> deleted;
    for (const auto& [index, path] : files) {
        if (isRemoteURL(path))
            continue;
        QString error;
        if (deleteOne(path, error))
            deleted.push_back(index);
        else
            log_.error("Failed to delete file %@: %@", {path, error});
    }
    // Highest index first: a caller that removes rows 7, 4 and 2 in that order doesn't shift the
    // ones still to come.
    std::sort(deleted.begin(), deleted.end(), std::greater<>());
    return deleted;
}

void CoreFileApi::showInFinder(const QStringList& paths)
{
    QStringList files;
    QStringList uris;
    for (const QString& path : paths) {
        if (isRemoteURL(path) || !QFileInfo::exists(path))
            continue;
        files << QFileInfo(path).absoluteFilePath();
        uris << QUrl::fromLocalFile(files.last()).toString(QUrl::FullyEncoded);
    }
    if (uris.isEmpty())
        return;

    QDBusMessage call = QDBusMessage::createMethodCall(kFileManagerService, kFileManagerPath, kFileManagerService,
                                                       QStringLiteral("ShowItems"));
    // ShowItems takes a string list and a startup id, so the second argument has to be sent even
    // though there is no id to give.
    call << uris << QString();
    // Asked without waiting, so a slow file manager never blocks the
    // windows; the answer comes back through the event loop.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000));
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(files.first()).absolutePath());
    // The lambda copies the opener and the folder and doesn't capture this, so the answer may
    // arrive after this object is gone. A timeout after 5000 ms counts as an error too.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [opener = openFolder_, folder](QDBusPendingCallWatcher* w) {
                         // No file manager answered: open the first file's folder instead.
                         if (w->isError())
                             opener(folder);
                         // Deleted through the event loop, because the watcher is still emitting
                         // the signal that called this lambda.
                         w->deleteLater();
                     });
}

} // namespace kavio
