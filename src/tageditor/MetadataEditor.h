// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tags/TagLibItem.h"
#include "tags/TagLibWrapper.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kavio {

// Edits the tags of local audio files: reads them, asks first when several
// files are edited at once (unless the user chose not to be asked again,
// stored as a QSettings boolean under `doNotShowEditWarningKey`), runs the
// tag panel and saves what OK changed. Items whose values are unchanged
// after the panel applied its fields are not rewritten. Files that could
// not be saved are listed to the user in a warning; `completion` runs after
// the saves in every case (not after Cancel). Main thread only: reading,
// the panel and saving all block the user interface while they run.
class MetadataEditor {
public:
    MetadataEditor(TagLibWrapper tagLibWrapper, std::function<void()> completion, QString doNotShowEditWarningKey);

    // Returns when the panel, or the confirmation, has been closed.
    void edit(const QStringList& paths);

    // Saves the items that differ from what was read (same order as the
    // read), then calls `completion`. Returns the paths that failed.
    QStringList saveItems(const std::vector<TagLibItem>& items);

    // Whether the multiple-files question is to be asked for `count` items.
    bool shouldAskBeforeEditing(std::size_t count) const;

private:
    std::vector<TagLibItem> readItems(const QStringList& paths) const;
    bool confirmMultipleItems() const;

    TagLibWrapper tagLibWrapper_;
    std::function<void()> completion_;
    QString doNotShowEditWarningKey_;
    std::vector<TagLibItem> readItems_;
};

} // namespace kavio
