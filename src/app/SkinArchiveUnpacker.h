// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kavio {

// Thrown when a skin archive can't be unpacked; what() is a readable English
// sentence (the archive's path is not part of it).
class SkinUnpackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Unpacks a skin archive (.wsz, a ZIP file) with libzip into a folder of
// ours. Archives come from anywhere, so nothing is written before the whole
// archive has been checked: every entry name must be a plain relative path
// ("\" counts as "/"; no absolute name, drive letter or ".." component), no
// entry may be a symbolic link or any other non-regular file, and the entry
// count and the total unpacked size are capped. Files are then created only
// below the destination, through descriptors of its folders, never through
// a link and never over an existing file; a checksum error fails the whole
// unpacking.
//
// Any thread (one call touches only its own archive and destination).
class SkinArchiveUnpacker {
public:
    static constexpr std::size_t kMaxEntries = 2000;
    // Folders above an entry at most (a skin keeps its files at the top or
    // one folder down).
    static constexpr std::size_t kMaxFolderDepth = 8;
    static constexpr std::uint64_t kMaxTotalBytes = 64ull * 1024 * 1024;

    // The relative path an entry's stored name stands for, with "\" read as
    // "/" and empty and "." components dropped; a name ending in a separator
    // names a folder and keeps one trailing "/". None, with the reason in
    // `reason` when given, for a name that is empty, absolute, starts with a
    // drive letter, holds a ".." component or a NUL, or names nothing.
    // Pure; any thread.
    static std::optional<std::string> safeRelativePath(std::string_view storedName, std::string* reason = nullptr);

    // Unpacks the archive at `archivePath` into `destination`, an existing
    // folder that should be empty. Throws SkinUnpackError when the archive
    // is missing, no ZIP file, refused by the checks above (then nothing is
    // written), or when an entry can't be read, fails its checksum or can't
    // be written (then what was written so far stays; the caller decides).
    static void extract(const QString& archivePath, const QString& destination);
};

} // namespace kavio
