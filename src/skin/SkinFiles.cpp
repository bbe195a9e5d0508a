#include "skin/SkinFiles.h"

#include "platform/PrivateFolder.h"
#include "platform/log/Logger.h"
#include "skin/Windows1251.h"

#include <QFile>

#include <algorithm>
#include <vector>

namespace kavio {

namespace fs = std::filesystem;

namespace {

const Logger& log()
{
    static const Logger logger{"SkinFiles"};
    return logger;
}

// The program's private temporary folder, where the current skin is extracted.
fs::path defaultFolder() { return PrivateFolder::path(QStringLiteral("Kavio")).toStdString(); }

std::optional<fs::path>& folderOverride()
{
    static std::optional<fs::path> folder;
    return folder;
}

QString foldedName(const QString& name)
{
    return name.normalized(QString::NormalizationForm_C).toLower();
}

// Skins are small; a deeper tree than this is not a skin.
constexpr int kMaxDepth = 16;

std::optional<fs::path> search(const fs::path& dir, const QString& wanted, int depth)
{
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec)
        return std::nullopt;
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : it) {
        const std::string leaf = entry.path().filename().string();
        if (leaf.empty() || leaf[0] == '.')
            continue;
        entries.push_back(entry.path());
    }
    std::sort(entries.begin(), entries.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    for (const fs::path& path : entries) {
        const fs::file_status status = fs::symlink_status(path, ec);
        if (ec || fs::is_symlink(status))
            continue;
        if (fs::is_regular_file(status)) {
            if (foldedName(QString::fromStdString(path.filename().string())) == wanted)
                return path;
        } else if (fs::is_directory(status) && depth < kMaxDepth) {
            if (auto found = search(path, wanted, depth + 1))
                return found;
        }
    }
    return std::nullopt;
}

} // namespace

fs::path SkinFiles::folder() { return folderOverride().value_or(defaultFolder()); }

void SkinFiles::setFolder(const fs::path& folder) { folderOverride() = folder; }

void SkinFiles::resetFolder() { folderOverride().reset(); }

std::optional<fs::path> SkinFiles::findFile(const fs::path& folder, const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    return search(folder, foldedName(name), 0);
}

std::optional<fs::path> SkinFiles::find(const QString& name) { return findFile(folder(), name); }

std::optional<QByteArray> SkinFiles::readFile(const fs::path& path, std::int64_t maxBytes)
{
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) {
        log().error("Can't read skin file %@: %@", {path, file.errorString().toStdString()});
        return std::nullopt;
    }
    if (file.size() > maxBytes) {
        log().error("Can't read skin file %@: %@", {path, std::string("file is too large")});
        return std::nullopt;
    }
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        log().error("Can't read skin file %@: %@", {path, std::string("file is too large")});
        return std::nullopt;
    }
    return bytes;
}

std::optional<QString> SkinFiles::readText(const QString& name)
{
    const auto path = find(name);
    if (!path)
        return std::nullopt;
    const auto bytes = readFile(*path, kMaxTextBytes);
    if (!bytes)
        return std::nullopt;
    return Windows1251::decode(*bytes);
}

} // namespace kavio
