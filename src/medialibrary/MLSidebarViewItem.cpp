// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLSidebarViewItem.h"

namespace kavio {

// Builds the sidebar's ownership tree: a node owns its children, while a child keeps a plain
// pointer back to its parent and its row number, both set in appendChild.
MLSidebarViewItem::MLSidebarViewItem(MLSidebarViewItemType item, QString title, bool hasChildren)
    : item_(std::move(item))
    , title_(std::move(title))
{
    if (hasChildren)
        children_.emplace();
}

MLSidebarViewItem* MLSidebarViewItem::child(int row) const
{
    if (!children_ || row < 0 || row >= childCount())
        return nullptr;
    return (*children_)[static_cast<std::size_t>(row)].get();
}

void MLSidebarViewItem::setChildren(std::vector<std::unique_ptr<MLSidebarViewItem>> children)
{
    children_.emplace();
    for (auto& child : children)
        appendChild(std::move(child));
}

void MLSidebarViewItem::appendChild(std::unique_ptr<MLSidebarViewItem> child)
{
    if (!children_)
        children_.emplace();
    child->parent_ = this;
    // Read before the push, so the first child gets row 0 and the third row 2.
    child->row_ = childCount();
    children_->push_back(std::move(child));
}

} // namespace kavio
