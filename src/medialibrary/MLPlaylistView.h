// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLBaseTableView.h"
#include "medialibrary/MLPlaylistItem.h"
#include "medialibrary/MLPlaylistPane.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kavio {

// The entries of one library playlist: number, "artist - title" (or the
// entry's file name or stream address) and length. Rows can be dragged
// into another order within the table, dragged out (library rows of source
// "playlist": row number and path; entries without a path stay put), and
// files dropped from other programs are handed on to be added. The view
// never touches the library: each request leaves through a callback, and an
// absent callback makes its request do nothing (the callbacks are those of
// MLPlaylistPane; playSelected is never called with an empty list).
//
// Main thread only; the callbacks are called synchronously on it.
class MLPlaylistView : public MLBaseTableView, public MLPlaylistPane {
    Q_OBJECT
public:
    enum Column { trackNumber, title, length, columnCount };

    explicit MLPlaylistView(QWidget* parent = nullptr);
    ~MLPlaylistView() override;

    // The user defaults key under which the table's column widths are kept.
    static inline const QString autosaveName = QStringLiteral("MLPlaylistViewAutoSave");

    QWidget* paneWidget() override { return this; }
    const std::vector<MLPlaylistItem>& items() const override { return items_; }
    void setItems(std::vector<MLPlaylistItem> items) override;
    void applyStyle(const MLStyle& style) override { MLBaseTableView::applyStyle(style); }

    // Where an entry plays from: its track's path, else the stored text (a
    // stream address or a bare path); none when it has neither.
    static std::optional<QString> location(const MLPlaylistItem& item);
    // The title cell: "artist - title", else the stored text's file name (a
    // stream address whole) followed by the title, else "-" and the title.
    static QString titleText(const MLPlaylistItem& item);

    // Moves the items at `rows` (any order; duplicates and rows outside the
    // list are ignored) to one block before `dropRow` (0..size, counted in the
    // list before the move), keeping their order. Returns the first row of
    // the block, or none when nothing moved.
    static std::optional<int> moveItems(std::vector<MLPlaylistItem>& items, std::vector<int> rows, int dropRow);

    QMenu* contextMenu();

    int numberOfRows() const override { return static_cast<int>(items_.size()); }
    std::optional<QString> cellText(int column, int row) const override;
    void rowDoubleClicked(int row) override;
    bool keyPressed(QKeyEvent* event) override;
    QMimeData* mimeDataForRows(const std::vector<int>& rows) override;
    Qt::DropAction validateDrop(const MLTableDrop& drop) override;
    bool acceptDrop(const MLTableDrop& drop) override;
    bool showsDropLine(const MLTableDrop& drop) const override;

    // The actions of the context menu, on the selected rows.
    void playSelectedRows();
    void enqueueSelectedRows();
    void showSelectedInFinder();
    void removeSelectedRows();
    void cropToSelectedRows();
    void showSelectedItemsInfo();

protected:
    std::vector<MLBaseTableViewColumn> columns() const override;
    QMenu* actionsMenu() override { return contextMenu(); }

private:
    bool isOwnRowsDrag(const MLTableDrop& drop) const;
    QStringList selectedLocations() const;
    std::vector<std::int64_t> selectedItemIds() const;

    std::vector<MLPlaylistItem> items_;
    // Changes whenever the list is replaced, so a drag of rows from an
    // earlier list can't move rows of the new one.
    std::uint64_t itemsGeneration_ = 0;
    std::optional<std::uint64_t> dragGeneration_;
    QMenu* contextMenu_ = nullptr;
};

} // namespace kavio
