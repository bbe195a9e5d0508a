// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

class QMenu;

namespace kavio {

// What a skin plug-in offers its host. A plug-in object is made by its
// type's descriptor (SkinPluginDescriptor::create) with the host interface,
// the play queue and the media library, which it keeps; it builds its
// windows without showing them.
//
// Threads: main thread, except updateTitle (any thread; the plug-in moves
// its work to the main thread itself). Only reloadSkin may fail (throws
// std::exception; the host logs "Can't load skin: %@").
class SkinPlugin {
public:
    virtual ~SkinPlugin() = default;

    // The display name ("Classic skin").
    virtual QString name() const = 0;
    // The key of the plug-in's settings record (PluginConfig::Common).
    virtual QString uuid() const = 0;
    // The skin-archive extension the plug-in handles ("wsz").
    virtual QString skinExtension() const = 0;
    // Installed as the submenu of the host's plug-in menu item; owned by
    // the plug-in.
    virtual QMenu* menu() = 0;
    // Whether the plug-in's playlist window is the active window (enables
    // the host's playlist commands).
    virtual bool isPlaylistWindowKey() const = 0;
    // Not used by the host.
    virtual std::optional<QString> equalizer() const = 0;
    virtual void setEqualizer(std::optional<QString> equalizer) = 0;

    // Reloads every image and colour from the extracted skin (or the
    // built-in images when there is none). Called after every extraction.
    virtual void reloadSkin() = 0;
    // Reads the plug-in's settings record, shows and wires the windows.
    // Called once, at launch.
    virtual void start() = 0;
    // Writes the settings record through CoreApiService::setPluginConfig.
    // Called at quit and before the plug-in is replaced.
    virtual void saveConfig() = 0;
    // Refreshes every control from player state and settings.
    virtual void updateAll() = 0;
    // The desktop asked to reopen the program; the result goes back to it.
    virtual bool handleReopen(bool hasVisibleWindows) = 0;
    // The play queue changed. Any thread.
    virtual void updateTitle() = 0;
    // The queue's active index was written (the value written; possibly
    // beyond the list, none when cleared).
    virtual void scrollToActiveItem(std::optional<int> index) = 0;
    // The player state changed to playing, paused or stopped (not sent for
    // buffering stalls).
    virtual void playbackStateChanged() = 0;
    // Moves every window of the plug-in that lies on no screen to the
    // nearest screen's visible area (after start, and when the screens
    // change).
    virtual void keepWindowsOnScreen() = 0;
};

} // namespace kavio
