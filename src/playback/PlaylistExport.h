// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/DispatchQueue.h"
#include "playback/PlaylistItem.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace kavio {

class Logger;

// The play queue written out: as a playlist file in the writable format
// that the destination's extension names (M3U, PLS), and as the HTML page
// opened in the browser, made off the main thread one at a time.
//
// Threads: save() on the queue's blocks; setHtmlExportFailedCallback() and
// generateHtml() on the main thread. Destroy it before whatever its
// snapshots read: the destructor waits for an export under way.
class PlaylistExport {
public:
    using Snapshot = std::function<std::vector<PlaylistItem>()>;

    // Writes `items` in the format of the destination's extension (compared
    // lowercase); another extension logs "Can't save playlist: %@" and
    // writes nothing.
    void save(const std::vector<PlaylistItem>& items, const QString& destination, bool absolutePaths) const;

    // Tells the user that the HTML export couldn't be written; called on
    // the main thread after the failure is logged.
    void setHtmlExportFailedCallback(std::function<void()> callback) { htmlExportFailed_ = std::move(callback); }

    // Makes the page of the entries `snapshot` gives (called off the main
    // thread) and writes it to `path`; `open` is handed the path on the main
    // thread, or the failure is logged ("Unable to write HTML content: %@")
    // and told. Nothing runs once `alive` is false.
    void generateHtml(const QString& path, std::function<void(const QString&)> open, Snapshot snapshot,
                      std::shared_ptr<std::atomic<bool>> alive);

private:
    static const Logger logger_;
    std::function<void()> htmlExportFailed_;
    // Destroyed first, waiting for an export under way.
    DispatchQueue htmlExports_{QStringLiteral("PlaylistHtmlExport")};
};

} // namespace kavio
