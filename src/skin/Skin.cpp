// SPDX-License-Identifier: GPL-3.0-or-later
#include "skin/Skin.h"

#include "skin/SkinFileIndex.h"
#include "skin/SkinLoader.h"

namespace kavio {

SkinImage Skin::sheet(const QString& name) const
{
    const auto it = sheets_.find(name);
    // A null image stands for a sheet that isn't in the map.
    return it == sheets_.end() ? nullptr : it->second;
}

const std::optional<std::vector<QPolygonF>>& Skin::region(TransparentMapper::Region region) const
{
    // The enum value is used directly as an index, so it must stay within the array's four
    // entries.
    return regions_[std::size_t(region)];
}

std::shared_ptr<AniCursor> Skin::cursor(const QString& name) const
{
    // Names are folded as the map's keys are, or the lookup would miss.
    if (const auto it = cursors_.find(SkinFileIndex::foldName(name)); it != cursors_.end())
        return AniCursor::fromFrames(it->second);
    // Reads the built-in skin's map directly; calling its cursor() would come back here for a
    // missing name.
    const auto& fallbacks = SkinLoader::builtIn()->cursors_;
    const QString asset = SkinFileIndex::foldName(AniCursor::defaultCursorAssetName(name));
    if (const auto it = fallbacks.find(asset); it != fallbacks.end())
        return AniCursor::fromFrames(it->second);
    return AniCursor::fromFrames({});
}

} // namespace kavio
