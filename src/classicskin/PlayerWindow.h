// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/MainWindow.h"
#include "classicskin/WindowRecords.h"

namespace kavio {

// The main player window: the main window showing PlayerNormalView, or
// PlayerShadeView while shaded; it doubles in size. Main thread only.
class PlayerWindow : public MainWindow {
    Q_OBJECT
public:
    using MainWindow::MainWindow;

    QString windowIdentifier() const override { return WindowRecords::mainId; }
    SkinWidget* makeMainView() override;
    SkinWidget* makeShadeView() override;
};

} // namespace kavio
