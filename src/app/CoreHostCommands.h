// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hostapi/HostCommands.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QWidget;

namespace kavio {

class Logger;

class CoreApi;
class OnlineInfoPanel;
class PlaylistManager;

// The host commands that open panels and menus: the open panels (files,
// folders, playlists), the address panel, the save panel, stream
// information or the tag editor for the selection, the search panel, the
// preferences (through the handler the application installs) and the
// playlist context menu. Each command builds its panel anew and runs it
// modally; what the user chooses goes to the host (CoreApi::loadItems,
// CoreApi::play) or the play queue. The application installs it with
// CoreApi::setHostCommands.
//
// Threads: main thread only; a command returns once its panel closed.
// Nothing fails: a cancelled panel changes nothing (the address panel's
// Cancel still stores its history). Search and saving need the play queue
// to be a PlaylistManager and do nothing otherwise. `host` must outlive
// the commands.
class CoreHostCommands : public HostCommands {
public:
    explicit CoreHostCommands(CoreApi& host);
    ~CoreHostCommands() override;
    CoreHostCommands(const CoreHostCommands&) = delete;
    CoreHostCommands& operator=(const CoreHostCommands&) = delete;

    // Runs the preferences window (modally). A preferences command while
    // the handler still runs is ignored, so one window is open at most.
    void setPreferencesHandler(std::function<void()> handler) { preferencesHandler_ = std::move(handler); }

    // The engine's stream metadata changed: a stream information panel now
    // running shows the new values (or empty fields when its address is not
    // the one playing). The application calls it on the main thread from
    // the engine's metadata handler and after each playback state change
    // (a stop or another entry leaves the panel's stream).
    void streamMetadataChanged();

    void openPlaylist() override;
    void openFiles(bool clearPlaylist) override;
    void openFolder(bool clearPlaylist) override;
    void openUrl(bool clearPlaylist) override;
    void savePlaylist() override;
    void showInfo() override;
    void editMetadata(const QStringList& paths, std::function<void()> completion) override;
    void showSearch() override;
    void showPreferences() override;
    // Built on first use and kept: Play, Remove, Crop, Info and Reveal,
    // each acting on the queue's selection when chosen.
    QMenu* contextMenu() override;

    // The user-defaults key under which the tag editor remembers "don't
    // ask again" for editing several files.
    static const char* const doNotShowEditWarningKey;

private:
    PlaylistManager* playlistManager() const;
    std::optional<QString> playingPath() const;
    void playLowestSelected();
    void revealSelected();
    static void centre(QWidget& panel);

    static const Logger log_;
    CoreApi& host_;
    std::function<void()> preferencesHandler_;
    bool preferencesRunning_ = false;
    QPointer<OnlineInfoPanel> infoPanel_;
    std::unique_ptr<QMenu> contextMenu_;
};

} // namespace kavio
