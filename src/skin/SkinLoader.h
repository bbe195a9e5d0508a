// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/Skin.h"
#include "skin/SkinFileIndex.h"

#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace kavio {

// Builds a Skin from an extracted skin folder, the one place where a skin's
// files are read: the folder is indexed once (SkinFileIndex), every sheet,
// text file and cursor is then read through the index and decoded. A sheet
// is read from any image format Qt decodes (sheetFiles). A file that is
// missing takes the built-in one; a damaged or oversized one is logged and
// gives what its reader gives for nothing (no sheet, default colours, a
// rectangle, the built-in cursor). The decoded sheets of one skin together
// take at most kMaxDecodedBytes; a sheet past that takes the built-in sheet,
// logged. A folder none of whose sheets decodes is no skin: it gives the
// built-in skin whole, none of its text files or cursors applied, logged.
// Main thread.
class SkinLoader {
public:
    // The sheets a skin may hold, by their upper-case names.
    static const QStringList& sheetNames();

    static constexpr std::int64_t kMaxTextBytes = 1 << 20;
    static constexpr std::int64_t kMaxCursorBytes = 4 << 20;
    // The largest sheet file read: a 4096 x 4096 sheet at 32 bits, with room
    // for headers and palettes.
    static constexpr std::int64_t kMaxSheetBytes = std::int64_t(4096) * 4096 * 4 + 65536;
    // The skin's own decoded sheets together: one sheet of the largest size,
    // a hundred times what a classic skin's sheets take.
    static constexpr std::int64_t kMaxDecodedBytes = std::int64_t(4096) * 4096 * 4;
    // Cursor files decoded at most (a classic skin has about thirty).
    static constexpr int kMaxCursorFiles = 64;

    // The skin in `folder`; a missing or empty folder gives the built-in skin.
    static std::shared_ptr<const Skin> load(const std::filesystem::path& folder);
    static std::shared_ptr<const Skin> load(const SkinFileIndex& index);
    // The built-in skin alone, made once and shared.
    static std::shared_ptr<const Skin> builtIn();

    // The files that may hold sheet `name` ("MAIN"), in the order they are
    // tried: <name>.<extension> for each of SkinSheet::fileExtensions() (BMP
    // first), every file of one name in the index's order; when there is
    // none, the same for the sheet's stand-in ("nums_ex" for "NUMBERS",
    // "volume" for "BALANCE"). Empty when the skin has no file for it.
    static std::vector<std::filesystem::path> sheetFiles(const SkinFileIndex& index, const QString& name);

    // A skin text file's text, decoded as Windows-1251; none when it is
    // missing, unreadable or over kMaxTextBytes.
    static std::optional<QString> readText(const SkinFileIndex& index, const QString& name);
};

} // namespace kavio
