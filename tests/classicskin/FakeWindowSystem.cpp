// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeWindowSystem.h"

#include <QWidget>

namespace kavio::test {

// Logs each raise under the window's object name and answers whether a window is shown; only
// makeKeyAndOrderFront also changes which window counts as key.
void FakeWindowSystem::orderFront(QWidget* w) { raises.push_back("front " + w->objectName()); }

void FakeWindowSystem::makeKeyAndOrderFront(QWidget* w)
{
    raises.push_back("key " + w->objectName());
    key = w;
}

} // namespace kavio::test

namespace kavio::test {

bool FakeWindowSystem::isShown(const QWidget* w) const { return shown.count(w) != 0 && !w->isMinimized(); }

} // namespace kavio::test
