// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/DirectoryWalk.h"

#include <QFile>

#include <algorithm>
#include <system_error>
#include <vector>

namespace kavio {

namespace fs = std::filesystem;

namespace {

// Lists one folder at a time and keeps the entries still to be visited on an explicit stack, so
// deep trees use heap memory and not the call stack. Each entry is typed once, while its folder is
// listed, and that type decides later whether the walk goes down into it.
DirectoryWalk::Type typeOf(const fs::directory_entry& e)
{
    std::error_code ec;
    // Looks at the entry itself: a link to a folder comes out as Symlink and is not entered, so a
    // link to a parent can't make the walk loop.
    const auto st = e.symlink_status(ec);
    if (ec)
        return DirectoryWalk::Type::Other;
    if (fs::is_symlink(st))
        return DirectoryWalk::Type::Symlink;
    if (fs::is_directory(st))
        return DirectoryWalk::Type::Folder;
    if (fs::is_regular_file(st))
        return DirectoryWalk::Type::File;
    return DirectoryWalk::Type::Other;
}

// The entries of one folder in byte order of their names; false when the
// folder can't be listed.
bool list(const fs::path& folder, bool includeHidden, std::vector<DirectoryWalk::Entry>& out,
          const DirectoryWalk::ErrorHandler& onError)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        if (onError)
            onError(folder, ec);
        return false;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            if (onError)
                onError(folder, ec);
            break;
        }
        const std::string name = it->path().filename().native();
        if (!includeHidden && !name.empty() && name[0] == '.')
            continue;
        out.push_back({it->path(), typeOf(*it)});
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.path.filename().native() < b.path.filename().native(); // std::string: byte order
    });
    return true;
}

} // namespace

bool DirectoryWalk::walk(const fs::path& root, bool includeHidden, const std::function<bool(const Entry&)>& visit,
                         const ErrorHandler& onError, const ListedHandler& onListed, const Order& order)
{
    std::vector<Entry> top;
    if (!list(root, includeHidden, top, onError))
        return false;
    // Order runs before the listed handler, so the handler sees the final order of visiting.
    if (order)
        order(top);
    if (onListed)
        onListed(root, top);
    // A stack of entries still to visit, the next one last.
    std::vector<Entry> pending(top.rbegin(), top.rend());
    while (!pending.empty()) {
        // Taken out before the pop, since the entry is still needed while its children are pushed.
        Entry entry = std::move(pending.back());
        pending.pop_back();
        // A stop asked for by the visitor is no failure; false is kept for a root that can't be
        // listed.
        if (!visit(entry))
            return true;
        if (entry.type == Type::Folder) {
            std::vector<Entry> children;
            if (list(entry.path, includeHidden, children, onError)) {
                if (order)
                    order(children);
                if (onListed)
                    onListed(entry.path, children);
            }
            // Pushed backwards, so the first child is on top: with a, b below folder d and e after
            // d, the visits run d, a, b, e. A folder that couldn't be listed adds nothing.
            pending.insert(pending.end(), std::make_move_iterator(children.rbegin()),
                           std::make_move_iterator(children.rend()));
        }
    }
    return true;
}

QString DirectoryWalk::toQString(const fs::path& p) { return QFile::decodeName(QByteArray::fromStdString(p.native())); }

fs::path DirectoryWalk::toPath(const QString& p) { return fs::path(QFile::encodeName(p).toStdString()); }

} // namespace kavio
