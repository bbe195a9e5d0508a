// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dialogs/ModalPanel.h"
#include "tags/TagLibItem.h"

#include <QStringList>

#include <functional>
#include <vector>

class QCheckBox;

namespace kavio {

class MetadataPanelView;

// The tag editor's modal panel: shows the values the edited items have in
// common and, on OK, writes every field whose apply box is on into every
// item, then hands the items to `completion` (before the panel closes). A
// field whose box is off leaves each item's own value. The compilation box
// is the value itself, written only once the user changed it: on "1", off
// "0", mixed leaves each item's value. A chosen JPEG or PNG cover is written
// as its file's bytes, any other picture as JPEG. Cancel changes nothing. One panel serves one edit. Main thread only.
class MetadataPanel : public ModalPanel {
    Q_OBJECT
public:
    MetadataPanel();
    ~MetadataPanel() override;

    // The genre names the genre box offers, in order.
    static const QStringList& allGenres();

    void setItems(std::vector<TagLibItem> items);
    const std::vector<TagLibItem>& tagLibItems() const { return tagLibItems_; }

    // Applies the fields to every item, calls `completion`, closes the
    // panel with code 0.
    void okButtonPressed();
    // The fields whose apply box is on, and the compilation box when it was
    // changed, written into `item`.
    void applyChanges(TagLibItem& item) const;

    // What the panel shows of the items' files: their technical facts on
    // one line (codec, bit depth, sample rate, channels, bit rate, length,
    // size; of several files those they share, their number, total length
    // and size) and the path (of several files their common folder, if
    // any).
    struct FileFacts {
        QString facts;
        QString path;
    };
    static FileFacts fileFacts(const std::vector<TagLibItem>& items);

    // Mixed when the items' values differ (an absent value counting as a
    // value of its own), on when all are "1", off otherwise.
    static Qt::CheckState compilationState(const std::vector<TagLibItem>& items);

    MetadataPanelView* view() const { return view_; }

    std::function<void(std::vector<TagLibItem>&)> completion;

private:
    void updatePanelTitle(int count);

    MetadataPanelView* view_;
    std::vector<TagLibItem> tagLibItems_;
    Qt::CheckState shownCompilation_ = Qt::Unchecked; // as setItems showed it
};

} // namespace kavio
