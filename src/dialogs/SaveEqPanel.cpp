// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/SaveEqPanel.h"

#include "dialogs/SelectorWrapper.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace kavio {

SaveEqPanel::SaveEqPanel()
    : view_(new SaveEqPanelView)
{
    setContentView(view_);
    SelectorWrapper::attach(view_->cancelButton(), [this](QAbstractButton*) { cancelRequested(); });
    SelectorWrapper::attach(view_->confirmButton(), [this](QAbstractButton*) { confirm(); });
    QListWidget* table = view_->tableView();
    connect(table, &QListWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    connect(table, &QListWidget::itemDoubleClicked, this,
            [this, table](QListWidgetItem* item) { doubleClicked(table->row(item)); });
    QLineEdit* field = view_->fileTextField();
    connect(field, &QLineEdit::textChanged, this,
            [this](const QString& text) { view_->confirmButton()->setEnabled(!text.isEmpty()); });
    connect(field, &QLineEdit::editingFinished, this, [this] { editingEnded(); });
    field->installEventFilter(this);
}

// The field still sends changes and loses its focus while the window takes
// its children apart, after this panel's own part is gone: it speaks to the
// panel no more from here on.
SaveEqPanel::~SaveEqPanel()
{
    QLineEdit* field = view_->fileTextField();
    field->removeEventFilter(this);
    field->disconnect(this);
}

void SaveEqPanel::reloadTable()
{
    QListWidget* table = view_->tableView();
    const QSignalBlocker blocker(table);
    table->clear();
    table->addItems(items);
}

bool SaveEqPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_->fileTextField()) {
        if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            windowLeft_ = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
        } else if (event->type() == QEvent::FocusIn) {
            windowLeft_ = false;
        }
    }
    return ModalPanel::eventFilter(watched, event);
}

void SaveEqPanel::selectionChanged()
{
    if (closing_)
        return;
    const auto selected = view_->tableView()->selectedItems();
    if (selected.isEmpty())
        return;
    view_->fileTextField()->setText(selected.front()->text());
}

void SaveEqPanel::editingEnded()
{
    // Switching to another window is not the end of an edit, and the field
    // losing focus because the panel closes confirms nothing.
    if (closing_ || windowLeft_)
        return;
    view_->confirmButton()->click(); // does nothing while it is disabled
}

void SaveEqPanel::confirm()
{
    if (closing_)
        return;
    const QString name = view_->fileTextField()->text();
    closing_ = true;
    if (confirmationButtonPressed)
        confirmationButtonPressed(name);
    finish(1);
}

void SaveEqPanel::doubleClicked(int row)
{
    if (closing_ || row < 0 || row >= items.size())
        return;
    closing_ = true;
    if (confirmationButtonPressed)
        confirmationButtonPressed(items[row]);
    finish(1);
}

void SaveEqPanel::cancelRequested()
{
    closing_ = true;
    finish(0);
}

void SaveEqPanel::finish(int code) { closePanel(code); }

} // namespace kavio
