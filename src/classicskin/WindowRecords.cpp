// SPDX-License-Identifier: GPL-3.0-or-later
#include "classicskin/WindowRecords.h"

#include <algorithm>
#include <cmath>

namespace kavio {

// Builds, looks up and sanitises window records without keeping any state. A first-run place comes
// from the height and left edge of the visible area, with the size taken from defaultSize(); a
// saved record is picked by its identifier, and clamped() repairs one with the minimum size and
// fallback origin its caller supplies.
std::optional<ClassicSkinWindowConfig> WindowRecords::defaultRecord(const QString& uuid, const ScreenRect& visibleFrame,
                                                                    const QSizeF& mainSize)
{
    // The height of the visible area, not its top edge: the rows are counted
    // from the height alone.
    const double x = visibleFrame.x + 26;
    const double h = visibleFrame.height;
    // The windows below the main one start at its bottom edge.
    const double below = h - 29 - mainSize.height();
    // With a visible height of 1000 and a main window 116 high, y comes to 971 for the main window
    // and the library, 855 for the equalizer, 739 for the playlist and 623 for the album art.
    ClassicSkinWindowConfig record;
    record.uuid = uuid;
    record.shaded = false;
    record.isVisible = true;
    if (uuid == mainId)
        record.origin = {x, h - 29};
    else if (uuid == equalizerId)
        record.origin = {x, below};
    else if (uuid == playlistId)
        record.origin = {x, below - 116};
    else if (uuid == albumArtId)
        record.origin = {x, below - 232};
    else if (uuid == mediaLibraryId)
        record.origin = {26 + mainSize.width(), h - 29};
    else
        return std::nullopt;
    // The main window's and the equalizer's records leave the size unset.
    if (uuid != mainId && uuid != equalizerId)
        record.size = defaultSize(uuid);
    return record;
}

QSizeF WindowRecords::defaultSize(const QString& uuid)
{
    return uuid == mediaLibraryId ? QSizeF(500, 348) : QSizeF(275, 116);
}

std::optional<ClassicSkinWindowConfig> WindowRecords::find(const std::vector<ClassicSkinWindowConfig>& records,
                                                           const QString& uuid)
{
    for (const ClassicSkinWindowConfig& record : records) {
        if (record.uuid == uuid)
            return record;
    }
    return std::nullopt;
}

ClassicSkinWindowConfig WindowRecords::clamped(ClassicSkinWindowConfig record, const QSizeF& minimum,
                                               const QPointF& fallbackOrigin)
{
    // One bad coordinate replaces the whole point, so a saved x is never paired with a fallback y.
    if (!std::isfinite(record.origin.x()) || !std::isfinite(record.origin.y()))
        record.origin = fallbackOrigin;
    if (record.size) {
        const double w = record.size->width();
        const double h = record.size->height();
        // Tested before clamping, because std::clamp lets a NaN through. With a minimum of 275 by
        // 116, a saved 10 by 20000 becomes 275 by 16384.
        if (!std::isfinite(w) || !std::isfinite(h))
            record.size.reset();
        else
            record.size = QSizeF(std::clamp(w, minimum.width(), kMaxSide), std::clamp(h, minimum.height(), kMaxSide));
    }
    return record;
}

} // namespace kavio
