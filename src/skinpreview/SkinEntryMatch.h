// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skinpreview/SkinArchiveReader.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavio {

// The last component of an archive path, as a file manager shows it:
// "Skin/Main.BMP" gives "Main.BMP", and trailing slashes are dropped first
// ("skin/" gives "skin"). Only '/' separates components.
std::string_view lastPathComponent(std::string_view path);

// The index of the first entry, in stored order, whose lower-cased last path
// component equals `lowerName` (which must be lower case). Symbolic-link
// entries are passed over. Names are UTF-8; case is folded with Unicode rules.
std::optional<std::size_t> findEntryByLastComponent(const std::vector<SkinArchiveReader::Entry>& entries,
                                                    std::string_view lowerName);

// The entry holding the skin picture `lowerStem` ("main"): the first found
// of <stem>.bmp, <stem>.png and then <stem>.<extension> for every other
// image format Qt reads, each looked for as findEntryByLastComponent does.
std::optional<std::size_t> findPictureEntry(const std::vector<SkinArchiveReader::Entry>& entries,
                                            std::string_view lowerStem);

} // namespace kavio
