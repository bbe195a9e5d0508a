// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

struct zip;

namespace kavio {

// Thrown by SkinArchiveReader when the archive can't be opened or an entry can't
// be read; what() is the description shown to the user.
class SkinArchiveReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A skin archive (.wsz, a ZIP file) opened read-only with libzip. Entries are
// only ever read into memory, never extracted to disk. Not thread-safe: one
// thread uses an archive at a time.
class SkinArchiveReader {
public:
    struct Entry {
        std::string path; // the name stored in the archive, folders included
        bool symlink = false; // stored with Unix symbolic-link attributes
    };

    // Largest entry read into memory: larger entries are refused before any
    // byte is decompressed.
    static constexpr std::size_t kMaxEntryBytes = 16u * 1024u * 1024u;

    // Opens the file at `path`. Throws SkinArchiveReadError with the library's
    // description when it can't be read or is no ZIP archive.
    static SkinArchiveReader open(const std::string& path);

    SkinArchiveReader(SkinArchiveReader&& other) noexcept;
    SkinArchiveReader& operator=(SkinArchiveReader&& other) noexcept;
    SkinArchiveReader(const SkinArchiveReader&) = delete;
    SkinArchiveReader& operator=(const SkinArchiveReader&) = delete;
    ~SkinArchiveReader();

    // Every entry once, in the order the archive stores them.
    const std::vector<Entry>& entries() const { return entries_; }

    // The uncompressed bytes of entry `index`, checksum verified. Throws
    // SkinArchiveReadError when the entry is larger than `maxBytes` (by its
    // header or by what actually decompresses), damaged, fails its CRC check
    // or is a symbolic link.
    QByteArray read(std::size_t index, std::size_t maxBytes = kMaxEntryBytes) const;

private:
    explicit SkinArchiveReader(zip* archive);

    zip* archive_ = nullptr;
    std::vector<Entry> entries_;
};

} // namespace kavio
