// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

namespace kavio {

// The files of one extracted skin, listed once: every regular file below the
// folder (hidden entries and symbolic links left out, each folder's entries
// in the byte order of their names, a folder's contents right after it), at
// most kMaxDepth folders deep and at most kMaxEntries entries in all. A file
// is found by its name without regard to case; when several share a name,
// find() gives the first listed and findAll() every one of them, so a reader
// can take the one that reads. Building it is the only time the folder is read;
// lookups touch no disk. Any thread for one index.
class SkinFileIndex {
public:
    static constexpr int kMaxDepth = 16;
    static constexpr std::size_t kMaxEntries = 4096;

    struct Entry {
        QString relativeName; // lowercased, "/" between components
        std::filesystem::path path;
    };

    SkinFileIndex() = default;
    // Lists `folder`; a missing or unreadable folder gives an empty index.
    // Past the depth or the entry count the listing stops there, logged.
    static SkinFileIndex build(const std::filesystem::path& folder);

    // The first file named `name` (without regard to case) at any depth.
    std::optional<std::filesystem::path> find(const QString& name) const;
    // Every file of that name, in the listing's order.
    std::vector<std::filesystem::path> findAll(const QString& name) const;
    const std::vector<Entry>& entries() const { return entries_; }
    // The folder listed.
    const std::filesystem::path& root() const { return root_; }
    bool truncated() const { return truncated_; }

    // The whole file, or none when it can't be read or is larger than
    // `maxBytes` (skin files are outside input: nothing huge is read).
    static std::optional<QByteArray> readFile(const std::filesystem::path& path, std::int64_t maxBytes);

    // The case-folded form names are compared in.
    static QString foldName(const QString& name);

private:
    std::filesystem::path root_;
    std::vector<Entry> entries_;
    std::map<QString, std::vector<std::size_t>> byName_;
    bool truncated_ = false;
};

} // namespace kavio
