// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/SkinFileIndex.h"

#include "foundation/DirectoryWalk.h"
#include "foundation/RegularFile.h"
#include "platform/log/Logger.h"

#include <QFile>

#include <algorithm>
#include <string>
#include <system_error>

namespace kavio {

namespace fs = std::filesystem;

namespace {

const Logger& log()
{
    static const Logger logger{"SkinFileIndex"};
    return logger;
}

} // namespace

// Composes before and after lowercasing, because lowercasing can itself leave a decomposed
// sequence. An E with a combining acute and the single letter É both end up as é. The index is
// keyed by this form, so each lookup has to fold its argument in the same way.
QString SkinFileIndex::foldName(const QString& name)
{
    return name.normalized(QString::NormalizationForm_C).toLower().normalized(QString::NormalizationForm_C);
}

SkinFileIndex SkinFileIndex::build(const fs::path& folder)
{
    SkinFileIndex index;
    index.root_ = folder;
    // Counts over the whole tree, not per folder. Folders and symbolic links use up the limit too,
    // since counting comes before the type test; hidden entries do not.
    std::size_t seen = 0;
    bool tooDeep = false;
    // Pre-order, each folder's entries sorted; the depth bound keeps the recursion short.
    const auto visit = [&](const auto& self, const fs::path& dir, const QString& relative, int depth) -> void {
        std::error_code ec;
        fs::directory_iterator it(dir, ec);
        // A root that can't be listed ends the walk silently with an empty index; only a failing
        // subfolder is logged.
        if (ec) {
            if (depth > 0)
                log().error("Can't list skin folder %@: %@", {dir, ec.message()});
            return;
        }
        std::vector<fs::directory_entry> children;
        // An error part-way ends this folder's listing, but the children gathered so far are still
        // sorted and indexed.
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec)
                break;
            const std::string name = it->path().filename().string();
            if (name.empty() || name.front() == '.')
                continue;
            // The 4096th entry still passes and the 4097th sets truncated_, which the loops of the
            // enclosing calls test, so the whole recursion unwinds.
            if (++seen > kMaxEntries) {
                index.truncated_ = true;
                return;
            }
            children.push_back(*it);
        }
        // Directory iteration has no fixed order. Sorting makes the listing repeatable, and with
        // it which of several files sharing a name find() returns.
        std::sort(children.begin(), children.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
            return a.path().filename().native() < b.path().filename().native();
        });
        for (const fs::directory_entry& child : children) {
            if (index.truncated_)
                return;
            std::error_code typeError;
            // symlink_status looks at the link itself rather than its target, so a link can't lead
            // the walk out of the skin folder or round in a loop.
            const fs::file_status status = child.symlink_status(typeError);
            if (typeError || fs::is_symlink(status))
                continue;
            // Only the names are folded: Sub/Main.BMP is listed as sub/main.bmp, while path keeps
            // the spelling needed to open the file on disk.
            const QString name = foldName(DirectoryWalk::toQString(child.path().filename()));
            const QString childRelative = relative.isEmpty() ? name : relative + u'/' + name;
            if (fs::is_directory(status)) {
                // The root is depth 0, so folders down to depth 15 are listed and one at depth 16
                // is skipped. The walk goes on with its siblings.
                if (depth + 1 >= kMaxDepth) {
                    tooDeep = true;
                    continue;
                }
                self(self, child.path(), childRelative, depth + 1);
            } else if (fs::is_regular_file(status)) {
                // Takes the size before the push below, which is the position the new entry is
                // about to get; swapping the two lines would make each index one too high.
                index.byName_[name].push_back(index.entries_.size());
                index.entries_.push_back({childRelative, child.path()});
            }
        }
    };
    visit(visit, folder, QString(), 0);
    if (index.truncated_)
        log().error("Skin folder %@ holds more than %@ entries: the rest is ignored",
                    {folder, std::to_string(kMaxEntries)});
    // Kept apart from truncated_ until the walk is over, because setting that flag earlier would
    // stop the walk and also log the entry-count message.
    if (tooDeep) {
        index.truncated_ = true;
        log().error("Skin folder %@ is nested deeper than %@ folders: the deeper files are ignored",
                    {folder, std::to_string(kMaxDepth)});
    }
    return index;
}

std::optional<fs::path> SkinFileIndex::find(const QString& name) const
{
    if (name.isEmpty())
        return std::nullopt;
    const auto it = byName_.find(foldName(name));
    if (it == byName_.end())
        return std::nullopt;
    // A name enters the map only together with its first index, so the list is never empty here.
    return entries_[it->second.front()].path;
}

std::vector<fs::path> SkinFileIndex::findAll(const QString& name) const
{
    std::vector<fs::path> paths;
    if (const auto it = byName_.find(foldName(name)); it != byName_.end())
        for (const std::size_t i : it->second)
            paths.push_back(entries_[i].path);
    return paths;
}

std::optional<QByteArray> SkinFileIndex::readFile(const fs::path& path, std::int64_t maxBytes)
{
    QFile file;
    QString error;
    if (!RegularFile::open(file, QString::fromStdString(path.string()), error)) {
        log().error("Can't read skin file %@: %@", {path, error.toStdString()});
        return std::nullopt;
    }
    if (file.size() > maxBytes) {
        log().error("Can't read skin file %@: %@", {path, std::string("file is too large")});
        return std::nullopt;
    }
    // Asks for one byte over the limit, so a file that grew after the size test is still noticed:
    // with a limit of 100, getting 101 bytes means too large.
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        log().error("Can't read skin file %@: %@", {path, std::string("file is too large")});
        return std::nullopt;
    }
    return bytes;
}

} // namespace kavio
