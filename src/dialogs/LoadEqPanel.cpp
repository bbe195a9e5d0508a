// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/LoadEqPanel.h"

#include "dialogs/SelectorWrapper.h"

#include <QListWidget>
#include <QPushButton>

namespace kavio {

LoadEqPanel::LoadEqPanel()
    : view_(new LoadEqPanelView)
{
    setContentView(view_);
    SelectorWrapper::attach(view_->cancelButton(), [this](QAbstractButton*) { cancelRequested(); });
    SelectorWrapper::attach(view_->confirmButton(), [this](QAbstractButton*) { confirm(); });
    connect(view_->tableView(), &QListWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    connect(view_->tableView(), &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { doubleClicked(view_->tableView()->row(item)); });
}

void LoadEqPanel::reload()
{
    view_->confirmButton()->setEnabled(false);
    QListWidget* table = view_->tableView();
    const QSignalBlocker blocker(table);
    table->clear();
    table->addItems(items);
}

namespace {

int selectedRow(const QListWidget* table)
{
    const auto selected = table->selectedItems();
    return selected.isEmpty() ? -1 : table->row(selected.front());
}

} // namespace

void LoadEqPanel::report(int row) const
{
    if (confirmationButtonPressed)
        confirmationButtonPressed(row);
}

void LoadEqPanel::selectionChanged()
{
    const int row = selectedRow(view_->tableView());
    if (row < 0)
        return;
    view_->confirmButton()->setEnabled(true);
    if (acceptOnSelect)
        report(row);
}

void LoadEqPanel::confirm()
{
    const int row = selectedRow(view_->tableView());
    if (!acceptOnSelect && row >= 0)
        report(row);
    closePanel(1);
}

void LoadEqPanel::doubleClicked(int row)
{
    if (row < 0)
        return;
    report(row);
    closePanel(1);
}

void LoadEqPanel::cancelRequested()
{
    if (cancelPressed)
        cancelPressed();
    closePanel(0);
}

} // namespace kavio
