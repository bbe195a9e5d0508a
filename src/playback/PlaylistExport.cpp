// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistExport.h"

#include "platform/log/Logger.h"
#include "platform/QtLogText.h"

#include "foundation/UrlUtil.h"
#include "playback/HtmlPlaylist.h"
#include "playback/PlaylistFormats.h"

namespace kavio {

// Finds a format that can write the destination's extension and hands it the entries, and builds
// the HTML page in two hops: a background queue takes the snapshot and writes the file, then the
// main thread opens it or reports the failure. Both hops share the `alive` flag with the caller.
const Logger PlaylistExport::logger_{"PlaylistManager"};

void PlaylistExport::save(const std::vector<PlaylistItem>& items, const QString& destination, bool absolutePaths) const
{
    if (const PlaylistFormat* format = PlaylistFormats::saverForExtension(pathExtension(destination))) {
        format->save(items, destination, absolutePaths);
        return;
    }
    logger_.error("Can't save playlist: %@", {destination});
}

void PlaylistExport::generateHtml(const QString& path, std::function<void(const QString&)> open, Snapshot snapshot,
                                  std::shared_ptr<std::atomic<bool>> alive)
{
    htmlExports_.async([this, alive, path, open = std::move(open), snapshot = std::move(snapshot)] {
        if (!alive->load())
            return;
        const bool written = HtmlPlaylist(snapshot()).writePage(path);
        // `open` and the failure callback run only here, on the main thread, where the callback is
        // also set.
        DispatchQueue::main().async([this, alive, path, open, written] {
            // Asked again because `alive` may have turned false while the page was written; `this`
            // is not touched before the test passes.
            if (!alive->load())
                return;
            if (written) {
                open(path);
                return;
            }
            logger_.error("Unable to write HTML content: %@", {path});
            if (htmlExportFailed_)
                htmlExportFailed_();
        });
    });
}

} // namespace kavio
