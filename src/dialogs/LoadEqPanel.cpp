// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/LoadEqPanel.h"

#include "dialogs/SelectorWrapper.h"

#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace kavio {

namespace {

// The list's greatest height when no screen is known.
constexpr int kFallbackMaxListHeight = 480;
// The screen's height kept for the buttons, the panel's margins and frame.
constexpr int kRoomAroundList = 160;

} // namespace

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
    // As tall as its rows, so that every preset shows, up to the screen's
    // height less room for the buttons and the window's frame; past that the
    // list scrolls, its scroll bar showing where.
    int height = 2 * table->frameWidth();
    for (int row = 0; row < table->count(); ++row)
        height += std::max(table->sizeHintForRow(row), 0);
    const QScreen* screen = table->screen();
    const int cap = screen ? std::max(screen->availableGeometry().height() - kRoomAroundList, kRoomAroundList)
                           : kFallbackMaxListHeight;
    table->setMinimumHeight(std::min(height, cap));
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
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
    view_->tableView()->scrollToItem(view_->tableView()->item(row));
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
