#pragma once

#include "classicskin/ResizableWindow.h"

namespace kavio {

// The playlist editor window: resizable, PlaylistNormalView or, while
// shaded, PlaylistShadeView; never double-sized. Main thread only.
class PlaylistWindow : public ResizableWindow {
    Q_OBJECT
public:
    // The identifier its saved place and state are filed under.
    static inline const QString kIdentifier = QStringLiteral("6EDAC687-542C-49B1-AF53-97D3A7E9DB02");

    using ResizableWindow::ResizableWindow;

    QString windowIdentifier() const override { return kIdentifier; }
    SkinWidget* makeMainView() override;
    SkinWidget* makeShadeView() override;
};

} // namespace kavio
