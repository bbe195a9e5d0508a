// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/WindowSystem.h"

#include <QString>

#include <map>
#include <set>
#include <vector>

namespace kavio::test {

// A window system for unit tests: screens as the test sets them, frames and
// visibility kept per window, raises and activations logged in order. The
// widgets themselves are never moved or shown. Pointer positions are taken
// to be in the screen frame already.
class FakeWindowSystem : public WindowSystem {
public:
    std::vector<ScreenInfo> screenList;
    std::map<const QWidget*, ScreenRect> frames;
    std::set<const QWidget*> shown;
    // The windows the test says are hidden behind others.
    std::set<const QWidget*> covered;
    std::set<const QWidget*> onTop;
    std::set<const QWidget*> skipTaskbar;
    const QWidget* key = nullptr;
    // "front <name>" and "key <name>", <name> the widget's object name.
    std::vector<QString> raises;
    int frameCalls = 0;

    std::vector<ScreenInfo> screens() const override { return screenList; }
    QPointF toScreenFrame(const QPointF& p) const override { return p; }
    void setFrame(QWidget* w, const ScreenRect& frame) override
    {
        frames[w] = frame;
        ++frameCalls;
    }
    void setVisible(QWidget* w, bool visible) override
    {
        if (visible)
            shown.insert(w);
        else
            shown.erase(w);
    }
    // As on the desktop: a minimised window is not shown.
    bool isShown(const QWidget* w) const override;
    bool isCovered(const QWidget* w) const override { return covered.count(w) != 0; }
    void orderFront(QWidget* w) override;
    void makeKeyAndOrderFront(QWidget* w) override;
    bool isKeyWindow(const QWidget* w) const override { return w == key; }
    void setAlwaysOnTop(QWidget* w, bool top) override
    {
        if (top)
            onTop.insert(w);
        else
            onTop.erase(w);
    }
    void setSkipTaskbar(QWidget* w) override { skipTaskbar.insert(w); }
};

} // namespace kavio::test
