// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/ResizableWindow.h"
#include "classicskin/WindowRecords.h"

namespace kavio {

// The playlist editor window: resizable, PlaylistNormalView or, while
// shaded, PlaylistShadeView; never double-sized. Main thread only.
class PlaylistWindow : public ResizableWindow {
    Q_OBJECT
public:
    using ResizableWindow::ResizableWindow;

    QString windowIdentifier() const override { return WindowRecords::playlistId; }
    SkinWidget* makeMainView() override;
    SkinWidget* makeShadeView() override;
};

} // namespace kavio
