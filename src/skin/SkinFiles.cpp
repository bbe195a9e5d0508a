/*
 * Holds one process-wide choice of skin folder and finds and loads files from it. Each lookup
 * searches the folder in force at that moment and nothing is cached, so a changed folder counts
 * from the next call. Reading a text chains the steps: find the path, load the bytes up to a
 * limit, decode them; a failure at either of the first two gives none. A name that isn't found is
 * not logged here, while a file that is found but can't be opened or is too large is.
 */
#include "skin/SkinFiles.h"

#include "foundation/FileManager.h"
#include "platform/log/Logger.h"
#include "foundation/Windows1251.h"

#include <QFile>

namespace kavio {

namespace fs = std::filesystem;

namespace {

const Logger& log()
{
    static const Logger logger{"SkinFiles"};
    return logger;
}

// The program's private temporary folder, where the current skin is extracted.
fs::path defaultFolder() { return FileManager::temporaryFolder().toStdString(); }

// Empty means the default folder applies. Returned by reference, so setting and resetting act on
// the same object that folder() reads.
std::optional<fs::path>& folderOverride()
{
    static std::optional<fs::path> folder;
    return folder;
}

} // namespace

// The argument of value_or is evaluated either way, so the default folder is asked for even while
// an override is set.
fs::path SkinFiles::folder() { return folderOverride().value_or(defaultFolder()); }

void SkinFiles::setFolder(const fs::path& folder) { folderOverride() = folder; }

void SkinFiles::resetFolder() { folderOverride().reset(); }

std::optional<fs::path> SkinFiles::findFile(const fs::path& folder, const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    const auto found = FileManager::findFile(QString::fromStdString(folder.string()), name);
    if (!found)
        return std::nullopt;
    return fs::path(found->toStdString());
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
    // The size reported above can be out of date by now, so the read is bounded as well; the one
    // extra byte tells a file exactly at the limit from a longer one.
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
    // The limit is 1,048,576 bytes: a text of exactly that size is read, one byte more gives none.
    const auto bytes = readFile(*path, kMaxTextBytes);
    if (!bytes)
        return std::nullopt;
    return Windows1251::decode(*bytes);
}

} // namespace kavio
