// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/PlaylistViewParams.h"

#include <QString>

#include <vector>

namespace kavio {

// Reads the skin's pledit.txt into PlaylistViewParams. Lines are split at
// every line break; a line counts only when one "=" splits it into a key
// and a value, neither trimmed; the first line of a key wins, keys are
// case-sensitive. Never fails: a missing key or a bad colour gives the
// defaults (a skin without the file: see Skin::playlistParams). Pure.
class PlaylistMapper {
public:
    struct Values {
        QString key;
        QString value;
    };

    // The params of a pledit.txt text (already decoded).
    static PlaylistViewParams parse(const QString& text);
    static std::vector<Values> lines(const QString& text);
    // A whole decimal number equal to 1: an optional sign, digits only.
    static bool isOne(const QString& value);
};

} // namespace kavio
