#pragma once

#include "classicskin/EmbedWindow.h"

namespace kavio {

// The framed window showing the album art of the playing track. Main thread only.
class AlbumArtWindow : public EmbedWindow {
    Q_OBJECT
public:
    // The identifier its saved place and state are filed under.
    static inline const QString kIdentifier = QStringLiteral("BFB6C7B3-2123-460A-B0CF-B85044AA2D3A");

    using EmbedWindow::EmbedWindow;

    QString windowIdentifier() const override { return kIdentifier; }
};

} // namespace kavio
