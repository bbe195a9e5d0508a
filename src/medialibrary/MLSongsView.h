// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLBaseTableView.h"
#include "medialibrary/MLPlaylistName.h"
#include "medialibrary/MLSongsPane.h"
#include "medialibrary/MLSortType.h"
#include "medialibrary/MLTrackItem.h"
#include "medialibrary/MLTrackList.h"
#include "settings/MediaLibraryConfig.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QLineEdit;

namespace kavio {

// The library's tracks: a search field above a table of sixteen columns.
// Clicking a header asks for the list in that column's order, columns can be
// dragged into another order and hidden (the controller saves both), rows can be dragged
// out (library rows of source "songs": track id and path), files and folders
// dropped from other programs are handed on to be imported. The view shows
// the list it is given and leaves every request through a callback; an
// absent callback makes its request do nothing (the callbacks are those of
// MLSongsPane).
//
// Main thread only; the callbacks are called synchronously on it.
class MLSongsView : public MLBaseTableView, public MLSongsPane {
    Q_OBJECT
public:
    // The columns, in their initial order.
    enum Column {
        artist,
        title,
        album,
        duration,
        track,
        tracks,
        disc,
        discs,
        genre,
        year,
        bitrate,
        frequency,
        fileType,
        filePath,
        addedAt,
        updatedAt,
        columnCount
    };

    explicit MLSongsView(QWidget* parent = nullptr);
    ~MLSongsView() override;

    // The rows shown. Replacing them also makes every load begun before
    // stale (see beginLoad). A row's record is asked of the list only when
    // the row is drawn or used.
    QWidget* paneWidget() override { return this; }
    const MLTrackList& items() const override { return items_; }
    void setItems(MLTrackList items) override;
    void extendItems(MLTrackList items) override;

    // Loads that run in the background show their result in the order they
    // were begun, never an older one over a newer one: a load takes a ticket
    // when it starts and hands it back with its result; only the result of
    // the newest ticket is shown (true), any other is dropped (false).
    std::uint64_t beginLoad();
    bool finishLoad(std::uint64_t ticket, MLTrackList items);

    // Puts the saved sort on the header (without reporting it) and the saved
    // column order on the table. Positions that name no column or lie
    // outside the table are skipped.
    void restoreTableState(const MediaLibraryConfig& config) override;
    // Each column's identifier and its current position (0 leftmost).
    std::map<QString, std::int64_t> columnsOrder() const override;

    // Right-clicking the header offers the columns to show and hide (the
    // last one shown stays); a search looks in the shown ones.
    std::vector<QString> hiddenColumns() const override;
    MLSearchFields searchFields() const override;
    void setColumnShown(int column, bool shown);
    bool isColumnShown(Column column) const;
    // Rebuilt each time it opens.
    QMenu* columnsMenu();

    QLineEdit* searchField() const { return searchField_; }
    // Built on first use and kept.
    QMenu* songActionsMenu();
    QMenu* playlistsMenu();
    QMenu* playlistsDeleteMenu();

    // The sort a column's header asks for; none for an unknown identifier.
    static std::optional<MLSortType> sortTypeOfColumn(const QString& columnId);
    static QString columnId(Column column);

    void applyStyle(const MLStyle& style) override;
    int numberOfRows() const override { return static_cast<int>(items_.size()); }
    std::optional<QString> cellText(int column, int row) const override;
    void rowDoubleClicked(int row) override;
    bool keyPressed(QKeyEvent* event) override;
    QMimeData* mimeDataForRows(const std::vector<int>& rows) override;
    bool acceptDrop(const MLTableDrop& drop) override;

    // The actions of the context menu, on the selected rows.
    void playSelectedRows();
    void enqueueSelectedRows();
    void showSelectedInFinder();
    void showSelectedItemsInfo();
    void removeSelectedFromLibrary();
    void physicallyRemoveSelected();

protected:
    std::vector<MLBaseTableViewColumn> columns() const override;
    QMenu* actionsMenu() override { return songActionsMenu(); }
    void setupViews() override;
    void setupConstraints() override;

private:
    QStringList selectedPaths() const;
    std::vector<std::int64_t> selectedTrackIds() const;
    std::vector<MLTrackItem> selectedTracks() const;
    void rebuildPlaylistsMenu();
    void playlistChosen(std::optional<std::int64_t> playlistId);
    void sortIndicatorChanged(int logicalIndex, Qt::SortOrder order);
    void rebuildColumnsMenu();

    QLineEdit* searchField_;
    QString dateTimeFormat_;
    MLTrackList items_;
    std::uint64_t loadGeneration_ = 0;
    bool restoringSort_ = false;
    QMenu* songActionsMenu_ = nullptr;
    QMenu* playlistsMenu_ = nullptr;
    QMenu* playlistsDeleteMenu_ = nullptr;
    QMenu* columnsMenu_ = nullptr;
};

} // namespace kavio
