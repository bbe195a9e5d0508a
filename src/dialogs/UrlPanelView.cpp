// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/UrlPanelView.h"

#include "platform/StringTable.h"

#include "ui_UrlPanelView.h"

namespace kavio {

// Fills the widget from the generated form, sets the button texts from the string table and hands
// the child widgets out through plain accessors. The history has no storage of its own: the combo
// box's item list is the history, which historyItems() reads and addToHistory() extends.
UrlPanelView::UrlPanelView()
    : ui_(std::make_unique<Ui::UrlPanelView>())
{
    ui_->setupUi(this);
    ui_->comboBox->setCompleter(nullptr);
    ui_->openButton->setText(StringTable::text(StringTable::main, QStringLiteral("urlPanel.button.open")));
    ui_->resetButton->setText(StringTable::text(StringTable::main, QStringLiteral("urlPanel.button.reset")));
    ui_->cancelButton->setText(StringTable::text(StringTable::main, QStringLiteral("Common.Button.Cancel")));
    ui_->errorLabel->hide();
}

// Defined here, where Ui::UrlPanelView is a complete type: the unique_ptr can't delete what the
// header merely forward-declares.
UrlPanelView::~UrlPanelView() = default;

QComboBox* UrlPanelView::comboBox() const { return ui_->comboBox; }
QLabel* UrlPanelView::errorLabel() const { return ui_->errorLabel; }
QPushButton* UrlPanelView::openButton() const { return ui_->openButton; }
QPushButton* UrlPanelView::resetButton() const { return ui_->resetButton; }
QPushButton* UrlPanelView::cancelButton() const { return ui_->cancelButton; }

QStringList UrlPanelView::historyItems() const
{
    QStringList items;
    for (int i = 0; i < ui_->comboBox->count(); ++i)
        items.append(ui_->comboBox->itemText(i));
    return items;
}

void UrlPanelView::addToHistory(const QString& text)
{
    // findText() gives -1 for no match. With "a" in the list, "A" is still added, because case
    // counts.
    if (text.isEmpty() || ui_->comboBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        return;
    // Adding an item to an empty editable box would replace the typed text.
    const QString typed = ui_->comboBox->currentText();
    ui_->comboBox->addItem(text);
    ui_->comboBox->setEditText(typed);
}

} // namespace kavio
