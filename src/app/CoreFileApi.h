// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hostapi/CoreApiFileServices.h"

#include <QUrl>

#include <functional>

namespace kavio {

class Logger;

struct Config;

// The file services: deleting (to the trash or for good, by the setting
// `recycleDeletedFiles`) after asking, and revealing files in the file
// manager through D-Bus (org.freedesktop.FileManager1.ShowItems), else by
// opening the first file's folder. Main thread (the file manager's answer
// arrives through the Qt event loop).
class CoreFileApi : public CoreApiFileServices {
public:
    // Asked before deleting, with the names of the files; true confirms.
    // The default shows a modal question box (main thread).
    using Question = std::function<bool(const QStringList& fileNames)>;
    // Opens a folder when no file manager answers on D-Bus. The default
    // uses the desktop's URL handler.
    using FolderOpener = std::function<void(const QUrl& folder)>;

    explicit CoreFileApi(Config& config, Question question = {}, FolderOpener openFolder = {});

    std::vector<int> deleteFiles(const std::map<int, QString>& files) override;
    void showInFinder(const QStringList& paths) override;

    // The default question: "Dialog.Text.PhysicallyDeleteFile" with the file
    // names, buttons "Common.Button.Yes" and "Common.Button.No".
    static bool askWithMessageBox(const QStringList& fileNames);

private:
    // Removes or trashes one path; false with `error` set when it didn't.
    bool deleteOne(const QString& path, QString& error) const;

    static const Logger log_;
    Config& config_;
    Question question_;
    FolderOpener openFolder_;
};

} // namespace kavio
