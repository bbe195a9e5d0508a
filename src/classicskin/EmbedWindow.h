// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/ResizableWindow.h"

#include <optional>

namespace kavio {

// The base of the framed windows (album art, media library): the skin's
// generic frame (EmbedWindowView) around a view the plug-in supplies. It has
// no shade mode: any assignment to the shade flag ends unshaded with a fresh
// frame view, which is how the plug-in installs one. It resizes by its grip
// unless canResize is off (then a press there drags the window). Only its
// subclasses are made. Main thread only.
class EmbedWindow : public ResizableWindow {
    Q_OBJECT
public:
    using ResizableWindow::ResizableWindow;

    // The title text; also given to every frame view the window builds.
    const std::optional<QString>& frameTitle() const { return frameTitle_; }
    void setFrameTitle(const std::optional<QString>& title);
    bool canResize = true;

    // Runs the shade change with the value, then again unshaded.
    void setShaded(bool shaded) override;
    SkinWidget* makeMainView() override;
    SkinWidget* makeShadeView() override { return nullptr; }
    bool isInResizeCorner(const QPointF& location) const override;

private:
    std::optional<QString> frameTitle_;
};

} // namespace kavio
