#pragma once

#include "classicskin/MainWindow.h"

namespace kavio {

// The main player window: the main window showing PlayerNormalView, or
// PlayerShadeView while shaded; it doubles in size. Main thread only.
class PlayerWindow : public MainWindow {
    Q_OBJECT
public:
    // The identifier its saved place and state are filed under.
    static inline const QString kIdentifier = QStringLiteral("BB22BA94-050A-4277-B177-611C558CD661");

    using MainWindow::MainWindow;

    QString windowIdentifier() const override { return kIdentifier; }
    SkinWidget* makeMainView() override;
    SkinWidget* makeShadeView() override;
};

} // namespace kavio
