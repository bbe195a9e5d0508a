// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace kavio {

// Whether an unpacked classic skin is worth installing: at least one of the
// sheets the windows are drawn from is there, in any image format the skin
// loader reads, found as it finds it (SkinLoader::sheetFiles), and decodes
// within the loader's limits. Pure over the folder; any thread.
class ClassicSkinCheck {
public:
    // An empty text for a usable skin, else why it is not (English).
    static QString unusableReason(const QString& folder);
};

} // namespace kavio
