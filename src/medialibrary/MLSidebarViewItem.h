// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "medialibrary/MLSidebarViewItemType.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace kavio {

// One node of the sidebar's tree. A node without a child list is a leaf; an
// empty child list is not. Main thread.
class MLSidebarViewItem {
public:
    MLSidebarViewItem(MLSidebarViewItemType item, QString title, bool hasChildren = false);

    const MLSidebarViewItemType& item() const { return item_; }
    const QString& title() const { return title_; }
    MLSidebarViewItem* parent() const { return parent_; }

    bool hasChildren() const { return children_.has_value(); }
    int childCount() const { return children_ ? static_cast<int>(children_->size()) : 0; }
    MLSidebarViewItem* child(int row) const;
    // The row of this node among its parent's children (or the top-level items).
    int row() const { return row_; }

    // Replaces the children (makes the node a non-leaf).
    void setChildren(std::vector<std::unique_ptr<MLSidebarViewItem>> children);
    void appendChild(std::unique_ptr<MLSidebarViewItem> child);
    // Top-level nodes are numbered by their owner.
    void setRow(int row) { row_ = row; }

private:
    MLSidebarViewItemType item_;
    QString title_;
    MLSidebarViewItem* parent_ = nullptr;
    int row_ = 0;
    std::optional<std::vector<std::unique_ptr<MLSidebarViewItem>>> children_;
};

} // namespace kavio
