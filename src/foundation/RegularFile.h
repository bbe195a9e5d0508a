// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QFile;

namespace kavio {

// The one way files named from outside (skins, playlists, presets, covers)
// are opened for reading: only regular files, checked on the opened
// descriptor itself, and the open never blocks. A FIFO, a device node, a
// socket or a folder - also through a link - is refused before a byte is
// read, so a name like "x.wsz" on a FIFO or a link to /dev/zero can neither
// hang the caller nor feed it endless bytes. Every read is capped; copies
// are saves (AtomicFile::copy).
//
// Any thread; no state. Failures return false/none with a readable reason
// in `error`.
class RegularFile {
public:
    // Opens `path` read-only without following it onto anything but a
    // regular file (O_NONBLOCK for the open, cleared after the check).
    // Returns the descriptor (close-on-exec) or -1. `size` gets the file's
    // size when given.
    static int openDescriptor(const QString& path, QString& error, qint64* size = nullptr);

    // openDescriptor, handed to `file` (which then owns the descriptor).
    static bool open(QFile& file, const QString& path, QString& error, qint64* size = nullptr);

    // The whole file, refused when it holds more than `maxBytes` bytes
    // (decided by its size first and again by what is actually read, so a
    // file growing meanwhile is caught too).
    static std::optional<QByteArray> read(const QString& path, qint64 maxBytes, QString& error);
};

} // namespace kavio
