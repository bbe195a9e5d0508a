// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestWindows.h"

#include <QMouseEvent>

namespace kavio::test {

// Builds the views of the test windows and counts them. The main view gets a child control that
// accepts presses, so Qt does not pass them on to its parent.
void PressTaker::mousePressEvent(QMouseEvent* event) { event->accept(); }

void TestMainView::setupViews()
{
    control = new PressTaker(this);
    control->setGeometry(100, 50, 20, 10);
    control->show();
}

TestWindow::TestWindow(const QString& name, WindowSystem* system, bool hasShade, bool doubleSize)
    : Window(system)
    , hasShade_(hasShade)
    , doubleSize_(doubleSize)
{
    setObjectName(name);
}

SkinWidget* TestWindow::makeMainView()
{
    ++mainViewsMade;
    return BaseView::create<TestMainView>();
}

SkinWidget* TestWindow::makeShadeView()
{
    // Returns before the counter, so shadeViewsMade counts only views really built.
    if (!hasShade_)
        return nullptr;
    ++shadeViewsMade;
    return BaseView::create<TestShadeView>();
}

} // namespace kavio::test
