// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace kavio {

// One dragged library row: its library id (tracks and playlist entries), the
// file path, and the URL (radio stations, streams). Empty texts and an absent
// id are left out of the encoded form.
struct MLPasteboardItem {
    std::optional<int64_t> id;
    QString path;
    QString url;
    friend bool operator==(const MLPasteboardItem&, const MLPasteboardItem&) = default;
};

} // namespace kavio
