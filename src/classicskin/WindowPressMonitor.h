// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

namespace kavio {

// One filter on the application for every skinned window: it sees each
// left press of the program before it is delivered and hands the one that
// lands in a skinned window to that window (Window::mouseDownMonitored).
// One filter instead of one per window: every event of the main thread
// passes through each application filter. Main thread.
class WindowPressMonitor : public QObject {
    Q_OBJECT
public:
    // Installs the filter once (an application must exist).
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace kavio
