// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kavio {

// The picture beside an audio file that stands for its cover when the file
// carries none: "folder", "cover" or "front" (in that order) with the
// extension ".jpg", ".jpeg" or ".png", in the audio file's own folder, the
// letters of the name in any case ("Folder.JPG" counts). Hidden files are
// not looked at, only the first kMaxEntries entries of the folder are, and
// only a regular file of at most kMaxBytes is read (a FIFO or a device of
// that name is passed over without blocking).
//
// Any thread; no state. Nothing fails outward: no picture is none.
class FolderCover {
public:
    static constexpr qint64 kMaxBytes = 32LL * 1024 * 1024;
    static constexpr int kMaxEntries = 10000;
    // No name looked for is longer ("folder.jpeg").
    static constexpr size_t kLongestName = 11;

    // The names looked for, lower case, in the order they are preferred.
    static const QStringList& names();

    // The picture file for `audioFile`, or none.
    static std::optional<QString> path(const QString& audioFile);
    // Its bytes; none without a picture file or when it can't be read.
    static std::optional<QByteArray> read(const QString& audioFile);
};

} // namespace kavio
