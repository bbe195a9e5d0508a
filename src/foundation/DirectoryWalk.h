// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

namespace kavio {

// The one recursive folder walk of the program: depth-first, each folder's
// entries sorted by the bytes of their names (UTF-8 byte order, unless the
// caller gives an order of its own) and visited
// right after the folder itself. Hidden entries (a leading ".") are skipped
// unless asked for; symbolic links are reported but never followed; no
// folder is treated as a package. Folders that can't be read are passed
// over, told to `onError` when one is given. Any thread.
class DirectoryWalk {
public:
    enum class Type { File, Folder, Symlink, Other };

    struct Entry {
        std::filesystem::path path;
        Type type;
    };

    // A folder (`root` among them) that can't be listed, or whose listing
    // broke off, and the error; the walk goes on without the rest of it.
    using ErrorHandler = std::function<void(const std::filesystem::path&, const std::error_code&)>;

    // A folder (`root` among them) just listed, with its entries in the
    // order they will be visited; called before the first of them is.
    using ListedHandler = std::function<void(const std::filesystem::path&, const std::vector<Entry>&)>;

    // Puts a folder's entries, listed in byte order, in another order of
    // visiting (a stable sort keeps byte order among equals).
    using Order = std::function<void(std::vector<Entry>&)>;

    // Calls `visit` for every entry below `root` (not for `root`); stops
    // when it returns false. Returns false when `root` can't be listed.
    static bool walk(const std::filesystem::path& root, bool includeHidden,
                     const std::function<bool(const Entry&)>& visit, const ErrorHandler& onError = {},
                     const ListedHandler& onListed = {}, const Order& order = {});

    // The path as a QString, and a QString path as the file system's bytes.
    static QString toQString(const std::filesystem::path& p);
    static std::filesystem::path toPath(const QString& p);
};

} // namespace kavio
