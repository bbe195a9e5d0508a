// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistItemMaker.h"

#include "platform/log/Logger.h"
#include "platform/QtLogText.h"

#include "foundation/DirectoryWalk.h"
#include "foundation/UrlUtil.h"
#include "playback/PlaylistFormats.h"

#include <QFileInfo>

#include <filesystem>
#include <iterator>

namespace kavio {

const Logger PlaylistItemMaker::logger_{"PlaylistManager"};

void PlaylistItemMaker::setSupportedExtensions(const QStringList& extensions)
{
    supportedExtensions_ = QSet<QString>(extensions.begin(), extensions.end());
}

bool PlaylistItemMaker::collectFolder(const QString& folder, std::vector<PlaylistItem>& out,
                                      const std::function<bool()>& cancelled,
                                      const std::function<bool()>& handOver) const
{
    namespace fs = std::filesystem;
    const QStringList formatExtensions = PlaylistFormats::extensions();
    const QSet<QString> playlistExtensions(formatExtensions.begin(), formatExtensions.end());

    // Depth-first, each folder's entries in UTF-8 byte order, hidden entries
    // skipped; symbolic links are never entered.
    bool stopped = false;
    const bool listed = DirectoryWalk::walk(
        DirectoryWalk::toPath(folder), false, [&](const DirectoryWalk::Entry& entry) {
            if (cancelled && cancelled())
                return false;
            if (entry.type == DirectoryWalk::Type::Folder || entry.type == DirectoryWalk::Type::Other)
                return true;
            if (entry.type == DirectoryWalk::Type::Symlink) {
                // A link is kept only when it leads to a regular file.
                std::error_code ec;
                const fs::file_status target = fs::status(entry.path, ec);
                if (ec) {
                    logger_.error("Error process path: %@ : %@",
                                  {DirectoryWalk::toQString(entry.path), QString::fromStdString(ec.message())});
                    return true;
                }
                if (!fs::is_regular_file(target))
                    return true;
            }
            const QString path = DirectoryWalk::toQString(entry.path);
            const QString ext = pathExtension(path).toLower();
            if (supportedExtensions_.contains(ext) && !playlistExtensions.contains(ext)) {
                out.emplace_back(path);
                if (handOver && out.size() >= partSize && !handOver()) {
                    stopped = true;
                    return false;
                }
            }
            return true;
        });
    return listed && !stopped;
}

std::vector<PlaylistItem> PlaylistItemMaker::makeItems(const QStringList& paths) const { return makeItems(paths, {}); }

std::vector<PlaylistItem> PlaylistItemMaker::makeItems(const QStringList& paths,
                                                       const std::function<bool()>& cancelled) const
{
    std::vector<PlaylistItem> all;
    makeItems(paths, cancelled,
              {[&](size_t expected) { all.reserve(all.size() + expected); },
               [&](std::vector<PlaylistItem>& part) {
                   if (all.capacity() == 0)
                       all = std::move(part);
                   else
                       all.insert(all.end(), std::make_move_iterator(part.begin()),
                                  std::make_move_iterator(part.end()));
                   return true;
               }});
    return all;
}

void PlaylistItemMaker::makeItems(const QStringList& paths, const std::function<bool()>& cancelled,
                                  const PlaylistFormat::Parts& parts) const
{
    // A folder that can't be listed drops the whole call: what comes before
    // the last folder is held until that folder is open.
    std::vector<char> isFolder(static_cast<size_t>(paths.size()), 0);
    qsizetype lastFolder = -1;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (!isRemoteURL(paths[i]) && QFileInfo(paths[i]).isDir()) {
            isFolder[static_cast<size_t>(i)] = 1;
            lastFolder = i;
        }
    }
    std::vector<PlaylistItem> out;
    bool stopped = false;
    const auto handOver = [&] {
        if (!out.empty() && !stopped)
            stopped = !parts.take(out);
        out.clear();
        return !stopped;
    };
    const auto stop = [&] { return cancelled && cancelled(); };
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        const bool free = i >= lastFolder; // no folder to come can drop what is found from here on
        if (isFolder[static_cast<size_t>(i)]) {
            if (stop() || !collectFolder(path, out, cancelled, free ? std::function<bool()>(handOver) : nullptr)) {
                // Cancelled, or the folder can't be listed: nothing handed
                // over yet (what came before was held), so nothing goes in.
                if (!stopped)
                    out.clear();
                return;
            }
            continue;
        }
        const bool remote = isRemoteURL(path);
        const QString component = lastPathComponent(path);
        const QString ext = pathExtension(path).toLower();
        if (supportedExtensions_.contains(ext) && !component.startsWith(u'.')) {
            out.emplace_back(path);
        } else if (const PlaylistFormat* format = PlaylistFormats::forExtension(ext)) {
            if (remote && format->remoteAddress() == PlaylistFormat::RemoteAddress::stream) {
                out.emplace_back(path);
            } else if (stop()) {
                continue;
            } else if (free) {
                // Parsed and put in a part at a time.
                if (!handOver())
                    return;
                format->readInParts(path, {parts.expect, [&](std::vector<PlaylistItem>& part) {
                                               stopped = !parts.take(part);
                                               return !stopped;
                                           }});
                if (stopped)
                    return;
            } else {
                auto items = format->read(path);
                out.insert(out.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
            }
        } else if (remote) {
            out.emplace_back(path);
        }
        if (free && out.size() >= partSize && !handOver())
            return;
    }
    handOver();
}

} // namespace kavio
