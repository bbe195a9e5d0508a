// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace kavio {

class CoreApiService;
class MediaLibraryView;
class Playlist;
class SkinPlugin;

// One skin plug-in type: what the registry (Plugins) lists and the host
// picks by skin-archive extension. A plain value; copies share the
// factories.
struct SkinPluginDescriptor {
    // The key of the type's settings record.
    QString uuid;
    // The display name ("Classic skin").
    QString name;
    // The skin-archive extension the type handles, compared exactly ("wsz").
    QString skinExtension;
    // Makes the plug-in (main thread). The host interface and the queue
    // outlive it; `library` may be null (no media library) and outlives it
    // too. The plug-in builds its windows without showing them; never fails.
    std::function<std::unique_ptr<SkinPlugin>(CoreApiService& host, Playlist& playlist, MediaLibraryView* library)>
        create;
    // Makes the type's preferences pane as a child of `parent` (main
    // thread); empty, or returning null, when the type has none. A pane that
    // also adopts SkinPluginPreferences is shown as a preferences tab.
    std::function<QWidget*(QWidget* parent)> preferencesView;
    // Says why a skin archive unpacked into `folder` is of no use to the
    // type (an English sentence), or an empty text when it is usable; the
    // host asks before it installs an archive (any thread, pure over the
    // folder). Empty: every archive that unpacks is taken.
    std::function<QString(const QString& folder)> unusableSkinReason;
};

} // namespace kavio
