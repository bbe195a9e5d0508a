// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace kavio {

// The skinned windows of the program in creation order (main, playlist,
// equalizer, album art, media library); Qt's list of top-level widgets has
// no defined order. A window leaves the list when it is destroyed. The
// windows menu and the host read it. Main thread.
class SkinnedWindowRegistry : public QObject {
    Q_OBJECT
public:
    static SkinnedWindowRegistry& instance();

    // Adds a window at the end (once; adding it again changes nothing).
    void add(QWidget* window, bool isMain = false);
    void remove(QWidget* window);
    void clear();

    // The live windows, in creation order.
    std::vector<QWidget*> windows() const;
    bool contains(const QWidget* window) const;
    // The first window added as the main one; null when there is none.
    QWidget* mainWindow() const;
    bool isMain(const QWidget* window) const;

    // Shown means visible and not minimised (Qt's isVisible stays true while
    // a window is minimised).
    static bool isShown(const QWidget* window);
    static bool isMinimized(const QWidget* window);
    // Whether the main window exists and is minimised.
    bool isMainMinimized() const;

signals:
    void windowsChanged();

private:
    SkinnedWindowRegistry() = default;

    struct Entry {
        QPointer<QWidget> window;
        bool isMain = false;
    };
    std::vector<Entry> entries_;
};

} // namespace kavio
