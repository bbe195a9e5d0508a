// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace kavio {

// File work on the user's behalf: deleting the files behind queue or
// library entries, and revealing files in the file manager.
//
// Threads: main thread only (deleteFiles asks the user a modal question).
// Failures are logged and leave the file where it was; nothing throws.
class CoreApiFileServices {
public:
    virtual ~CoreApiFileServices() = default;

    // Asks once whether to delete the files (whatever the map holds); on
    // confirmation moves each local regular file to the trash or removes it
    // (by the setting `recycleDeletedFiles`). Internet addresses and
    // directories are never touched; a symbolic link is removed as a link.
    // Returns the keys whose files are gone, in descending order; empty when
    // the user declined. A key whose file could not be deleted is logged
    // ("Failed to delete file %@: %@") and left out.
    virtual std::vector<int> deleteFiles(const std::map<int, QString>& files) = 0;

    // Shows the existing local files of `paths` (in order) selected in the
    // file manager; nothing for an empty list.
    virtual void showInFinder(const QStringList& paths) = 0;
};

} // namespace kavio
