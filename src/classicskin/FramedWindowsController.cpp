// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/FramedWindowsController.h"

#include "hostapi/CoreApiService.h"
#include "hostapi/MediaLibraryView.h"
#include "classicskin/AlbumArtView.h"
#include "classicskin/AlbumArtWindow.h"
#include "classicskin/ClassicSkinPlugin.h"
#include "classicskin/EmbedWindowView.h"
#include "classicskin/MLWindow.h"
#include "skin/Skin.h"
#include "classicskin/ResizableWindow.h"
#include "platform/StringTable.h"

namespace kavio {

// Fills the two framed windows and keeps their contents current. setUpWindows places each window
// and only then looks up its frame view to put content in. updateAlbumArt and reloadStyle later
// push the host's cover and a skin's colours into that content, and releaseLibraryView undoes the
// embedding of the library's view. The library pointer may be null, and the methods that use it
// check for that.
FramedWindowsController::FramedWindowsController(ClassicSkinPlugin& plugin, CoreApiService& host, Playlist& queue,
                                                 AlbumArtWindow& albumArt, MLWindow& mediaLibraryWindow,
                                                 MediaLibraryView* mediaLibrary)
    : WindowController(plugin, host, queue)
    , albumArtWindow_(&albumArt)
    , mediaLibraryWindow_(&mediaLibraryWindow)
    , mediaLibrary_(mediaLibrary)
{
}

void FramedWindowsController::setUpWindows()
{
    const QSizeF resizable(ResizableWindow::kMinWidth, ResizableWindow::kMinHeight);
    albumArtWindow_->canResize = true;
    albumArtWindow_->setFrameTitle(QStringLiteral("Album art"));
    plugin_.placeWindow(*albumArtWindow_, QStringLiteral("AlbumArtWindowTitleKey"), StringTable::classicSkin, resizable,
                        true);
    // The frame is looked up after placeWindow because placing makes a new frame view; content put
    // in earlier would sit in the old one.
    if (auto* frame = viewOf<EmbedWindowView>(albumArtWindow_)) {
        auto* art = new AlbumArtView;
        frame->setContentView(art);
        albumArtView_ = art;
    }
    mediaLibraryWindow_->canResize = true;
    mediaLibraryWindow_->setFrameTitle(QStringLiteral("KAVIO LIBRARY"));
    plugin_.placeWindow(*mediaLibraryWindow_, QStringLiteral("ML.Classic.Menu.Title"), StringTable::mediaLibrary,
                        resizable, true);
    if (auto* frame = viewOf<EmbedWindowView>(mediaLibraryWindow_); frame && mediaLibrary_)
        frame->setContentView(mediaLibrary_->view());
}

void FramedWindowsController::updateAlbumArt()
{
    // The QPointer is null before setUpWindows has made the view and again once Qt has destroyed
    // it.
    if (albumArtView_)
        albumArtView_->setImage(host_.albumArt());
}

void FramedWindowsController::reloadStyle(const Skin& skin)
{
    if (!mediaLibrary_)
        return;
    const MLStyle& s = skin.libraryStyle();
    // The colours are passed by position, so their order must match what the library's reloadStyle
    // takes.
    mediaLibrary_->reloadStyle({s.backgroundColor, s.textColor, s.selectedColor, s.dividerColor,
                                s.listviewHeaderBackgroundColor, s.listviewHeaderTextColor, s.windowBackgroundColor});
}

void FramedWindowsController::releaseLibraryView()
{
    if (!mediaLibrary_)
        return;
    QWidget* view = mediaLibrary_->view();
    // Only a view still sitting inside this window is detached; one that has another parent by now
    // is left alone.
    if (view && mediaLibraryWindow_->isAncestorOf(view)) {
        view->hide();
        view->setParent(nullptr);
    }
}

} // namespace kavio
