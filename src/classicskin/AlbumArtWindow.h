// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/EmbedWindow.h"
#include "classicskin/WindowRecords.h"

namespace kavio {

// The framed window showing the album art of the playing track. Main thread only.
class AlbumArtWindow : public EmbedWindow {
    Q_OBJECT
public:
    using EmbedWindow::EmbedWindow;

    QString windowIdentifier() const override { return WindowRecords::albumArtId; }
};

} // namespace kavio
