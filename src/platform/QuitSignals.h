// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

namespace kavio {

// Turns SIGTERM, SIGINT and SIGHUP (logging out, Ctrl+C, a closed
// terminal) into one Qt signal in the event loop, so they end the player
// through the same path as its Quit command and nothing unsaved is lost.
// The signal handler only writes the signal's number into a pipe (all a
// handler may safely do); the main thread reads it.
//
// Make one, on the main thread, after the application object; only one
// may exist at a time (the handlers are process-wide). The destructor puts
// the previous handlers back. Construction fails (logged; `isActive`
// false, the signals keep their previous effect) when no pipe can be made.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    bool isActive() const { return notifier_ != nullptr; }

signals:
    // Emitted once, for the first of these signals to arrive; later ones
    // are logged and ignored while the quit runs (a hung quit still ends
    // with SIGKILL).
    void quitRequested(int signalNumber);

private:
    void drain();

    int readFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    bool emitted_ = false;
};

} // namespace kavio
