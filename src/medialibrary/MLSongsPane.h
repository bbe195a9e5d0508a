// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLPlaylistName.h"
#include "medialibrary/MLSearchFields.h"
#include "medialibrary/MLSortType.h"
#include "medialibrary/MLTrackItem.h"
#include "medialibrary/MLTrackList.h"
#include "settings/MediaLibraryConfig.h"
#include "skin/MLStyle.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QWidget;

namespace kavio {

// What the library controller needs of the tracks pane (the songs table):
// the rows it shows, its saved sort and column order, its colours, and the
// requests that leave it through callbacks the controller installs. An
// unset callback makes its request do nothing.
//
// Threads: main thread only. Nothing fails.
class MLSongsPane {
public:
    virtual ~MLSongsPane() = default;

    // The pane's widget (owned by the split view once shown there).
    virtual QWidget* paneWidget() = 0;
    // Replaces the rows and redraws.
    virtual void setItems(MLTrackList items) = 0;
    // Replaces the rows with the whole of a list whose first rows were shown
    // before it was read to the end. When `items` starts with the rows shown,
    // a pane may add just the rest and keep its selection and scroll place;
    // otherwise (or by default) it is setItems.
    virtual void extendItems(MLTrackList items) { setItems(std::move(items)); }
    virtual const MLTrackList& items() const = 0;
    // Puts the saved sort indicator and column order on the table. No
    // callback is installed yet when the controller calls it.
    virtual void restoreTableState(const MediaLibraryConfig& config) = 0;
    // Column identifier to its current position, 0 the leftmost.
    virtual std::map<QString, std::int64_t> columnsOrder() const = 0;
    // The identifiers of the columns the user hid (by default none).
    virtual std::vector<QString> hiddenColumns() const { return {}; }
    // What a search looks in: the shown columns (by default all).
    virtual MLSearchFields searchFields() const { return MLSearchFields::songsColumns(); }
    virtual void applyStyle(const MLStyle& style) = 0;

    std::function<void(const QStringList& paths)> addFilesCallback;
    // "Add to Library...": the owner asks for files and folders to import.
    std::function<void()> addToLibraryCallback;
    std::function<void(const std::vector<std::int64_t>& trackIds, const QStringList& itemTexts)>
        createPlaylistWithItems;
    std::function<void(std::int64_t playlistId, const std::vector<std::int64_t>& trackIds,
                       const QStringList& itemTexts)>
        addItemsToPlaylist;
    std::function<void(const QString& text)> searchQueryDidChange;
    std::function<void(const std::vector<std::int64_t>& trackIds)> removeSelectedTracksFromLibraryCallback;
    std::function<void()> removeDeadTracksFromLibraryCallback;
    std::function<void(const std::vector<MLTrackItem>& tracks)> physicallyRemoveSelectedTracksCallback;
    std::function<std::vector<MLPlaylistName>()> allPlaylists;
    std::function<void(const QStringList& paths, std::optional<int> startIndex)> playSelected;
    std::function<void(const QStringList& paths)> enqueueSelected;
    std::function<void(const QStringList& paths)> showInFinder;
    std::function<void(const std::vector<MLTrackItem>& tracks)> itemsInfo;
    std::function<void(MLSortType sortType, bool ascending)> reloadDataWithSorting;
    // A column was shown or hidden.
    std::function<void()> shownColumnsChanged;
};

} // namespace kavio
