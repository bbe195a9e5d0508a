#pragma once

#include <QMenu>
#include <QPointer>

#include <vector>

namespace kavio {

class Window;

// The plug-in's windows menu: one item per skinned window, titled with the
// window's title. Choosing an item shows or hides every window of that
// title (through Window::setIsVisible, so the window records follow); when
// the menu opens, the items of shown windows are ticked and every item is
// disabled while the main window is minimised. Main thread.
class ClassicMenu : public QMenu {
    Q_OBJECT
public:
    explicit ClassicMenu(QWidget* parent = nullptr);

    // The windows the items stand for (the main one first among them).
    void setWindows(Window* mainWindow, const std::vector<Window*>& windows);
    // Adds an item for a window title.
    QAction* addWindowItem(const QString& title);

    void handleShowHideWindow(QAction* item);
    // Ticks and enables the items (run before the menu shows).
    void validateItems();

private:
    QPointer<Window> mainWindow_;
    std::vector<QPointer<Window>> windows_;
};

} // namespace kavio
