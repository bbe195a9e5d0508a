// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/Window.h"
#include "skin/BaseView.h"

#include <QString>

namespace kavio::test {

// A control that takes the presses it gets (as buttons and sliders do).
class PressTaker : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The content views of the test windows: a normal view with one control
// (a widget that is not a skinned view) and a shade view.
class TestMainView : public BaseView {
    Q_OBJECT
public:
    using BaseView::BaseView;
    void setupViews() override;
    QWidget* control = nullptr;
};

class TestShadeView : public BaseView {
    Q_OBJECT
public:
    using BaseView::BaseView;
};

// A skinned window of 275 x 116 with or without a shade mode and double size.
class TestWindow : public Window {
    Q_OBJECT
public:
    explicit TestWindow(const QString& name, WindowSystem* system, bool hasShade = true, bool doubleSize = true);

    QString windowIdentifier() const override { return objectName(); }
    bool supportsDoubleSize() const override { return doubleSize_; }
    bool showsInTaskbar() const override { return inTaskbar; }
    SkinWidget* makeMainView() override;
    SkinWidget* makeShadeView() override;

    bool inTaskbar = false;
    int mainViewsMade = 0;
    int shadeViewsMade = 0;

private:
    bool hasShade_;
    bool doubleSize_;
};

} // namespace kavio::test
