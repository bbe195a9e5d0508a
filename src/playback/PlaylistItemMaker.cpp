// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/PlaylistItemMaker.h"

#include "platform/log/Logger.h"
#include "platform/QtLogText.h"

#include "foundation/DirectoryWalk.h"
#include "foundation/UrlUtil.h"
#include "playback/PlaylistFormats.h"
#include "playback/PlaylistSortKeys.h"
#include "foundation/TextCollator.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <map>
#include <iterator>

namespace kavio {

// Turns paths into queue entries: audio files and streams become one entry each, playlist files
// are replaced by what they list, and folders are walked. Entries gather in one buffer that is
// handed to the caller's `take` in parts, in path order. Folders complicate this, since one that
// can't be listed drops what is still held, so nothing is handed over before the last folder is
// reached. The overloads that return a vector are built on the one that hands over parts.
const Logger PlaylistItemMaker::logger_{"PlaylistManager"};

void PlaylistItemMaker::setSupportedExtensions(const QStringList& extensions)
{
    // Lookups lowercase a path's extension but not this set, so the extensions have to come in
    // lowercase.
    supportedExtensions_ = QSet<QString>(extensions.begin(), extensions.end());
}

// Appends the folder's entries to `out`, which may already hold entries of earlier paths. With
// `handOver`, `out` is passed on whenever it reaches partSize; without it, everything stays there.
// False means the walk failed or `handOver` refused to go on.
bool PlaylistItemMaker::collectFolder(const QString& folder, std::vector<PlaylistItem>& out,
                                      const std::function<bool()>& cancelled,
                                      const std::function<bool()>& handOver) const
{
    namespace fs = std::filesystem;
    const QStringList formatExtensions = PlaylistFormats::extensions();
    const QSet<QString> playlistExtensions(formatExtensions.begin(), formatExtensions.end());
    // A link is kept only when it leads to a regular file.
    const auto isFile = [&](const DirectoryWalk::Entry& entry) {
        if (entry.type == DirectoryWalk::Type::File)
            return true;
        if (entry.type != DirectoryWalk::Type::Symlink)
            return false;
        // The error code keeps a broken link from throwing: it is logged and passed over, and the
        // walk goes on.
        std::error_code ec;
        const fs::file_status target = fs::status(entry.path, ec);
        if (ec) {
            logger_.error("Error process path: %@ : %@",
                          {DirectoryWalk::toQString(entry.path), QString::fromStdString(ec.message())});
            return false;
        }
        return fs::is_regular_file(target);
    };

    // The sheets of each folder are read when it is listed: their tracks go
    // in where the sheet comes in the walk, and the files they cut are left
    // out. A sheet that names only files an earlier one in its folder named
    // (a copy in another encoding) is passed over.
    std::map<QString, std::vector<PlaylistItem>> sheets;
    // Cleaned paths of the audio files that the accepted sheets name, gathered over the whole
    // walk.
    QSet<QString> described;
    const auto listed = [&](const fs::path&, const std::vector<DirectoryWalk::Entry>& entries) {
        for (const DirectoryWalk::Entry& entry : entries) {
            const QString path = DirectoryWalk::toQString(entry.path);
            const PlaylistFormat* format = PlaylistFormats::forExtension(pathExtension(path).toLower());
            if (!format || !format->readInFolders() || (cancelled && cancelled()) || !isFile(entry))
                continue;
            std::vector<PlaylistItem> tracks = format->read(path);
            QSet<QString> files;
            // Cleaned so that a sheet's "disc/../a.flac" and the walk's "a.flac" in the same
            // folder compare equal.
            for (const PlaylistItem& track : tracks)
                files.insert(QDir::cleanPath(track.path));
            // The set test asks whether every file is already described. After a sheet naming
            // a.flac, another naming only a.flac is passed over, while one naming a.flac and
            // b.flac still goes in.
            if (tracks.empty() || described.contains(files))
                continue;
            described.unite(files);
            sheets.emplace(path, std::move(tracks));
        }
    };

    // Depth-first, each folder's entries in the order of the sort by file
    // name, hidden entries skipped; symbolic links are never entered.
    const std::unique_ptr<TextCollator> collator = PlaylistSortKeys::collator();
    // The keys are made once per entry, not at each comparison. The sort gives indexes, by which
    // the entries are then moved into place.
    const auto order = [&](std::vector<DirectoryWalk::Entry>& entries) {
        std::vector<QByteArray> keys;
        keys.reserve(entries.size());
        for (const DirectoryWalk::Entry& entry : entries)
            keys.push_back(PlaylistSortKeys::ofName(DirectoryWalk::toQString(entry.path.filename()), *collator));
        std::vector<DirectoryWalk::Entry> sorted;
        sorted.reserve(entries.size());
        for (size_t i : PlaylistSortKeys::ascending(keys))
            sorted.push_back(std::move(entries[i]));
        entries = std::move(sorted);
    };
    bool stopped = false;
    // Tells the walk to stop once the receiver refuses. The size is tested after a whole sheet
    // went in, so a part can exceed partSize.
    const auto full = [&] {
        if (handOver && out.size() >= partSize && !handOver()) {
            stopped = true;
            return true;
        }
        return false;
    };
    const bool walked = DirectoryWalk::walk(
        DirectoryWalk::toPath(folder), false,
        [&](const DirectoryWalk::Entry& entry) {
            if (cancelled && cancelled())
                return false;
            if (entry.type == DirectoryWalk::Type::Folder || entry.type == DirectoryWalk::Type::Other)
                return true;
            if (!isFile(entry))
                return true;
            const QString path = DirectoryWalk::toQString(entry.path);
            // A sheet that was passed over or gave no tracks isn't found here, and the playlist
            // extension test below then keeps it from going in as audio.
            if (const auto sheet = sheets.find(path); sheet != sheets.end()) {
                out.insert(out.end(), std::make_move_iterator(sheet->second.begin()),
                           std::make_move_iterator(sheet->second.end()));
                sheets.erase(sheet);
                return !full();
            }
            const QString ext = pathExtension(path).toLower();
            if (supportedExtensions_.contains(ext) && !playlistExtensions.contains(ext) &&
                !described.contains(QDir::cleanPath(path))) {
                out.emplace_back(path);
                return !full();
            }
            return true;
        },
        {}, listed, order);
    // `stopped` is tested too, so a refused part counts as failure whatever the walk itself
    // answers.
    return walked && !stopped;
}

std::vector<PlaylistItem> PlaylistItemMaker::makeItems(const QStringList& paths) const { return makeItems(paths, {}); }

std::vector<PlaylistItem> PlaylistItemMaker::makeItems(const QStringList& paths,
                                                       const std::function<bool()>& cancelled) const
{
    std::vector<PlaylistItem> all;
    makeItems(paths, cancelled,
              {[&](size_t expected) { all.reserve(all.size() + expected); },
               [&](std::vector<PlaylistItem>& part) {
                   // Without reserved room the first part's storage is taken over whole; otherwise
                   // the entries are moved in behind those already there.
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
    // Stays -1 when there is no folder, which makes every path free to hand over at once.
    qsizetype lastFolder = -1;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // Addresses are ruled out first, so the file system is asked only about local paths.
        if (!isRemoteURL(paths[i]) && QFileInfo(paths[i]).isDir()) {
            isFolder[static_cast<size_t>(i)] = 1;
            lastFolder = i;
        }
    }
    std::vector<PlaylistItem> out;
    bool stopped = false;
    // Passes on what is gathered and empties the buffer, whose entries may have been moved from.
    // Once `take` has refused, it isn't called again.
    const auto handOver = [&] {
        if (!out.empty() && !stopped)
            stopped = !parts.take(out);
        out.clear();
        return !stopped;
    };
    const auto stop = [&] { return cancelled && cancelled(); };
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        // For a.mp3, a folder and b.m3u, `lastFolder` is 1: a.mp3 is held at index 0, while the
        // folder and b.m3u may hand over as they go.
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
        // Tested before the playlist formats, so an extension in both counts as audio here. A
        // hidden local file whose extension has no playlist format ends up in no branch and is
        // dropped.
        if (supportedExtensions_.contains(ext) && !component.startsWith(u'.')) {
            out.emplace_back(path);
        } else if (const PlaylistFormat* format = PlaylistFormats::forExtension(ext)) {
            if (remote && format->remoteAddress() == PlaylistFormat::RemoteAddress::stream) {
                out.emplace_back(path);
            } else if (stop()) {
                // Cancelling skips the costly reads only; plain paths that follow are still
                // gathered, and `take` decides about them.
                continue;
            } else if (free) {
                // Parsed and put in a part at a time.
                if (!handOver())
                    return;
                // These parts bypass `out`, which was handed over just before; otherwise earlier
                // paths would land behind this file's entries.
                format->readInParts(path, {parts.expect, [&](std::vector<PlaylistItem>& part) {
                                               stopped = !parts.take(part);
                                               return !stopped;
                                           }});
                if (stopped)
                    return;
            } else {
                // A folder is still to come and could drop these entries, so the file is read
                // whole and held.
                auto items = format->read(path);
                out.insert(out.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
            }
        } else if (remote) {
            out.emplace_back(path);
        }
        if (free && out.size() >= partSize && !handOver())
            return;
    }
    // Hands over the remainder smaller than partSize; with nothing gathered, `take` isn't called.
    handOver();
}

} // namespace kavio
