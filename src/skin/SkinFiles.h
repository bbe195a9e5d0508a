#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace kavio {

// Where the current skin's files are and how they are found: the skin is
// extracted into the program's private temporary folder, and every file of
// it (sheets, cursors, text files) is looked up there by name without regard
// to case, at any depth. Main thread.
class SkinFiles {
public:
    // The folder the current skin was extracted into. By default the
    // program's private temporary folder; the host (or a test) may point it
    // elsewhere.
    static std::filesystem::path folder();
    static void setFolder(const std::filesystem::path& folder);
    static void resetFolder();

    // The first regular file below `folder` whose name equals `name` without
    // regard to case (FileManager::findFile: no hidden entries, no symlinks).
    // None when the folder is missing or nothing matches.
    static std::optional<std::filesystem::path> findFile(const std::filesystem::path& folder,
                                                         const QString& name);
    // findFile in the current skin folder.
    static std::optional<std::filesystem::path> find(const QString& name);

    // The whole file, or none when it can't be read or is larger than
    // `maxBytes` (skin files are outside input: nothing huge is read).
    static std::optional<QByteArray> readFile(const std::filesystem::path& path, std::int64_t maxBytes);

    // A skin text file of the current skin, decoded as Windows-1251; none
    // when it is missing or unreadable.
    static std::optional<QString> readText(const QString& name);

    static constexpr std::int64_t kMaxTextBytes = 1 << 20;
};

} // namespace kavio
