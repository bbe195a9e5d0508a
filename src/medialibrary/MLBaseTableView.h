// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLBaseTableViewColumn.h"
#include "medialibrary/MLPlaylistName.h"
#include "medialibrary/MLTableDrop.h"
#include "skin/MLStyle.h"

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QMimeData;

namespace kavio {

class MLTableHeaderView;
class MLTableModel;
class MLTableView;
class MLTableViewCell;

// The common base of the library window's tables (songs, playlist entries,
// radio stations): a table whose columns come from the subclass, painted in
// the library colours of the skin, with the subclass's context menu on a
// right click, double clicks on rows forwarded, and Ctrl+A selecting every
// row. The base never knows what a row is: a subclass answers how many rows
// there are and the text of a cell when the table shows it.
//
// A subclass fills the hooks and calls setup() at the end of its own
// constructor (the hooks may use its fields). Main thread only; nothing
// here fails.
class MLBaseTableView : public QWidget {
    Q_OBJECT
public:
    explicit MLBaseTableView(QWidget* parent = nullptr);
    ~MLBaseTableView() override;

    MLTableView* tableView() const { return tableView_; }
    MLTableHeaderView* headerView() const { return header_; }
    MLTableViewCell* cellPainter() const { return cells_; }
    const MLStyle& style() const { return style_; }

    // Recolours the table, its header, its rows and the view. Subclasses that
    // colour more call this first.
    virtual void applyStyle(const MLStyle& style);

    // The rows changed: the table asks again for the count and the texts.
    void reloadData();
    // Rows were added after the last one: `change` adds them (numberOfRows()
    // grows from `oldCount` to `newCount`); the selection and the scroll
    // place stay.
    void appendData(int oldCount, int newCount, const std::function<void()>& change);

    // The selected rows, ascending.
    std::vector<int> selectedRows() const;
    void selectAllRows();

    // The index of the column with this identifier in columns(), if any.
    std::optional<int> columnIndex(const QString& columnId) const;

    // The context menu for a right click at `pos` (table viewport
    // coordinates), or none when the view has no menu. A click on a row
    // outside the selection selects only that row first; a click inside the
    // selection, or below the rows, keeps the selection.
    QMenu* menuForEvent(const QPoint& pos);

    // --- hooks -----------------------------------------------------------
    virtual int numberOfRows() const { return 0; }
    // The text of a cell by column index (into columns()) and row; none
    // leaves the cell empty.
    virtual std::optional<QString> cellText(int column, int row) const;
    virtual void rowDoubleClicked(int row);
    // A key pressed in the table; true when it was handled. The base takes
    // Ctrl+A (select all); subclasses take their keys and pass the rest on.
    virtual bool keyPressed(QKeyEvent* event);
    // What a drag of these rows (ascending) carries; none: the rows can't be
    // dragged (the base).
    virtual QMimeData* mimeDataForRows(const std::vector<int>& rows);
    // The operation a drop would do; IgnoreAction refuses it. The base
    // offers copy for every drop.
    virtual Qt::DropAction validateDrop(const MLTableDrop& drop);
    // Takes a drop that validateDrop allowed; false refuses it. The base
    // takes nothing.
    virtual bool acceptDrop(const MLTableDrop& drop);
    // Whether a drop proposal shows a line between rows (the base: never).
    virtual bool showsDropLine(const MLTableDrop& drop) const;

protected:
    // What `value` gives for each selected row of `items`, in row order.
    template <typename Result, typename Item, typename Value>
    Result valuesOfSelected(const std::vector<Item>& items, Value value) const
    {
        Result values;
        for (int row : selectedRows()) {
            if (row < static_cast<int>(items.size()))
                values.push_back(value(items[static_cast<std::size_t>(row)]));
        }
        return values;
    }

    // A new entry of `menu` titled with the library text of `key` (also its
    // object name) that runs `action` while this view lives.
    QAction* addMenuEntry(QMenu& menu, const char* key, std::function<void()> action);

    // Fills the "add to playlist" submenu of a list anew: the create entry,
    // a separator, then one entry per playlist that `playlists` gives (none
    // when it is unset), each name shown as it is. `chosen` gets none for the
    // create entry, else the playlist's id.
    void fillPlaylistsMenu(QMenu& menu, const std::function<std::vector<MLPlaylistName>()>& playlists,
                           const std::function<void(std::optional<std::int64_t>)>& chosen);

    // The search field above a list: frameless and filled with its
    // background. styleSearchField gives it the skin's colours and its
    // placeholder text (it has none before a skin's colours arrive).
    static void setupSearchField(QLineEdit& field);
    static void styleSearchField(QLineEdit& field, const MLStyle& style);

    // The local files a drop from another program carries, in order; none
    // when it is no drop from another program, carries no file list, or only
    // other addresses (web links are not files to add).
    static std::optional<QStringList> droppedFiles(const MLTableDrop& drop);

    // Builds the table from the hooks: columns, then setupViews(),
    // setupConstraints(), setupBindings().
    void setup();
    // Keeps the column widths (and order) in the user defaults under
    // `name`: restores them now and saves them after every change. A saved
    // state that is damaged or made for other columns is ignored, and the
    // columns keep their default widths. Call once, after setup().
    void autosaveColumns(const QString& name);

    virtual std::vector<MLBaseTableViewColumn> columns() const { return {}; }
    // Built by the subclass on first use and kept; none: no context menu.
    virtual QMenu* actionsMenu() { return nullptr; }
    virtual void setupViews() { }
    // Lays out the view; the base lets the table fill it.
    virtual void setupConstraints();
    virtual void setupBindings() { }

    void paintEvent(QPaintEvent* event) override;

private:
    void saveColumns() const;
    void restoreColumns();

    MLStyle style_;
    QString autosaveName_;
    bool restoringColumns_ = false;
    MLTableModel* model_;
    MLTableView* tableView_;
    MLTableHeaderView* header_;
    MLTableViewCell* cells_;
};

} // namespace kavio
