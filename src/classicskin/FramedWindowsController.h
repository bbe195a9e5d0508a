// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/WindowController.h"

#include <QPointer>

namespace kavio {

class AlbumArtView;
class AlbumArtWindow;
class EmbedWindow;
class MLWindow;
class MediaLibraryView;
class Skin;

// The controller of the framed windows: the album art window, whose frame
// holds the playing track's cover, and the media library window, whose
// frame holds the library's own view (when the plug-in is made with a
// library). The library's view belongs to the library, which outlives the
// plug-in: it is taken out of its frame again before the window goes.
class FramedWindowsController : public WindowController {
    Q_OBJECT
public:
    FramedWindowsController(ClassicSkinPlugin& plugin, CoreApiService& host, Playlist& queue, AlbumArtWindow& albumArt,
                            MLWindow& mediaLibraryWindow, MediaLibraryView* mediaLibrary);

    // Places both windows from their records (the framed windows have no
    // shade mode: placing them ends unshaded with a fresh frame view) and
    // puts their content into the frames.
    void setUpWindows();
    void updateAlbumArt();
    // The library takes its colours from a newly loaded skin.
    void reloadStyle(const Skin& skin);
    // Takes the library's view out of its frame, hidden and without parent.
    void releaseLibraryView();

    AlbumArtView* albumArtView() const { return albumArtView_; }

private:
    AlbumArtWindow* albumArtWindow_;
    MLWindow* mediaLibraryWindow_;
    MediaLibraryView* mediaLibrary_;
    QPointer<AlbumArtView> albumArtView_;
};

} // namespace kavio
