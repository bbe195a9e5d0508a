#pragma once

#include "classicskin/Window.h"

namespace kavio {

// The equalizer window: EqualizerNormalView, or EqualizerShadeView while
// shaded; it doubles in size. Main thread only.
class EqualizerWindow : public Window {
    Q_OBJECT
public:
    // The identifier its saved place and state are filed under.
    static inline const QString kIdentifier = QStringLiteral("75079FAA-82FD-4014-AB89-46F808BE6DBA");

    using Window::Window;

    QString windowIdentifier() const override { return kIdentifier; }
    SkinWidget* makeMainView() override;
    SkinWidget* makeShadeView() override;
};

} // namespace kavio
