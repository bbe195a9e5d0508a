// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLPlaylistItem.h"
#include "skin/MLStyle.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace kavio {

// What the library controller needs of the playlist pane (the entries of one
// library playlist): its rows, its colours, and the requests that leave it
// through callbacks the controller installs. The pane reorders its own rows
// after a drag among them and then calls updateItemsPositionsCallback; the
// new order is in items(). An unset callback makes its request do nothing.
//
// Threads: main thread only. Nothing fails.
class MLPlaylistPane {
public:
    virtual ~MLPlaylistPane() = default;

    virtual QWidget* paneWidget() = 0;
    // Replaces the rows and redraws.
    virtual void setItems(std::vector<MLPlaylistItem> items) = 0;
    virtual const std::vector<MLPlaylistItem>& items() const = 0;
    virtual void applyStyle(const MLStyle& style) = 0;

    std::function<void(const QStringList& paths)> addFilesCallback;
    // Locations: each entry's path, else its stored text.
    std::function<void(const QStringList& locations, std::optional<int> startRow)> playSelected;
    std::function<void(const QStringList& locations)> enqueueSelected;
    std::function<void(const std::vector<std::int64_t>& itemIds)> removeSelected;
    std::function<void(const std::vector<MLPlaylistItem>& items)> itemsInfo;
    std::function<void(const QStringList& locations)> showInFinder;
    std::function<void()> updateItemsPositionsCallback;
};

} // namespace kavio
