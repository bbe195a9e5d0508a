// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLBaseTableViewColumn.h"

#include <QAbstractTableModel>

#include <functional>
#include <vector>

namespace kavio {

class MLBaseTableView;

// The item model behind a library table. It holds no rows: every question
// goes to the owning view's hooks at the moment it is asked, so only the
// cells on screen are ever turned into text. Main thread.
class MLTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MLTableModel(MLBaseTableView& owner);

    void setColumns(std::vector<MLBaseTableViewColumn> columns);
    const std::vector<MLBaseTableViewColumn>& columns() const { return columns_; }

    // The view's rows were replaced: everything is read again.
    void reload();
    // Rows `first` up to the new row count were added at the end by
    // `change`, which the model runs between telling the table before and
    // after (so the table keeps its selection and scroll place).
    void appendRows(int first, int last, const std::function<void()>& change);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    MLBaseTableView& owner_;
    std::vector<MLBaseTableViewColumn> columns_;
};

} // namespace kavio
