// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

struct zip;

namespace kavio {

// Thrown by SkinArchive when the archive can't be opened or an entry can't
// be read; what() is the description shown to the user.
class SkinArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A skin archive (.wsz, a ZIP file) opened read-only with libzip. Entries are
// only ever read into memory, never extracted to disk. Not thread-safe: one
// thread uses an archive at a time.
class SkinArchive {
public:
    struct Entry {
        std::string path; // the name stored in the archive, folders included
        bool symlink = false; // stored with Unix symbolic-link attributes
    };

    // Largest entry read into memory: larger entries are refused before any
    // byte is decompressed.
    static constexpr std::size_t kMaxEntryBytes = 16u * 1024u * 1024u;

    // Opens the file at `path`. Throws SkinArchiveError with the library's
    // description when it can't be read or is no ZIP archive.
    static SkinArchive open(const std::string& path);

    SkinArchive(SkinArchive&& other) noexcept;
    SkinArchive& operator=(SkinArchive&& other) noexcept;
    SkinArchive(const SkinArchive&) = delete;
    SkinArchive& operator=(const SkinArchive&) = delete;
    ~SkinArchive();

    // Every entry once, in the order the archive stores them.
    const std::vector<Entry>& entries() const { return entries_; }

    // The uncompressed bytes of entry `index`, checksum verified. Throws
    // SkinArchiveError when the entry is larger than `maxBytes` (by its
    // header or by what actually decompresses), damaged, fails its CRC check
    // or is a symbolic link.
    QByteArray read(std::size_t index, std::size_t maxBytes = kMaxEntryBytes) const;

private:
    explicit SkinArchive(zip* archive);

    zip* archive_ = nullptr;
    std::vector<Entry> entries_;
};

} // namespace kavio
