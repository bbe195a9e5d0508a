// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>

#include <unordered_set>

class QWidget;

namespace kavio {

// Which top-level windows the X server reports as fully covered by other
// windows (VisibilityNotify, fully obscured). Qt doesn't select those
// events, so watch() adds them to the window's event mask. A window counts
// as covered from the server's report until the next report, an Expose or
// an unmap; a window never watched, or on another platform, is never
// covered. With a compositing manager the server reports every window as
// unobscured, so nothing is ever skipped there. Main thread.
class X11CoverTracker : public QAbstractNativeEventFilter {
public:
    X11CoverTracker() = default;
    ~X11CoverTracker() override;
    X11CoverTracker(const X11CoverTracker&) = delete;
    X11CoverTracker& operator=(const X11CoverTracker&) = delete;

    // Starts listening for the window's visibility reports (once it has a
    // native window); does nothing off X11. Idempotent.
    void watch(QWidget* window);
    bool isCovered(const QWidget* window) const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool installed_ = false;
    std::unordered_set<unsigned> watched_;
    std::unordered_set<unsigned> covered_;
};

} // namespace kavio
