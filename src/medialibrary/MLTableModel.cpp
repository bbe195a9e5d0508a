// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLTableModel.h"

#include "medialibrary/MLBaseTableView.h"

namespace kavio {

// Answers the table's questions from the owning view: the row count and cell texts are asked of it
// on each call, and just the column list is kept here. As no row count is stored, a change of the
// owner's rows must be announced through reload or appendRows, or the table goes on with the old
// count.
MLTableModel::MLTableModel(MLBaseTableView& owner)
    : QAbstractTableModel(&owner)
    , owner_(owner)
{
}

void MLTableModel::setColumns(std::vector<MLBaseTableViewColumn> columns)
{
    beginResetModel();
    columns_ = std::move(columns);
    endResetModel();
}

void MLTableModel::reload()
{
    beginResetModel();
    endResetModel();
}

void MLTableModel::appendRows(int first, int last, const std::function<void()>& change)
{
    // The owner's count must grow inside `change`, between these two calls. Going from 10 rows to
    // 15, `first` is 10 and `last` is 14.
    beginInsertRows({}, first, last);
    change();
    endInsertRows();
}

int MLTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : std::max(0, owner_.numberOfRows());
}

int MLTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant MLTableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.column() >= columnCount() || index.row() >= rowCount())
        return {};
    if (std::optional<QString> text = owner_.cellText(index.column(), index.row()))
        return *text;
    return {};
}

QVariant MLTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return {};
    return columns_[static_cast<std::size_t>(section)].title;
}

Qt::ItemFlags MLTableModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the space outside the cells.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

} // namespace kavio
