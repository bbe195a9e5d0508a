// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/SearchItemPanel.h"

#include "dialogs/SearchItemPanelView.h"
#include "platform/StringTable.h"
#include "playback/PlaylistManager.h"
#include "playback/PlaylistTitleFormat.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace kavio {

// Finds a playlist item by its title and reports its position in the playlist. Each change of the
// text takes a new snapshot on the playlist's queue, computes filteredIndexes_ and refills the
// table. A double click or Return turns the table row back into a playlist position, hands it to
// completion_ and closes the panel. The row mapping depends on whether the field is empty, so the
// table and filteredIndexes_ must be rebuilt together whenever the text changes.
SearchItemPanel::SearchItemPanel(PlaylistManager& playlist)
    : ModalPanel()
    , playlist_(playlist)
    , view_(new SearchItemPanelView)
{
    // Titled only: a double click or Cancel (or Escape) ends it, no close box.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowTitle(StringTable::text(StringTable::main, QStringLiteral("panel.search.title")));
    setContentView(view_);

    connect(view_->searchTextField(), &QLineEdit::textChanged, this, [this] { updateFilter(); });
    connect(view_->tableView(), &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { rowDoubleClicked(view_->tableView()->row(item)); });
    connect(view_->cancelButton(), &QPushButton::clicked, this, [this] { closePanel(0); });
    view_->searchTextField()->installEventFilter(this);
    view_->tableView()->installEventFilter(this);
    reloadTable(playlist_.queue().sync([this] { return playlist_.snapshot(); }));
}

SearchItemPanel::~SearchItemPanel() = default;

// Returns positions in items, in ascending order. For titles "Alpha", "Beta" and "Gamma", the text
// "AM" gives {2}. An item without a title never matches.
std::vector<int> SearchItemPanel::matchingIndexes(const std::vector<PlaylistItem>& items, const QString& text)
{
    std::vector<int> indexes;
    for (size_t i = 0; i < items.size(); ++i) {
        const std::optional<QString> shown = PlaylistTitleFormat::standard().text(items[i]);
        if (shown && shown->contains(text, Qt::CaseInsensitive))
            indexes.push_back(static_cast<int>(i));
    }
    return indexes;
}

void SearchItemPanel::updateFilter()
{
    const QString text = view_->searchTextField()->text();
    // One snapshot serves both the matching and the table, so the indexes fit the items they are
    // shown from.
    const auto items = playlist_.queue().sync([this] { return playlist_.snapshot(); });
    filteredIndexes_ = text.isEmpty() ? std::vector<int>{} : matchingIndexes(items, text);
    reloadTable(items);
}

void SearchItemPanel::reloadTable(const std::vector<PlaylistItem>& items)
{
    const bool all = view_->searchTextField()->text().isEmpty();
    auto titleAt = [&items](int position) {
        if (position < 0 || position >= static_cast<int>(items.size()))
            return QString();
        // An item without a title still gets a row, though a blank one; skipping it would shift
        // the rows after it away from their positions.
        return PlaylistTitleFormat::standard().text(items[static_cast<size_t>(position)]).value_or(QString());
    };
    auto* table = view_->tableView();
    table->clear();
    if (all) {
        for (int i = 0; i < static_cast<int>(items.size()); ++i)
            table->addItem(titleAt(i));
    } else {
        for (int position : filteredIndexes_)
            table->addItem(titleAt(position));
    }
    // Preselects the first row, so Return right after typing takes the first match.
    if (table->count() > 0)
        table->setCurrentRow(0);
}

bool SearchItemPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return ModalPanel::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    QListWidget* table = view_->tableView();
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The chosen row, as a double click on it; none chosen: nothing.
        if (table->currentRow() >= 0)
            rowDoubleClicked(table->currentRow());
        // Consumed even when no row is chosen, so the key goes no further to the field, the list
        // or the dialog.
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // From the field the list's own keys move the choice; the field
        // keeps the focus, so typing goes on.
        if (watched == view_->searchTextField()) {
            // The list has this filter too, so the event comes through here again, now with the
            // list as watched, and falls through to the list's own handling.
            QApplication::sendEvent(table, key);
            return true;
        }
        break;
    default:
        break;
    }
    return ModalPanel::eventFilter(watched, event);
}

// With an empty field the row is the position itself; otherwise it is looked up, so with
// filteredIndexes_ {2, 5} row 1 gives position 5. The completion runs before the panel closes.
void SearchItemPanel::rowDoubleClicked(int row)
{
    if (row < 0)
        return;
    const bool all = view_->searchTextField()->text().isEmpty();
    if (!all && row >= static_cast<int>(filteredIndexes_.size()))
        return;
    const int position = all ? row : filteredIndexes_[static_cast<size_t>(row)];
    if (completion_)
        completion_(position);
    closePanel(1);
}

} // namespace kavio
