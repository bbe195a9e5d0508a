// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace kavio {

// The alerts of the play queue's HTML export. Main thread only; each shows
// a modal alert and returns when the user dismisses it.
class HtmlExportAlert {
public:
    // The page can't be written.
    static void show();

    // The page was written to `path` but no program opened it (no browser,
    // no launcher): says where it is and offers to save a copy elsewhere
    // ("Save As...", a save chooser; the copy is written whole or not at
    // all, and a failure is told).
    static void showUnopened(const QString& path);

    // Opens a written page in the user's browser; when no program takes it
    // (no launcher, no browser), logs it and tells the user (showUnopened).
    static void openInBrowser(const QString& path);
};

} // namespace kavio
