// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <thread>

namespace kavio {

// Reads the system's font configuration (fontconfig's files and font
// caches) on a thread of its own, started before the application object
// connects to the display: the first widget that resolves a font (the
// library window's, long before the main window maps) then finds it loaded
// rather than parsing it on the main thread. Qt reads the same process-wide
// configuration, so nothing else changes.
//
//   FontConfigWarmUp fonts;       // before QApplication
//   QApplication app(argc, argv);
//   ...
//   fonts.join();                 // before the first widget
//
// join() runs on the thread that made it; it waits for the read and logs a
// configuration that can't be read (Qt then reads it again itself, with
// its own fallbacks). The destructor joins too.
class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

    // Waits until the configuration was read; true when it could be.
    // Later calls return the same answer.
    bool join();

private:
    std::thread thread_;
    std::atomic<bool> loaded_{false};
    bool joined_ = false;
};

} // namespace kavio
