// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMenu>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QWidget;

namespace kavio {

// The skin plug-in's windows menu: one item per skinned window, titled with
// the window's title, that shows or hides every skinned window of that
// title, with a check mark on the items whose window is shown. Items are
// matched to windows by title only; the menu keeps no window references.
// The windows are those of the skinned-window registry, in its order.
//
// Validation runs when the menu is about to show (check marks, and every
// item enabled only while the main window exists and is not minimised);
// when it closes every item is enabled again and a toggle checks the same
// rule first, so nothing runs while the main window is minimised.
//
// Main thread only. Nothing fails: an item whose title names no window
// does nothing.
class ClassicMenu : public QMenu {
    Q_OBJECT
public:
    // Titled with "WindowsTopMenuKey" of "ClassicSkinStrings".
    explicit ClassicMenu(QWidget* parent = nullptr);

    // Shows or hides one window. The plug-in installs its windows' own
    // switch (which also tells their hidden-state handlers); the default is
    // QWidget::setVisible.
    using VisibilitySetter = std::function<void(QWidget* window, bool visible)>;
    void setVisibilitySetter(VisibilitySetter setter) { setVisible_ = std::move(setter); }

    // Adds one item with the window's title (the empty text for none).
    QAction* addWindowItem(const QWidget* window);
    // Adds one item per registered window, in the registry's order.
    void addWindowItems();

    // The registered skinned windows, in order.
    static std::vector<QWidget*> appWindows();

    // Toggles every registered window titled like `item` (when enabled).
    void handleShowHideWindow(QAction* item);
    // Sets the check mark of `item` from the windows titled like it (the
    // last one decides) and answers whether the item is enabled.
    bool validateMenuItem(QAction* item) const;

private:
    static bool itemsEnabled();

    VisibilitySetter setVisible_;
};

} // namespace kavio
