// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/SaveEqPanelView.h"

#include "platform/StringTable.h"

#include "ui_SaveEqPanelView.h"

namespace kavio {

// Builds its widgets from the generated form class and hands them out by pointer; setupUi() has to
// run first, as it creates the button whose text is then replaced.
SaveEqPanelView::SaveEqPanelView()
    : ui_(std::make_unique<Ui::SaveEqPanelView>())
{
    ui_->setupUi(this);
    ui_->cancelButton->setText(StringTable::text(StringTable::main, QStringLiteral("Common.Button.Cancel")));
}

// Defined here because the header only forward-declares the Ui class, and unique_ptr needs the
// complete type to delete it.
SaveEqPanelView::~SaveEqPanelView() = default;

QListWidget* SaveEqPanelView::tableView() const { return ui_->tableView; }
QLineEdit* SaveEqPanelView::fileTextField() const { return ui_->fileTextField; }
QPushButton* SaveEqPanelView::confirmButton() const { return ui_->confirmButton; }
QPushButton* SaveEqPanelView::cancelButton() const { return ui_->cancelButton; }

} // namespace kavio
