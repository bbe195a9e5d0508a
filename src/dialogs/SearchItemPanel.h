// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dialogs/ModalPanel.h"
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kavio {

class PlaylistManager;
struct PlaylistItem;
class SearchItemPanelView;

// The play queue's jump-to-entry dialog: the list narrows to the entries
// whose text (PlaylistTitleFormat's, by the default template) contains the
// typed text (case-insensitive; entries without one never match a text),
// and a double click on a row reports that
// entry's queue position through the completion, then ends the modal run
// with 1. The first row is the chosen one after every change of the text;
// Up, Down, Page Up and Page Down in the search field move the choice, and
// Enter (in the field or in the list) reports the chosen row as a double
// click does. Cancel and Escape end it with 0 and report nothing; the
// window has no close box. The panel only reads the queue, each time through one
// synchronous block on the queue's own dispatch queue. Main thread only.
class SearchItemPanel : public ModalPanel {
public:
    using Completion = std::function<void(int position)>;

    // `playlist` must outlive the panel.
    explicit SearchItemPanel(PlaylistManager& playlist);
    ~SearchItemPanel() override;

    SearchItemPanelView* view() const { return view_; }
    void setCompletion(Completion completion) { completion_ = std::move(completion); }

    // The queue positions of the entries matching the current text,
    // ascending (empty while the text is empty).
    const std::vector<int>& filteredIndexes() const { return filteredIndexes_; }

    // Positions of `items` whose title contains `text` (not trimmed).
    static std::vector<int> matchingIndexes(const std::vector<PlaylistItem>& items, const QString& text);

private:
    void updateFilter();
    void reloadTable(const std::vector<PlaylistItem>& items);
    void rowDoubleClicked(int row);
    bool eventFilter(QObject* watched, QEvent* event) override;

    PlaylistManager& playlist_;
    SearchItemPanelView* view_;
    std::vector<int> filteredIndexes_;
    Completion completion_;
};

} // namespace kavio
