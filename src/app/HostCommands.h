#pragma once

#include <QStringList>

#include <functional>

class QMenu;

namespace kavio {

// The host operations that open panels and menus (open, add, save, stream
// information, search, preferences, tag editing, the playlist context
// menu). The host interface forwards them here; until the application
// installs an implementation they do nothing.
//
// Threads: main thread only; the panels run modally. Nothing fails: a
// cancelled panel changes nothing.
class HostCommands {
public:
    virtual ~HostCommands() = default;

    virtual void openPlaylist() = 0;
    virtual void openFiles(bool clearPlaylist) = 0;
    virtual void openFolder(bool clearPlaylist) = 0;
    virtual void openUrl(bool clearPlaylist) = 0;
    virtual void savePlaylist() = 0;
    virtual void showInfo() = 0;
    virtual void editMetadata(const QStringList& paths, std::function<void()> completion) = 0;
    virtual void showSearch() = 0;
    virtual void showPreferences() = 0;
    virtual QMenu* contextMenu() = 0;
};

} // namespace kavio
