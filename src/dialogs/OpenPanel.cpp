// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/OpenPanel.h"

#include "dialogs/FileTypeFilter.h"
#include "platform/StringTable.h"

namespace kavio {

// Wraps Qt's file dialog so that its setters may be called in any order before run(). Each setter
// stores its value and calls applyMode(), which derives the file mode and name filters afresh from
// all the stored values. run() then shows the dialog and passes an accepted choice to the
// handlers.
OpenPanel::OpenPanel()
    : QFileDialog(nullptr)
{
    setWindowModality(Qt::ApplicationModal);
    setAcceptMode(QFileDialog::AcceptOpen);
    // Read-only: no new-folder, rename or delete in the chooser.
    setOption(QFileDialog::ReadOnly, true);
    setSizeGripEnabled(true);
    applyMode();
}

void OpenPanel::setAllowedFileTypes(const QStringList& types)
{
    allowedFileTypes_ = types;
    applyMode();
}

void OpenPanel::setPlaylistFileTypes(const QStringList& types)
{
    playlistFileTypes_ = types;
    applyMode();
}

void OpenPanel::setAllowsMultipleSelection(bool multiple)
{
    multiple_ = multiple;
    applyMode();
}

void OpenPanel::setOnlyDirectorySelection(bool onlyDirectories)
{
    onlyDirectories_ = onlyDirectories;
    applyMode();
}

void OpenPanel::applyMode()
{
    setOption(QFileDialog::ShowDirsOnly, onlyDirectories_);
    // Folder mode leaves the name filters as they are; switching back to files comes through here
    // again and rebuilds them.
    if (onlyDirectories_) {
        setFileMode(QFileDialog::Directory);
        return;
    }
    setFileMode(multiple_ ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    const auto text = [](const char* key) { return StringTable::text(StringTable::main, QString::fromLatin1(key)); };
    if (allowedFileTypes_.isEmpty()) {
        setNameFilter(fileTypeFilter(text("OpenPanel.Filter.Files"), {}));
        return;
    }
    // With "mp3" allowed and "cue" as playlist type this gives three filters: both types, cue
    // alone, then no restriction. Without playlist types the middle one drops out. The first
    // filter is the one preselected.
    QStringList filters{fileTypeFilter(text("OpenPanel.Filter.Files"), allowedFileTypes_ + playlistFileTypes_)};
    if (!playlistFileTypes_.isEmpty())
        filters << fileTypeFilter(text("OpenPanel.Filter.Playlists"), playlistFileTypes_);
    filters << fileTypeFilter(text("OpenPanel.Filter.All"), {});
    setNameFilters(filters);
}

void OpenPanel::run()
{
    if (exec() != QDialog::Accepted)
        return;
    const QList<QUrl> urls = selectedUrls();
    if (urls.isEmpty())
        return;
    // The paths match the URLs index for index. If both handlers are set, this one runs first.
    if (selectedHandler) {
        QStringList paths;
        for (const QUrl& url : urls)
            paths << url.toLocalFile();
        selectedHandler(paths);
    }
    if (selectedUrlHandler)
        selectedUrlHandler(urls);
}

} // namespace kavio
