// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileDialog>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace kavio {

// The file and folder chooser. The owner sets the title, the allowed file
// types, single or multiple selection, files or folders and one handler,
// then calls run() once. Main thread only; handlers run inside run().
class OpenPanel : public QFileDialog {
public:
    using PathsHandler = std::function<void(const QStringList&)>;
    using UrlsHandler = std::function<void(const QList<QUrl>&)>;

    // Titled, resizable, hidden files hidden, no new-folder button,
    // multiple files.
    OpenPanel();

    PathsHandler selectedHandler;
    UrlsHandler selectedUrlHandler;

    // Extensions without dots, matched ignoring case; empty allows all.
    // With types, the chooser offers them first and "All files" after.
    void setAllowedFileTypes(const QStringList& types);
    const QStringList& allowedFileTypes() const { return allowedFileTypes_; }
    // Playlist extensions (cue, m3u, pls...) the chosen files may also
    // have: the first filter lists them with the allowed types, a second
    // one lists the playlists alone.
    void setPlaylistFileTypes(const QStringList& types);
    const QStringList& playlistFileTypes() const { return playlistFileTypes_; }
    void setAllowsMultipleSelection(bool multiple);
    bool allowsMultipleSelection() const { return multiple_; }
    // True: folders only (one per run, as the dialog picks one folder);
    // false: files only.
    void setOnlyDirectorySelection(bool onlyDirectories);
    bool onlyDirectorySelection() const { return onlyDirectories_; }

    // Runs the chooser modally; when the user confirms a choice, calls the
    // handlers that are set with the chosen items, in the chooser's order.
    // Cancel, Escape, the close button or an empty choice call none.
    void run();

private:
    void applyMode();

    QStringList allowedFileTypes_;
    QStringList playlistFileTypes_;
    bool multiple_ = true;
    bool onlyDirectories_ = false;
};

} // namespace kavio
