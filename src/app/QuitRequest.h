#pragma once

namespace kavio {

// The one way the player asks to quit (the menu, the tray, the desktop's
// media controls, SIGTERM/SIGINT/SIGHUP). Qt quits only a running event
// loop: a request that comes before it runs (handled by the loop of a dialog
// the start-up waits on) would be lost and the player would run on. Once
// holdUntilEventLoop() was called, such a request dismisses the dialogs
// waiting for an answer and is made as soon as the event loop runs. Without
// it (tests, tools) a request is QCoreApplication::quit() as it is.
//
// Main thread.
class QuitRequest {
public:
    QuitRequest() = delete;

    // Quits the event loop now, or as soon as it runs.
    static void request();
    // The entry point calls this once the application object exists, then
    // eventLoopStarts() right before QApplication::exec().
    static void holdUntilEventLoop();
    static void eventLoopStarts();
    // A request came and waits for the event loop.
    static bool pending();
};

} // namespace kavio
