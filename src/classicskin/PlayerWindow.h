// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/MainWindow.h"
#include "classicskin/WindowRecords.h"

#include <functional>

namespace kavio {

// The main player window: the main window showing PlayerNormalView, or
// PlayerShadeView while shaded; it doubles in size. Unshaded it is as large
// as the skin's hints say, shaded the classic 275-pixel strip. The mouse
// wheel anywhere over it is told to wheelHandler in whole notches (a
// wheel's click is one; a touchpad's small steps add up to one). Main
// thread only.
class PlayerWindow : public MainWindow {
    Q_OBJECT
public:
    using MainWindow::MainWindow;

    // The angle of one notch, in eighths of a degree (Qt's unit).
    static constexpr int kNotch = 120;

    QString windowIdentifier() const override { return WindowRecords::mainId; }
    SkinWidget* makeMainView() override;
    SkinWidget* makeShadeView() override;
    // The strip is the classic 275 pixels wide whatever the skin's width.
    std::optional<double> shadeWidth() const override { return kShadeWidth; }
    // The main window's size of the skin's hints (275 x 116 without them).
    QSizeF defaultContentSize() const override;

    static constexpr double kShadeWidth = 275;

    // Called with the notches turned, positive away from the user.
    std::function<void(int notches)> wheelHandler;

protected:
    // A placed window takes the new skin's size.
    void skinChanged() override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // What is left of the turns that made no whole notch yet.
    int wheelRest_ = 0;
};

} // namespace kavio
