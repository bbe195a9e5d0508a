// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/SkinnedWindowRegistry.h"

#include <algorithm>

namespace kavio {

// Keeps an ordered list of weak pointers to windows and announces changes through windowsChanged.
// Registering a window also hooks its destroyed signal, so a deleted window takes itself out;
// removing or clearing cuts that hook again. The queries skip entries whose pointer has gone null.
// The windows are not owned here, and one registry serves the whole program.
SkinnedWindowRegistry& SkinnedWindowRegistry::instance()
{
    static SkinnedWindowRegistry registry;
    return registry;
}

void SkinnedWindowRegistry::add(QWidget* window, bool isMain)
{
    if (!window || contains(window))
        return;
    entries_.push_back(Entry{window, isMain});
    // With `this` as the context object, remove and clear can cut the connection by receiver
    // alone, without keeping a handle.
    connect(window, &QObject::destroyed, this, [this](QObject* gone) {
        // The QPointer is already null here; drop every dead entry.
        std::erase_if(entries_, [gone](const Entry& e) { return !e.window || e.window == gone; });
        emit windowsChanged();
    });
    emit windowsChanged();
}

void SkinnedWindowRegistry::remove(QWidget* window)
{
    const auto before = entries_.size();
    // A null argument matches entries whose window has already died, so it only sweeps those out;
    // the disconnect below needs a real object.
    std::erase_if(entries_, [window](const Entry& e) { return e.window == window; });
    if (window)
        disconnect(window, &QObject::destroyed, this, nullptr);
    if (entries_.size() != before)
        emit windowsChanged();
}

void SkinnedWindowRegistry::clear()
{
    // Cutting the hooks first keeps a window destroyed later from emitting windowsChanged for a
    // list it has left.
    for (const Entry& e : entries_)
        if (e.window)
            disconnect(e.window, &QObject::destroyed, this, nullptr);
    entries_.clear();
    emit windowsChanged();
}

std::vector<QWidget*> SkinnedWindowRegistry::windows() const
{
    std::vector<QWidget*> out;
    for (const Entry& e : entries_)
        if (e.window)
            out.push_back(e.window);
    return out;
}

bool SkinnedWindowRegistry::contains(const QWidget* window) const
{
    return window &&
           std::any_of(entries_.begin(), entries_.end(), [window](const Entry& e) { return e.window == window; });
}

QWidget* SkinnedWindowRegistry::mainWindow() const
{
    for (const Entry& e : entries_)
        if (e.window && e.isMain)
            return e.window;
    return nullptr;
}

bool SkinnedWindowRegistry::isMain(const QWidget* window) const { return window && mainWindow() == window; }

bool SkinnedWindowRegistry::isMinimized(const QWidget* window) { return window && window->isMinimized(); }

bool SkinnedWindowRegistry::isShown(const QWidget* window)
{
    return window && window->isVisible() && !window->isMinimized();
}

bool SkinnedWindowRegistry::isMainMinimized() const { return isMinimized(mainWindow()); }

} // namespace kavio
