// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/SearchItemPanelView.h"

#include "platform/StringTable.h"

#include "ui_SearchItemPanelView.h"

namespace kavio {

// Builds the search panel's widgets from the generated form and lends out pointers to them; the
// widget tree keeps ownership.
SearchItemPanelView::SearchItemPanelView()
    : ui_(std::make_unique<Ui::SearchItemPanelView>())
{
    ui_->setupUi(this);
    ui_->cancelButton->setText(StringTable::text(StringTable::main, QStringLiteral("Common.Button.Cancel")));
}

// Defined here, where the generated form class is complete, as unique_ptr needs to delete it.
SearchItemPanelView::~SearchItemPanelView() = default;

QLineEdit* SearchItemPanelView::searchTextField() const { return ui_->searchTextField; }
QListWidget* SearchItemPanelView::tableView() const { return ui_->tableView; }
QPushButton* SearchItemPanelView::cancelButton() const { return ui_->cancelButton; }

} // namespace kavio
