// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "classicskin/ScreenRect.h"
#include "skin/ClassicSkinConfig.h"

#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace kavio {

// The saved places of the classic skin's five windows: the identifiers the
// records are keyed by, the default record of each window for the first
// run, and the sanitising of a record read back from the settings file
// (outside input: a hand-edited or damaged file must not make a window
// vanish or grow without bound). Pure functions; any thread.
class WindowRecords {
public:
    static inline const QString mainId = QStringLiteral("BB22BA94-050A-4277-B177-611C558CD661");
    static inline const QString playlistId = QStringLiteral("6EDAC687-542C-49B1-AF53-97D3A7E9DB02");
    static inline const QString equalizerId = QStringLiteral("75079FAA-82FD-4014-AB89-46F808BE6DBA");
    static inline const QString albumArtId = QStringLiteral("BFB6C7B3-2123-460A-B0CF-B85044AA2D3A");
    static inline const QString mediaLibraryId = QStringLiteral("CCCAAF15-D8B1-4EBA-8F0F-EFE09902958E");

    // The largest width or height a restored window gets.
    static constexpr double kMaxSide = 16384;

    // The first-run record of a window: visible, unshaded, stacked down the
    // left of the main screen's visible area (`visibleFrame`, y up; a zero
    // rectangle without a screen) below a main window of `mainSize`, the
    // library right of it (at x 301 beside the classic 275-wide one). None
    // for an unknown identifier.
    static std::optional<ClassicSkinWindowConfig> defaultRecord(const QString& uuid, const ScreenRect& visibleFrame,
                                                                const QSizeF& mainSize = QSizeF(275, 116));
    // The default content size of a window at scale 1.
    static QSizeF defaultSize(const QString& uuid);

    // The first record with exactly this uuid.
    static std::optional<ClassicSkinWindowConfig> find(const std::vector<ClassicSkinWindowConfig>& records,
                                                       const QString& uuid);

    // A saved record made safe: an origin with a non-finite coordinate is
    // replaced by `fallbackOrigin`; a size with a non-finite side is
    // dropped (the window takes its default); each side is kept between
    // `minimum` and kMaxSide.
    static ClassicSkinWindowConfig clamped(ClassicSkinWindowConfig record, const QSizeF& minimum,
                                           const QPointF& fallbackOrigin);
};

} // namespace kavio
