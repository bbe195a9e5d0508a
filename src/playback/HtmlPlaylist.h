// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/PlaylistItem.h"

#include <QString>

#include <functional>
#include <vector>

namespace kavio {

// The HTML export of the play queue: a fixed head, a statistics block and a
// numbered list of the entries, written to "kvhtml_tmp.html" in the
// temporary folder and opened in the user's browser.
class HtmlPlaylist {
public:
    explicit HtmlPlaylist(std::vector<PlaylistItem> items);

    const std::vector<PlaylistItem>& items() const { return items_; }

    // Writes the page to outputPath() and opens it in the browser; when the
    // file can't be written, calls `reportFailure` and opens nothing. Main
    // thread only.
    void generateHtmlPlaylist(const std::function<void()>& reportFailure) const;

    // The same with the output file and the opener given (the browser is
    // replaced by the tests).
    void generateHtmlPlaylist(const QString& outputPath, const std::function<void(const QString&)>& open,
                              const std::function<void()>& reportFailure) const;

    // Writes the page to `outputPath`; false when the file can't be
    // written. Any thread.
    bool writePage(const QString& outputPath) const;

    // The page, naming `outputPath` in its save hint. Pure.
    static QString page(const std::vector<PlaylistItem>& items, const QString& outputPath);

    // Hands a written page to the opener set by setOpener (the application
    // opens it in the user's browser); with none set it is only logged.
    // Main thread only.
    static void openInBrowser(const QString& path);
    static void setOpener(std::function<void(const QString& path)> opener);

    // The export file: the temporary folder with "kvhtml_tmp.html".
    static QString outputPath();

    // The fixed head every page starts with (1006 characters).
    static const QString& htmlTemplate();

private:
    std::vector<PlaylistItem> items_;
};

} // namespace kavio
