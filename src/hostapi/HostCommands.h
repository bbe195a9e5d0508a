// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <functional>

class QMenu;

namespace kavio {

// The host operations that open panels and menus (open, add, save, stream
// information, search, preferences, tag editing, the playlist context
// menu). A skin plug-in reaches them through CoreApiService::hostCommands();
// until the application installs an implementation they do nothing (and
// contextMenu() is null).
//
// Threads: main thread only; the panels run modally. Nothing fails: a
// cancelled panel changes nothing.
class HostCommands {
public:
    virtual ~HostCommands() = default;

    virtual void openPlaylist() = 0;
    virtual void openFiles(bool clearPlaylist) = 0;
    virtual void openFolder(bool clearPlaylist) = 0;
    // The address panel; an address opened with clearing replaces the
    // queue and plays, one added without it is only appended.
    virtual void openUrl(bool clearPlaylist) = 0;
    virtual void savePlaylist() = 0;
    virtual void showInfo() = 0;
    // Edits the tags of the local files of `paths`, then runs `completion`;
    // a list without local files does nothing.
    virtual void editMetadata(const QStringList& paths, std::function<void()> completion) = 0;
    virtual void showSearch() = 0;
    virtual void showPreferences() = 0;
    // The playlist context menu, built on first use; owned by the host.
    virtual QMenu* contextMenu() = 0;
};

} // namespace kavio
