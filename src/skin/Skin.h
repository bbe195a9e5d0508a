// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "skin/AniCursor.h"
#include "skin/MLStyle.h"
#include "skin/PlaylistViewParams.h"
#include "skin/SkinHints.h"
#include "skin/SkinSheet.h"
#include "skin/TransparentMapper.h"
#include "skin/VisualizerColors.h"

#include <QPolygonF>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kavio {

// One loaded skin: its sheets, what its pledit.txt, viscolor.txt,
// region.txt and skin.hints say, its cursors and the library's colours, all read and
// decoded once by SkinLoader and never changed after. The windows are handed
// the value on every skin load and draw from it, so nothing here touches
// the disk. Main thread (its cursors are Qt cursors).
class Skin {
public:
    // The sheet of that name ("MAIN", "NUMBERS", ...: the upper-case names
    // of the classic sheets): the skin's file, else the built-in sheet; none
    // for a file that exists but can't be decoded, and for any other name.
    SkinImage sheet(const QString& name) const;
    // The colours and font of pledit.txt (the defaults, with UseGenNums on,
    // when the skin has none).
    const PlaylistViewParams& playlistParams() const { return playlistParams_; }
    // The visualizer's colours of viscolor.txt, built-in ones where it gives none.
    const VisualizerColors& visualizerColors() const { return visualizerColors_; }
    // The main window's size and layout of skin.hints (the classic layout
    // when the skin has none).
    const SkinHints& hints() const { return hints_; }
    // The outline region.txt gives a window form; none for a rectangle.
    const std::optional<std::vector<QPolygonF>>& region(TransparentMapper::Region region) const;
    // A fresh cursor object for a region ("Normal", "PSize", ...): the
    // skin's <name>.ani or else <name>.cur, else the built-in cursor of the
    // region. Never fails (it may have no frames).
    std::shared_ptr<AniCursor> cursor(const QString& name) const;
    // The media library's colours, from the GENEX sheet.
    const MLStyle& libraryStyle() const { return libraryStyle_; }

    // How many sheet files of the skin were decoded, and the bytes the
    // skin's own decoded sheets take (built-in ones not counted).
    int decodedSheetCount() const { return decodedSheetCount_; }
    std::int64_t decodedBytes() const { return decodedBytes_; }

    // The resource path of a built-in file: ":/defaultskin/<lower-case name>".
    static QString builtInPath(const QString& fileName);

private:
    friend class SkinLoader;

    std::map<QString, SkinImage> sheets_;
    PlaylistViewParams playlistParams_;
    SkinHints hints_;
    VisualizerColors visualizerColors_;
    std::array<std::optional<std::vector<QPolygonF>>, 4> regions_;
    // Keyed by the folded region name.
    std::map<QString, AniCursor::Frames> cursors_;
    MLStyle libraryStyle_;
    int decodedSheetCount_ = 0;
    std::int64_t decodedBytes_ = 0;
};

} // namespace kavio
