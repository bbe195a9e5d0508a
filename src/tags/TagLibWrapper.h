// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tags/ReplayGain.h"
#include "tags/TagLibItem.h"

#include <QString>

#include <optional>

namespace TagLib {
class IOStream;
}

namespace kavio {

// The only place where the program reads or writes the metadata inside audio
// files. Stateless: one instance may serve any number of calls at once, from
// any thread, as long as no two calls work on the same file at the same time
// (nothing here serialises them). Every call opens the file, works and closes
// it before it returns.
//
// Only regular files are opened: a missing path, a stream URL, a folder, a
// FIFO or a device node is treated like a file TagLib cannot read. Such a
// path, a file of an unknown or corrupt format, or a file without a tag gives
// an item that carries only its `path`; reads never fail otherwise and never
// log.
class TagLibWrapper {
public:
    TagLibWrapper();

    // The play queue's read: path, length, artist, title, album, and the
    // track and disc numbers with their totals. Skips the picture and the
    // other keys.
    TagLibItem getShortItemInfo(const QString& path) const;

    // The play queue's fields: path, length, artist, title, album and track
    // number, read from the file's tag as it is (no picture; the property
    // map only when that tag lacks artist, title or album, as a WAV file's
    // INFO chunk or a TrueAudio file's APE tag do). An empty text or a track
    // number of 0 counts as absent. None when the file can't be read, but for
    // a tracker module TagLib doesn't read (MTM, 669): its path and title.
    std::optional<TagLibItem> getTitleInfo(const QString& path) const;

    // Everything: path, length, bit rate, sample rate, channels, codec, bits
    // per sample, file size, the cover picture and all tag fields of
    // TagLibItem.
    TagLibItem getItemInfo(const QString& path) const;

    // The file's ReplayGain (and Opus R128) tags, without its audio
    // properties or pictures: quick enough for the play worker to call
    // before it opens the stream. Empty for a file without them, or one that
    // can't be read.
    ReplayGain getReplayGain(const QString& path) const;

    // Writes the item's tag fields and its picture into the file at
    // `item.path`. Starts from the file's own properties and sets or erases
    // only the keys TagLibItem carries (an empty field erases its key), so
    // keys the player does not know survive; a multi-valued key whose joined
    // text is unchanged keeps its separate values. Picture: none or fewer
    // than 8 bytes removes every picture; JPEG or PNG bytes become the one
    // front cover; other bytes leave the pictures as they are.
    // Returns false, and logs why, when the file can't be opened, has no tag
    // or TagLib can't write it; the file is then left as it was.
    // The edit is made on a copy that replaces the file, keeping its mode,
    // owner, group and extended attributes (ACLs too). Where the copy can't
    // have them all (an owner or attribute the process may not set) or the
    // file has other names (hard links), the edit, once it went through on
    // the copy, is made again in the file itself, which then keeps all of
    // that; a failure part-way through that second write may leave the
    // file torn, as any in-place write. Leftovers of killed saves in the
    // file's folder are removed at its first save of the run
    // (AtomicFile::removeLeftovers).
    bool saveItem(const TagLibItem& item) const;

    // Registers the program's own TagLib file types (DSF, DSDIFF, ADTS). Must
    // run before any thread uses TagLib; the constructor calls it too, and
    // calls after the first do nothing.
    static void registerFileTypes();

private:
    // saveItem's edit of the file open in `stream`; `path` for the log.
    static bool writeTags(const TagLibItem& item, TagLib::IOStream& stream, const QString& path);
    // The edit made in the regular file `real` itself (`path` for the log).
    static bool saveInPlace(const TagLibItem& item, const QString& real, const QString& path);
};

} // namespace kavio
