// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/LoadEqPanelView.h"

#include "platform/StringTable.h"

#include "ui_LoadEqPanelView.h"

namespace kavio {

// Builds the form and gives its Cancel button the string table's text, then hands out the list and
// buttons for the owner to connect. The confirm button keeps the text that the form gives it.
LoadEqPanelView::LoadEqPanelView()
    : ui_(std::make_unique<Ui::LoadEqPanelView>())
{
    ui_->setupUi(this);
    ui_->cancelButton->setText(StringTable::text(StringTable::main, QStringLiteral("Common.Button.Cancel")));
}

// Defined here, where the generated form class is complete; the header only declares it, and
// unique_ptr can't delete an incomplete type.
LoadEqPanelView::~LoadEqPanelView() = default;

QListWidget* LoadEqPanelView::tableView() const { return ui_->tableView; }
QPushButton* LoadEqPanelView::confirmButton() const { return ui_->confirmButton; }
QPushButton* LoadEqPanelView::cancelButton() const { return ui_->cancelButton; }

} // namespace kavio
